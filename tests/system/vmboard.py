# SPDX-License-Identifier: MIT
"""Boots a device build of do_before_app on an emulated board with a real
kernel: Debian's ARMv7 kernel on qemu's `virt` machine, whose PL031 RTC the
kernel serves as /dev/rtc0 and whose PL061 GPIO lines it serves in sysfs, or
Debian's MIPS kernel on qemu's Malta board, whose CMOS clock (MC146818) is
/dev/rtc0 and which has no GPIO lines.

The VM's clock is its own: whatever the program sets there never reaches the
PC. Nothing here runs target code on the PC itself.

Packages come from apt (`apt-get download`, unpacked with dpkg-deb, never
installed) into a cache folder; each boot gets an initramfs made on the spot
from busybox, the image as the build's install rules stage it (the program,
the base library, the init script), the system's libraries, the test's boot
files (init.sh, inittab, rcS, report, the stand-in application) and the
scenario. The VM boots as the device does: BusyBox init runs rcS, which runs
the image's init scripts, then the application."""

import base64
import fcntl
import gzip
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import Dict, List, Optional, Tuple

HERE = Path(__file__).resolve().parent
WITHOUT_CLOCK_RIGHT = HERE.parent.parent / "scripts" / "without-clock-right"

# The stand-in for the main application, and the folder the init script
# starts the program in (its default).
VM_MAIN_APP = "usr/bin/main_app"
PROFILE_DIR = "etc/dvr"

MARK = "@@dba@@ "
# A boot takes seconds; this bounds a hung kernel or init, not the program.
BOOT_TIMEOUT = 180

# Kernel features every board's boot needs: the RTC class and its character
# device, the initramfs, and the trace points and kprobes that record what
# the program did to the RTC.
REQUIRED_CONFIG = (
    "RTC_CLASS",
    "RTC_INTF_DEV",
    "BLK_DEV_INITRD",
    "RD_GZIP",
    "DEVTMPFS",
    "TMPFS",
    "KPROBE_EVENTS",
)


@dataclass(frozen=True)
class Gpio:
    config: str  # the controller's driver, by config symbol
    module: str  # ...and module name
    chip: str  # its device in sysfs
    lines: Dict[int, int]  # the program's line -> the controller's line


@dataclass(frozen=True)
class Board:
    arch: str  # Debian's architecture of the build
    triplet: str  # ...and the folder of its libraries, lib/TRIPLET
    qemu: str
    qemu_package: str
    machine: Tuple[str, ...]  # qemu's machine and core
    console: str
    console_config: str
    kernel_meta: str  # the meta-package that names the current kernel package
    rtc: Tuple[str, str]  # the RTC's driver: config symbol, module name
    gpio: Optional[Gpio]  # None: the board has no GPIO lines

    @property
    def busybox(self) -> str:
        return "busybox-static:" + self.arch


BOARDS = {
    "virt": Board(
        arch="armhf",
        triplet="arm-linux-gnueabihf",
        qemu="qemu-system-arm",
        qemu_package="qemu-system-arm",
        machine=("-machine", "virt", "-cpu", "cortex-a15"),
        console="ttyAMA0",
        console_config="SERIAL_AMBA_PL011_CONSOLE",
        kernel_meta="linux-image-armmp:armhf",
        rtc=("RTC_DRV_PL031", "rtc-pl031"),
        # Line 3 of the virt machine's controller is its power button, which
        # the kernel's gpio-keys driver holds.
        gpio=Gpio("GPIO_PL061", "gpio-pl061", "9030000.pl061", {4: 0, 5: 1}),
    ),
    "malta": Board(
        arch="mipsel",
        triplet="mipsel-linux-gnu",
        qemu="qemu-system-mipsel",
        qemu_package="qemu-system-mips",
        # The board's VGA would want a ROM image; the console is the serial
        # line.
        machine=("-machine", "malta", "-cpu", "24Kf", "-vga", "none"),
        console="ttyS0",
        console_config="SERIAL_8250_CONSOLE",
        kernel_meta="linux-image-4kc-malta:mipsel",
        rtc=("RTC_DRV_CMOS", "rtc-cmos"),
        gpio=None,
    ),
}


class Unavailable(Exception):
    """Something the test needs from the machine is missing: the test is
    skipped, with this as the reason."""


def rtc_base_arg(t: int) -> str:
    return time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(t))


def _run(cmd: List[str], **kw) -> subprocess.CompletedProcess:
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


# ---------------------------------------------------------------- packages


@dataclass
class Kernel:
    package: str
    version: str  # the release, as in /lib/modules
    image: Path
    config: Dict[str, str]
    modules: List[Path]  # .ko files to load, in order, when a driver is a module
    gpio_sysfs: bool


def _kernel_package(board: Board) -> str:
    # The meta-package names the current image package as its dependency.
    out = _run(["apt-cache", "depends", board.kernel_meta])
    for line in out.stdout.splitlines():
        m = re.match(r"\s*Depends:\s*(linux-image-\S+)", line)
        if m:
            return m.group(1)
    raise Unavailable(
        "apt knows no %s (add the %s architecture with `dpkg --add-architecture %s` "
        "and run apt-get update)" % (board.kernel_meta, board.arch, board.arch)
    )


def _fetch(cache: Path, package: str) -> Path:
    """The package unpacked under the cache, downloaded once."""
    root = cache / package.replace(":", "_")
    done = root / ".unpacked"
    if done.exists():
        return root
    debs = cache / "debs"
    debs.mkdir(parents=True, exist_ok=True)
    name = package.split(":")[0]
    for old in debs.glob(name + "_*.deb"):
        old.unlink()
    got = _run(["apt-get", "download", package], cwd=debs)
    found = sorted(debs.glob(name + "_*.deb"))
    if got.returncode != 0 or not found:
        raise Unavailable("apt-get download %s failed: %s" % (package, got.stderr.strip()[-400:]))
    if root.exists():
        shutil.rmtree(root)
    root.mkdir(parents=True)
    unpack = _run(["dpkg-deb", "-x", str(found[-1]), str(root)])
    if unpack.returncode != 0:
        raise AssertionError("dpkg-deb -x %s: %s" % (found[-1], unpack.stderr))
    done.write_text(found[-1].name + "\n")
    # The unpacked tree is all that is used again.
    found[-1].unlink()
    return root


def _read_config(path: Path) -> Dict[str, str]:
    config = {}
    for line in path.read_text().splitlines():
        m = re.match(r"CONFIG_(\w+)=(.*)", line)
        if m:
            config[m.group(1)] = m.group(2)
    return config


def _modinfo_depends(ko: Path) -> List[str]:
    # .modinfo holds NUL-separated key=value strings; depends= lists the
    # modules this one needs, by name.
    m = re.search(rb"\0depends=([^\0]*)\0", b"\0" + ko.read_bytes())
    return [d for d in m.group(1).decode().split(",") if d] if m else []


def _module_files(modroot: Path, names: List[str]) -> List[Path]:
    by_name = {}
    for ko in modroot.rglob("*.ko"):
        by_name[ko.stem.replace("-", "_")] = ko
    order: List[Path] = []

    def add(name: str):
        ko = by_name.get(name.replace("-", "_"))
        if ko is None:
            raise Unavailable("module %s is not in the kernel package" % name)
        if ko in order:
            return
        for dep in _modinfo_depends(ko):
            add(dep)
        order.append(ko)

    for n in names:
        add(n)
    return order


def kernel(cache: Path, package: str, board: Board) -> Kernel:
    root = _fetch(cache, package)
    # A kernel that apt no longer names is not booted again.
    for old in cache.glob("linux-image-*"):
        if old != root:
            shutil.rmtree(old)
    images = sorted((root / "boot").glob("vmlinuz-*"))
    if not images:
        raise Unavailable("%s holds no kernel image" % package)
    version = images[-1].name[len("vmlinuz-"):]
    config = _read_config(root / "boot" / ("config-" + version))
    missing = [c for c in REQUIRED_CONFIG + (board.console_config,) if config.get(c) != "y"]
    if config.get(board.rtc[0]) not in ("y", "m"):
        missing.append(board.rtc[0])
    if missing:
        raise Unavailable("kernel %s lacks %s" % (version, ", ".join("CONFIG_" + c for c in missing)))
    # Drivers that may be built in or modules, by config symbol and module name.
    drivers = [board.rtc]
    gpio = board.gpio
    gpio_sysfs = bool(gpio) and config.get("GPIO_SYSFS") == "y" and config.get(gpio.config) in ("y", "m")
    if gpio_sysfs:
        drivers.append((gpio.config, gpio.module))
    as_modules = [mod for sym, mod in drivers if config.get(sym) == "m"]
    modules = _module_files(root / "lib" / "modules" / version, as_modules) if as_modules else []
    return Kernel(package, version, images[-1], config, modules, gpio_sysfs)


@dataclass
class Assets:
    board: Board
    kernel: Kernel
    busybox: Path


def assets(cache: Path, board: Board) -> Assets:
    """The kernel and busybox, fetched at most once however many tests ask
    at the same time."""
    package = _kernel_package(board)
    cache.mkdir(parents=True, exist_ok=True)
    with open(cache / ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        k = kernel(cache, package, board)
        bb = _fetch(cache, board.busybox) / "bin" / "busybox"
        if not bb.exists():
            raise Unavailable("%s holds no bin/busybox" % board.busybox)
        return Assets(board, k, bb)


# ---------------------------------------------------------------- program


def _readelf(readelf: str, args: List[str], path: Path) -> str:
    out = _run([readelf] + args + [str(path)])
    if out.returncode != 0:
        raise AssertionError("%s %s: %s" % (readelf, path, out.stderr))
    return out.stdout


def stage_image(cmake: str, build: Path, root: Path):
    """The build's own install rules, as an image build runs them: the
    program and the boot files under `root`, and the base library that a
    device has of its own, here the tests' stand-in, named explicitly."""
    env = dict(os.environ, DESTDIR=str(root))
    for component in (None, "test-stand-in-base"):
        cmd = [cmake, "--install", str(build)]
        if component:
            cmd += ["--component", component]
        out = _run(cmd, env=env)
        if out.returncode != 0:
            raise AssertionError("%s: %s" % (" ".join(cmd), out.stderr))


def system_files(image: Path, programs: List[Path], readelf: str, board: Board, sysroot: Path) -> Dict[str, Path]:
    """The system's files that the image's programs need, by their place in
    the VM: the loader each requests, and every shared library found the way
    the target's loader would (RUNPATH first, then the loader's folders in
    the image, then the multiarch folders of the target's libraries: this
    machine's own with the sysroot /, or those of the sysroot the build
    used). What is found inside the image is there already."""
    system_dirs = [str(sysroot / d / board.triplet) for d in ("usr/lib", "lib")]
    image_dirs = [str(image / d) for d in ("lib/" + board.triplet, "usr/lib/" + board.triplet, "lib", "usr/lib")]
    vm_libs = "lib/" + board.triplet
    files: Dict[str, Path] = {}
    todo = []
    for exe in programs:
        interp = re.search(r"program interpreter: (\S+)\]", _readelf(readelf, ["-l"], exe))
        if not interp:
            raise AssertionError("%s requests no program interpreter" % exe)
        files[interp.group(1).lstrip("/")] = (sysroot / interp.group(1).lstrip("/")).resolve()
        todo.append(exe)

    seen = set()
    image = image.resolve()
    while todo:
        elf = todo.pop()
        dyn = _readelf(readelf, ["-d"], elf)
        runpath = []
        for m in re.finditer(r"\((?:RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[([^\]]*)\]", dyn):
            runpath += [d.replace("$ORIGIN", str(elf.parent)) for d in m.group(1).split(":") if d]
        for name in re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dyn):
            if name in seen:
                continue
            seen.add(name)
            for d in runpath + image_dirs + system_dirs:
                cand = Path(d) / name
                if cand.exists():
                    if d in system_dirs:
                        files["%s/%s" % (vm_libs, name)] = cand.resolve()
                    elif image not in cand.resolve().parents:
                        raise AssertionError("%s needs %s from outside the image: %s" % (elf, name, cand))
                    todo.append(cand.resolve())
                    break
            else:
                dirs = runpath + image_dirs + system_dirs
                raise AssertionError("%s needs %s, found in none of %s" % (elf, name, dirs))
    return files


# ---------------------------------------------------------------- initramfs


@dataclass
class Image:
    """What a boot puts in the VM besides busybox and the test's own files."""

    root: Path  # the image as staged by the build's install rules
    main_app: Path  # the stand-in for the main application
    system: Dict[str, Path]  # the system's files the programs need, by their place in the VM


def build_initramfs(out: Path, a: Assets, image: Image, env: Dict[str, str], profile: Optional[str]):
    """A gzip'd cpio (newc) archive: busybox as init, /bin/sh and every
    applet; the staged image (program, base library, init script); the
    system's libraries; the boot script, inittab, stand-in application and
    report of the test; and the scenario, whose profile is in the init
    script's folder."""
    with tempfile.TemporaryDirectory(prefix="dba-initramfs-") as tmp:
        root = Path(tmp)
        shutil.copytree(image.root, root, symlinks=True, dirs_exist_ok=True)
        for d in ("bin", "dev", "proc", "sys", "run", "etc/init.d", PROFILE_DIR, "scenario", "usr/bin"):
            (root / d).mkdir(parents=True, exist_ok=True)
        shutil.copy(a.busybox, root / "bin" / "busybox")
        os.symlink("busybox", root / "bin" / "sh")
        for src, dest in (
            ("init.sh", "init"),
            ("rcS", "etc/init.d/rcS"),
            ("report", "bin/report"),
            ("inittab", "etc/inittab"),
        ):
            shutil.copy(HERE / src, root / dest)
            (root / dest).chmod(0o644 if dest == "etc/inittab" else 0o755)
        shutil.copy(image.main_app, root / VM_MAIN_APP)
        for dest, src in image.system.items():
            (root / dest).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(src, root / dest)
        modules = []
        for ko in a.kernel.modules:
            dest = "lib/modules/" + ko.name
            (root / dest).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(ko, root / dest)
            modules.append("/" + dest)
        env = dict(env, MODULES=" ".join(modules))
        lines = ["%s=%s\n" % (k, shlex.quote(v)) for k, v in env.items()]
        (root / "scenario" / "env").write_text("".join(lines))
        if profile is not None:
            (root / PROFILE_DIR / "dvr.xml").write_text(profile)

        names = sorted(str(p.relative_to(root)) for p in root.rglob("*"))
        cpio = subprocess.run(
            ["cpio", "-o", "-H", "newc", "-R", "0:0", "--quiet"],
            cwd=root,
            input="\n".join(names).encode() + b"\n",
            capture_output=True,
        )
        if cpio.returncode != 0:
            raise AssertionError("cpio: %s" % cpio.stderr.decode())
        with gzip.open(out, "wb", compresslevel=1) as f:
            f.write(cpio.stdout)


# ---------------------------------------------------------------- boot


@dataclass
class TraceEvent:
    comm: str  # the task that caused it
    event: str  # rtc_open, rtc_read_time or rtc_set_time
    seconds: Optional[int] = None  # the RTC time read or set


@dataclass
class Result:
    console: str
    span: float  # seconds from qemu's start to its end, measured on the PC
    init_scripts: Dict[str, int] = field(default_factory=dict)  # each S??* script's status
    log: bytes = b""  # the init scripts' standard output: the program's log
    stderr: bytes = b""
    clock_before: Optional[int] = None
    app_time: Optional[int] = None  # the clock as the stand-in application saw it
    rtc_after: Optional[int] = None  # the kernel's count of the RTC, at the report
    gpio_map: Dict[int, str] = field(default_factory=dict)  # program's line -> real sysfs folder
    gpio_dir: Dict[int, str] = field(default_factory=dict)  # program's line -> direction after
    trace: List[TraceEvent] = field(default_factory=list)
    order: List[str] = field(default_factory=list)  # the kinds of marked lines, as they came

    def events(self, event: str, comm: str = "do_before_app") -> List[TraceEvent]:
        return [e for e in self.trace if e.event == event and e.comm == comm]


TRACE_LINE = re.compile(r"^\s*(.+)-\d+\s+\[\d+\].*?\s(rtc_open|rtc_read_time|rtc_set_time):(.*)$")


def parse(console: str, span: float) -> Result:
    r = Result(console=console, span=span)
    lines = [l.rstrip("\r") for l in console.split("\n")]
    marked = [l[len(MARK):] for l in lines if l.startswith(MARK)]
    errors = [l for l in marked if l.startswith("error ")]
    if errors:
        raise AssertionError("the VM could not set the scenario up: %s\n%s" % (errors[0], console))
    if "begin" not in marked or "end" not in marked:
        raise AssertionError("the VM printed no complete results:\n" + console)
    log, err = [], []
    for l in marked:
        key, _, val = l.partition(" ")
        r.order.append(key)
        if key == "init_script":
            script, status = val.rsplit(" ", 1)
            r.init_scripts[script] = int(status)
        elif key == "clock_before":
            r.clock_before = int(val)
        elif key == "app_time":
            r.app_time = int(val)
        elif key == "rtc_after":
            r.rtc_after = int(val) if re.fullmatch(r"\d+", val) else None
        elif key == "gpio_map":
            name, _line, _num, real = val.split(" ", 3)
            r.gpio_map[int(name)] = real
        elif key == "gpio_dir":
            name, d = val.split(" ", 1)
            r.gpio_dir[int(name)] = d
        elif key == "trace":
            m = TRACE_LINE.match(val)
            if m:
                sec = re.search(r"UTC \((-?\d+)\)", m.group(3))
                r.trace.append(TraceEvent(m.group(1).strip(), m.group(2), int(sec.group(1)) if sec else None))
        elif key == "log":
            log.append(val)
        elif key == "stderr":
            err.append(val)
    r.log = base64.b64decode("".join(log))
    r.stderr = base64.b64decode("".join(err))
    return r


def qemu_command(qemu: str, a: Assets, initrd: Path, rtc_base: int) -> List[str]:
    return [
        qemu,
        *a.board.machine,
        "-smp", "1",
        "-m", "256",
        "-nographic",
        "-no-reboot",
        # No network at all: the VM has nothing to reach.
        "-nic", "none",
        "-rtc", "base=" + rtc_base_arg(rtc_base),
        "-kernel", str(a.kernel.image),
        "-initrd", str(initrd),
        # A panic powers the machine off at once (with -no-reboot) instead of
        # waiting for the timeout.
        "-append", "console=%s panic=-1 quiet loglevel=1" % a.board.console,
    ]


def boot(qemu: str, a: Assets, image: Image, env: Dict[str, str], profile: Optional[str], rtc_base: int) -> Result:
    """One boot of the scenario: the initramfs, qemu until it powers off,
    and what the VM printed."""
    with tempfile.TemporaryDirectory(prefix="dba-vm-") as tmp:
        initrd = Path(tmp) / "initrd.gz"
        build_initramfs(initrd, a, image, env, profile)
        # The emulator needs no right to set the PC's clock; make sure it
        # has none.
        cmd = [str(WITHOUT_CLOCK_RIGHT)] + qemu_command(qemu, a, initrd, rtc_base)
        start = time.monotonic()
        try:
            proc = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, timeout=BOOT_TIMEOUT)
        except subprocess.TimeoutExpired as e:
            out = (e.stdout or b"").decode(errors="replace")
            raise AssertionError("the VM did not power off within %d s:\n%s" % (BOOT_TIMEOUT, out))
        span = time.monotonic() - start
        console = proc.stdout.decode(errors="replace") + proc.stderr.decode(errors="replace")
        if proc.returncode != 0:
            raise AssertionError("qemu ended with status %d:\n%s" % (proc.returncode, console))
        return parse(console, span)
