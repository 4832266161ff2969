# SPDX-License-Identifier: MIT
"""What the install rules stage, against the table of components in
docs/building.md:
each component alone, the default install (the image), staged with DESTDIR
as build systems stage; that the boot files start the staged program, that
nothing staged has a run path or the build's folder in it, that an install
to another prefix is refused; the uninstall of what an install put in a
root. And a cross build as a vendor's SDK configures it: a toolchain file
with compilers and a sysroot and nothing else, the default prefix."""

import argparse
import os
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import driver

ARGS = None
TABLE_MARK = "<!-- install components:"
# Files of someone else's in the same prefix, which the uninstall keeps: a
# tool, and the device's own base library in an image root, whose name the
# tests' stand-in has.
FOREIGN = ["usr/bin/someone_elses_tool", "usr/lib/libbase.so"]
STAND_IN = "test-stand-in-base"


def documented_components():
    """{component: (in the default install, [files])} from docs/building.md's table."""
    lines = ARGS.doc.read_text().splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith(TABLE_MARK))
    rows = {}
    for line in lines[start + 3 :]:
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip("|").split("|")]
        name = cells[0].strip("`")
        # The files are the names in backticks outside the remarks in brackets.
        files = re.findall(r"`([^`]+)`", re.sub(r"\([^)]*\)", "", cells[3]))
        if ARGS.no_schema:
            files = [f for f in files if not f.endswith("/dvr.xsd")]
        rows[name] = (cells[1] == "yes", sorted(files))
    return rows


def files_under(root: Path):
    return sorted(str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir())


def stage(root: Path, component=None, build=None):
    cmd = [ARGS.cmake, "--install", str(build or ARGS.build)]
    if component:
        cmd += ["--component", component]
    subprocess.run(cmd, check=True, capture_output=True, env=dict(os.environ, DESTDIR=str(root)))


def cache_value(build: Path, name: str) -> str:
    cache = (build / "CMakeCache.txt").read_text()
    return re.search(r"^%s:[A-Z]+=(.*)$" % name, cache, re.M).group(1)


def boot_programs(root: Path):
    """What each staged boot file starts: {file: path in the image}. The init
    script and its copy start the program, the unit the copy."""
    programs = {}
    for path in root.rglob("*"):
        text = path.read_text(errors="replace") if path.is_file() else ""
        for pattern in (r"^PROGRAM=(\S+)$", r"^ExecStart=(\S+)"):
            m = re.search(pattern, text, re.M)
            if m:
                programs[str(path.relative_to(root))] = m.group(1)
    return programs


def bare_of_build_paths(test: unittest.TestCase, root: Path, build: Path):
    """Nothing staged has a run path, or the build folder's path in it."""
    build_path = str(build.resolve()).encode()
    for path in root.rglob("*"):
        if not path.is_file():
            continue
        data = path.read_bytes()
        test.assertFalse(build_path in data, "%s has %s in it" % (path, build_path.decode()))
        if data.startswith(b"\x7fELF"):
            out = subprocess.run([ARGS.readelf, "-d", str(path)], capture_output=True, text=True, check=True)
            test.assertNotRegex(out.stdout, r"\((RPATH|RUNPATH)\)", path)


class Components(unittest.TestCase):
    def setUp(self):
        self.rows = documented_components()
        self.tmp = Path(tempfile.mkdtemp(prefix="dba-install-"))
        # The table is the install with the prefix /usr, the presets' own.
        self.prefix = cache_value(ARGS.build, "CMAKE_INSTALL_PREFIX")
        self.assertEqual(self.prefix, "/usr", "the table is for the prefix /usr")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def test_the_table_names_every_component_of_the_build(self):
        known = (ARGS.build / "install-components.txt").read_text().split()
        self.assertEqual(sorted(self.rows), sorted(known))

    def test_each_component_stages_its_files_and_nothing_else(self):
        for name, (_, files) in self.rows.items():
            with self.subTest(name):
                root = self.tmp / name
                stage(root, name)
                self.assertEqual(files_under(root), files)

    def test_the_default_install_is_the_image_without_the_stand_in(self):
        stage(self.tmp)
        image = sorted(f for default, files in self.rows.values() if default for f in files)
        self.assertEqual(files_under(self.tmp), image)
        self.assertFalse(self.rows["test-stand-in-base"][0])
        self.assertFalse([f for f in image if "libbase" in f])

    def test_the_boot_files_start_the_staged_program(self):
        stage(self.tmp)
        programs = boot_programs(self.tmp)
        self.assertEqual(programs, {
            "etc/init.d/do_before_app": "/usr/bin/do_before_app",
            "usr/libexec/do_before_app/boot-run": "/usr/bin/do_before_app",
            "usr/lib/systemd/system/do_before_app.service": "/usr/libexec/do_before_app/boot-run",
        })
        for boot_file, program in programs.items():
            with self.subTest(boot_file):
                self.assertTrue(os.access(self.tmp / program.lstrip("/"), os.X_OK), program)

    def test_nothing_staged_has_a_run_path_or_the_build_folder(self):
        for name in self.rows:
            stage(self.tmp, name)
        bare_of_build_paths(self, self.tmp, ARGS.build)

    def test_no_run_path_of_the_build_tree_names_the_current_folder(self):
        # An empty entry is the current folder to the loader: a program run
        # from a profile's folder would load a library from there.
        programs = [p for p in ARGS.build.rglob("*") if p.is_file() and os.access(p, os.X_OK)
                    and "CMakeFiles" not in p.parts and p.read_bytes()[:4] == b"\x7fELF"]
        self.assertTrue([p for p in programs if p.name == "do_before_app"], "no program in the build tree")
        for path in programs:
            out = subprocess.run([ARGS.readelf, "-d", str(path)], capture_output=True, text=True, check=True)
            for runpath in re.findall(r"\((?:RPATH|RUNPATH)\)\s+Library r(?:un)?path: \[([^\]]*)\]", out.stdout):
                self.assertNotIn("", runpath.split(":"), "%s: %s" % (path, runpath))

    def test_an_install_to_another_prefix_is_refused(self):
        other = self.tmp / "other"
        for component in (None, "program", "boot-files", "desk-tool"):
            with self.subTest(component):
                cmd = [ARGS.cmake, "--install", str(ARGS.build), "--prefix", str(other)]
                out = subprocess.run(cmd + (["--component", component] if component else []),
                                     capture_output=True, text=True)
                self.assertNotEqual(out.returncode, 0, "the install to %s was not refused" % other)
                # CMake wraps an error's text at a width that depends on the paths in it.
                self.assertIn("keep the prefix and set DESTDIR", " ".join(out.stderr.split()))
                self.assertFalse(other.exists())

    def put_foreign_files(self, root: Path):
        for path in FOREIGN:
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text("someone else's\n")

    def uninstall(self, cwd, build, root, *defines):
        script = Path(__file__).resolve().parents[2] / "cmake" / "uninstall.cmake"
        cmd = [ARGS.cmake, "-D", "BUILD=" + str(build)]
        for define in defines:
            cmd += ["-D", define]
        env = dict(os.environ, DESTDIR=str(root))
        return subprocess.run(cmd + ["-P", str(script)], cwd=cwd, capture_output=True, text=True, env=env)

    def test_uninstall_target_removes_what_an_install_put_under_destdir(self):
        self.put_foreign_files(self.tmp)
        stage(self.tmp)
        stage(self.tmp, "desk-tool")
        self.assertGreater(len(files_under(self.tmp)), len(FOREIGN))
        out = subprocess.run(
            [ARGS.cmake, "--build", str(ARGS.build), "--target", "uninstall"],
            capture_output=True,
            text=True,
            env=dict(os.environ, DESTDIR=str(self.tmp)),
        )
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertEqual(files_under(self.tmp), FOREIGN)
        self.assertEqual((self.tmp / FOREIGN[1]).read_text(), "someone else's\n")

    def test_uninstall_from_a_staging_folder_as_the_docs_say(self):
        # From the folder above the build tree, with both paths relative.
        staging = self.tmp / "staging"
        stage(staging)
        stage(staging, "desk-tool")
        self.put_foreign_files(staging)
        out = self.uninstall(ARGS.build.parent, ARGS.build.name, os.path.relpath(staging, ARGS.build.parent))
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertEqual(files_under(staging), FOREIGN)
        self.assertEqual((staging / FOREIGN[1]).read_text(), "someone else's\n")

    def test_uninstall_removes_the_stand_in_only_when_it_is_named(self):
        staging = self.tmp / "staging"
        stage(staging)
        stage(staging, STAND_IN)
        out = self.uninstall(self.tmp, ARGS.build.resolve(), staging)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertEqual(files_under(staging), self.rows[STAND_IN][1])
        out = self.uninstall(self.tmp, ARGS.build.resolve(), staging, "COMPONENTS=" + STAND_IN)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertEqual(files_under(staging), [])
        # A name the build does not have is refused, and nothing is removed.
        stage(staging, STAND_IN)
        out = self.uninstall(self.tmp, ARGS.build.resolve(), staging, "COMPONENTS=program;test-stand-in")
        self.assertNotEqual(out.returncode, 0)
        # CMake wraps an error's text at a width that depends on the paths in it.
        self.assertIn("no install component 'test-stand-in'", " ".join(out.stderr.split()))
        self.assertEqual(files_under(staging), self.rows[STAND_IN][1])


class Reconfigure(unittest.TestCase):
    """A setting whose default is derived from another follows it when the
    same build folder is configured again with another value, and what an
    integrator set stays set. A product-only build, configured only."""

    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="dba-reconfigure-"))
        self.build = self.tmp / "build"

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def configure(self, *options, env=None):
        cmd = [ARGS.cmake, "-S", str(Path(__file__).resolve().parents[2]), "-B", str(self.build),
               "-DBUILD_TESTING=OFF", "-DDBA_BUILD_TOOLS=OFF", "-DDBA_PACKAGING=OFF"]
        subprocess.run(cmd + list(options), check=True, capture_output=True, env=env)

    def staged(self):
        root = self.tmp / "stage"
        shutil.rmtree(root, ignore_errors=True)
        stage(root, "boot-files", build=self.build)
        script = next(root.rglob("init.d/do_before_app")).read_text()
        return files_under(root), re.search(r"^DEFAULTS_FILE=(\S+)$", script, re.M).group(1)

    def test_the_derived_places_follow_the_prefix_and_a_set_one_stays(self):
        self.configure("-DCMAKE_INSTALL_PREFIX=/usr")
        self.assertEqual(self.staged(), (["etc/default/do_before_app", "etc/init.d/do_before_app",
                                          "usr/lib/systemd/system/do_before_app.service",
                                          "usr/libexec/do_before_app/boot-run"],
                                         "/etc/default/do_before_app"))
        self.configure("-DCMAKE_INSTALL_PREFIX=/opt/dba")
        self.assertEqual(self.staged(), (["etc/opt/dba/default/do_before_app", "etc/opt/dba/init.d/do_before_app",
                                          "opt/dba/lib/systemd/system/do_before_app.service",
                                          "opt/dba/libexec/do_before_app/boot-run"],
                                         "/etc/opt/dba/default/do_before_app"))
        self.configure("-DDBA_DEFAULTS_FILE=/etc/dvr/boot.conf", "-DDBA_SYSTEMD_UNITDIR=/lib/systemd/system")
        self.configure("-DCMAKE_INSTALL_PREFIX=/usr")
        self.assertEqual(self.staged(), (["etc/dvr/boot.conf", "etc/init.d/do_before_app",
                                          "lib/systemd/system/do_before_app.service",
                                          "usr/libexec/do_before_app/boot-run"],
                                         "/etc/dvr/boot.conf"))

    def test_the_unit_folder_from_pkg_config_is_no_setting_of_its_own(self):
        if not self.has_systemd_pc():
            self.skipTest("no systemd.pc on this machine")
        self.configure("-DCMAKE_INSTALL_PREFIX=/usr", "-DDBA_SYSTEMD_UNITDIR_FROM_PKGCONFIG=ON")
        self.configure("-DDBA_SYSTEMD_UNITDIR_FROM_PKGCONFIG=OFF")
        self.assertIn("usr/lib/systemd/system/do_before_app.service", self.staged()[0])

    def test_the_unit_folder_from_pkg_config_is_the_devices_not_the_sysroots(self):
        if not self.has_systemd_pc():
            self.skipTest("no systemd.pc on this machine")
        # A sysroot that is this machine's system under another name:
        # pkgconf puts its path ahead of every variable's.
        sysroot = self.tmp / "sysroot"
        sysroot.mkdir()
        for name in ("usr", "lib"):
            (sysroot / name).symlink_to("/" + name)
        env = dict(os.environ, PKG_CONFIG_SYSROOT_DIR=str(sysroot))
        self.configure("-DCMAKE_INSTALL_PREFIX=/usr", "-DDBA_SYSTEMD_UNITDIR_FROM_PKGCONFIG=ON", env=env)
        self.assertIn("lib/systemd/system/do_before_app.service", self.staged()[0])

    @staticmethod
    def has_systemd_pc():
        out = subprocess.run(["pkg-config", "--variable", "systemdsystemunitdir", "systemd"],
                             capture_output=True, text=True)
        return out.returncode == 0 and out.stdout.strip() not in ("", "/usr/lib/systemd/system")


# A vendor SDK's toolchain file: its compilers and its sysroot, nothing else
# (no emulator, no pkg-config setting, no find-root modes).
VENDOR_TOOLCHAIN = """set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER %(triplet)s-gcc)
set(CMAKE_CXX_COMPILER %(triplet)s-g++)
set(CMAKE_SYSROOT %(sysroot)s)
"""
# What the default prefix stages of the image.
DEFAULT_PREFIX_IMAGE = [
    "usr/local/bin/do_before_app",
    "usr/local/etc/default/do_before_app",
    "usr/local/etc/init.d/do_before_app",
    "usr/local/lib/systemd/system/do_before_app.service",
    "usr/local/libexec/do_before_app/boot-run",
]


def mirror_without(real: Path, mirror: Path, left_out: Path):
    """`mirror` links to everything in `real` but `left_out` (relative),
    whose folders are made of links too."""
    mirror.mkdir(parents=True)
    for entry in real.iterdir():
        if entry.name != left_out.parts[0]:
            (mirror / entry.name).symlink_to(entry)
        elif len(left_out.parts) > 1:
            mirror_without(entry, mirror / entry.name, Path(*left_out.parts[1:]))


class VendorCrossBuild(unittest.TestCase):
    """The product built for 32-bit ARM as a vendor's SDK configures it,
    with Ninja: the default prefix and build type, BUILD_TESTING left on,
    no emulator. It builds; no test and no schema is made, so nothing of
    the target runs here; pkg-config reads the sysroot only; the default
    prefix stages an image whose boot files start its program."""

    @classmethod
    def setUpClass(cls):
        if not ARGS.vendor_sysroot:
            raise unittest.SkipTest("the host build checks it")
        compiler = shutil.which(ARGS.vendor_triplet + "-g++")
        if not (ARGS.vendor_sysroot / "lib" / ARGS.vendor_triplet).is_dir() or not compiler:
            message = "no %s-g++ or no sysroot %s (scripts/install-deps.sh armel)" % (
                ARGS.vendor_triplet, ARGS.vendor_sysroot)
            if os.environ.get("DBA_REQUIRE_PREREQUISITES") == "1":
                raise AssertionError(message)
            raise unittest.SkipTest(message)
        cls.tmp = Path(tempfile.mkdtemp(prefix="dba-vendor-"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def configure(self, name, sysroot):
        toolchain = self.tmp / (name + ".cmake")
        toolchain.write_text(VENDOR_TOOLCHAIN % {"triplet": ARGS.vendor_triplet, "sysroot": sysroot})
        build = self.tmp / name
        cmd = [ARGS.cmake, "-S", str(Path(__file__).resolve().parents[2]), "-B", str(build), "-G", "Ninja",
               "-DCMAKE_TOOLCHAIN_FILE=" + str(toolchain)]
        # A pkg-config setting of this machine's environment is no part of
        # a vendor's configure.
        env = {k: v for k, v in os.environ.items() if not k.startswith("PKG_CONFIG")}
        return build, subprocess.run(cmd, capture_output=True, text=True, env=env)

    def test_builds_the_product_and_stages_it_at_the_default_prefix(self):
        build, out = self.configure("build", ARGS.vendor_sysroot)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        for said in ("No build type given: RelWithDebInfo", "Tests, simulated board and benchmarks: not built",
                     "dvr.xsd: not made"):
            self.assertIn(said, out.stdout)
        # The sysroot's TinyXML, though this machine has its own.
        self.assertTrue(cache_value(build, "TINYXML_LIBDIR").startswith(str(ARGS.vendor_sysroot) + "/"))
        tests = subprocess.run(["ctest", "-N"], cwd=build, capture_output=True, text=True)
        self.assertIn("Total Tests: 0", tests.stdout)
        built = subprocess.run([ARGS.cmake, "--build", str(build), "-j", "2", "--target", "do_before_app"],
                               capture_output=True, text=True)
        self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
        image = self.tmp / "image"
        stage(image, build=build)
        self.assertEqual(files_under(image), DEFAULT_PREFIX_IMAGE)
        self.assertEqual(boot_programs(image), {
            "usr/local/etc/init.d/do_before_app": "/usr/local/bin/do_before_app",
            "usr/local/libexec/do_before_app/boot-run": "/usr/local/bin/do_before_app",
            "usr/local/lib/systemd/system/do_before_app.service": "/usr/local/libexec/do_before_app/boot-run",
        })
        bare_of_build_paths(self, image, build)

    def test_a_tinyxml_missing_from_the_sysroot_stops_configure_saying_where(self):
        pc_dir = Path("usr/lib") / ARGS.vendor_triplet / "pkgconfig"
        sysroot = self.tmp / "sysroot"
        mirror_without(ARGS.vendor_sysroot, sysroot, pc_dir / "tinyxml.pc")
        _, out = self.configure("no-tinyxml", sysroot)
        self.assertNotEqual(out.returncode, 0)
        said = " ".join(out.stderr.split())
        self.assertIn("TinyXML: pkg-config", said)
        self.assertIn("found no tinyxml.pc in PKG_CONFIG_LIBDIR=%s:" % (sysroot / pc_dir), said)
        self.assertIn("set PKG_CONFIG_LIBDIR", said)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, required=True, help="the build tree to stage from")
    parser.add_argument("--doc", type=Path, required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("--no-schema", action="store_true", help="the build makes no dvr.xsd")
    parser.add_argument("--vendor-sysroot", type=Path, help="the sysroot of the vendor's cross build (none: no such build)")
    parser.add_argument("--vendor-triplet", default="arm-linux-gnueabi")
    ARGS = driver.options(parser)
    driver.run_tests()


if __name__ == "__main__":
    main()
