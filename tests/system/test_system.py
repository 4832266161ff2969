# SPDX-License-Identifier: MIT
"""Start-up scenarios on an emulated board with a real kernel: the RTC is the
kernel's driver behind /dev/rtc0 (the PL031 of qemu's ARM `virt` machine, the
CMOS clock of its MIPS Malta board), the clock is the VM's own, the GPIO
lines, where the board has them, are real sysfs files. One VM boot per
scenario, as a device boots:
BusyBox init runs rcS, rcS the staged image's init script, which starts the
program from its profile folder; then a stand-in for the main application
records the time it sees.

As in the end-to-end tests on the simulated board, each scenario compares the
exact bytes of the log and the exit status (the init script's, which is the
program's), and what became of the system clock, as the application sees it,
and of the RTC. The RTC keeps running from the time qemu starts it with,
so every time is checked inside a window as wide as the boot took. What the
program did to the RTC comes from the kernel itself: a kprobe on the RTC
device's open and the RTC core's trace points for each read and set, which
also give the exact times the program was handed.

GPIO: on the virt machine the program's lines 4 and 5 are the PL061's lines
0 and 1 (numbered from the chip's base, which the kernel picks), exported and
named gpio4 and gpio5 by symlinks on a tmpfs over /sys/class/gpio (see rcS).
The Malta board has no GPIO lines: there the probe's lines fail, as on a
device without them, and a scenario about the lines themselves cannot run."""

import argparse
import math
import os
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

import driver
import vmboard
from simboard import MIN_TIME, file_line

# Where the build's install rules stage the image, once per run.
STAGING = tempfile.TemporaryDirectory(prefix="dba-image-")

LATER = 1735732800  # 2025-01-01 12:00:00 UTC
EARLY = 1514764800  # 2018-01-01 00:00:00 UTC
PAST_2038 = 2208988800  # 2040-01-01 00:00:00 UTC, beyond a 32-bit time_t
BEFORE = 1700000000  # the VM's system clock right before every run

RTC_LOG = "func:misc_rtc_read line:577 t=%d.\n"
TRY_FAILED = "misc_rtc_read failed. ret(%d)\n"
NO_RTC = "Product does not support rtc.\n"
INIT_SCRIPT = None  # as rcS names it
INIT_FAILED = b"do_before_app: failed with status %d (is /etc/dvr/dvr.xml a readable device profile?)\n"
# The probe on a kernel without sysfs GPIO, where the lines do not exist.
NO_GPIO = "open gpio4 direction failed!\nopen gpio5 direction failed!\nopen gpio4 value failed!\n"

QEMU = None
BOARD = None
TIME_BITS = 0  # the program's time_t
ASSETS = None
IMAGE = None


def needs_gpio(scenario):
    """A scenario that only a board with GPIO lines can show."""
    scenario.needs_gpio = True
    return scenario


def scenarios(board: vmboard.Board):
    """The scenarios the board can show."""
    names = unittest.TestLoader().getTestCaseNames(Boot)
    return [n for n in names if board.gpio or not getattr(getattr(Boot, n), "needs_gpio", False)]


def profile(**attrs) -> str:
    text = " ".join('%s="%s"' % kv for kv in attrs.items())
    return '<?xml version="1.0" encoding="UTF-8"?>\n<dvr %s/>\n' % text


class Boot(unittest.TestCase):
    maxDiff = None

    def boot(self, attrs, rtc, rtc_node=True, gpio_dirs=("in", "in"), tz="", stderr=b""):
        gpio = BOARD.gpio if ASSETS.kernel.gpio_sysfs else None
        env = {
            "CLOCK_BEFORE": str(BEFORE),
            "PROGRAM_TZ": tz,
            "RTC_NODE": "keep" if rtc_node else "hidden",
            "GPIO": "sysfs" if gpio else "none",
            "GPIO_CHIP": gpio.chip if gpio else "",
            "GPIO_LINES": " ".join(
                "%d:%d:%s" % (name, line, d) for (name, line), d in zip(gpio.lines.items(), gpio_dirs)
            )
            if gpio
            else "",
        }
        r = vmboard.boot(QEMU, ASSETS, IMAGE, env, None if attrs is None else profile(**attrs), rtc)
        self.result = r
        self.assertAround(r.clock_before, BEFORE, "system clock before")
        # rcS started the init script, and the application came after it.
        self.assertEqual(list(r.init_scripts), [INIT_SCRIPT], r.console)
        self.assertIn("app_time", r.order, r.console)
        self.assertLess(r.order.index("init_script"), r.order.index("app_time"), r.console)
        self.assertEqual(r.stderr, stderr, r.console)
        if gpio:
            self.assertEqual(r.gpio_dir, {n: "in" for n in gpio.lines}, r.gpio_map)
        return r

    def probe_log(self, log: str = "") -> str:
        """The probe's lines: nothing when both lines read in, as in every
        scenario but the GPIO one."""
        return log if ASSETS.kernel.gpio_sysfs else NO_GPIO

    def assertAround(self, value, start, what):
        # Seconds pass while the VM runs: no later than the whole boot took.
        top = start + math.ceil(self.result.span) + 1
        self.assertTrue(
            value is not None and start <= value <= top,
            "%s: %s not in [%d, %d]\n%s" % (what, value, start, top, self.result.console),
        )

    def assertRtc(self, opens, reads, sets):
        r = self.result
        self.assertEqual(len(r.events("rtc_open")), opens, r.console)
        self.assertEqual(len(r.events("rtc_read_time")), reads, r.console)
        self.assertEqual([e.seconds for e in r.events("rtc_set_time")], sets, r.console)
        return [e.seconds for e in r.events("rtc_read_time")]

    def assertLog(self, want: str, status: int = 0):
        self.assertEqual(self.result.log, want.encode(), self.result.console)
        self.assertEqual(self.result.init_scripts[INIT_SCRIPT], status, self.result.console)

    def test_rtc_later_than_the_minimum_is_copied(self):
        # The RTC keeps UTC whatever zone the program runs in; January is
        # summer time in this one, so a daylight-saving slip would show too.
        self.boot({"support_rtc": "1"}, rtc=LATER, tz="AEST-10AEDT,M10.1.0,M4.1.0/3")
        reads = self.assertRtc(opens=1, reads=2, sets=[])
        for t in reads:
            self.assertAround(t, LATER, "RTC read")
        self.assertLog(self.probe_log() + RTC_LOG % reads[0] + RTC_LOG % reads[1])
        self.assertAround(self.result.app_time, reads[0], "system clock after")
        self.assertAround(self.result.rtc_after, LATER, "RTC after")
        # The system clock was set from the RTC with no fraction of a second.
        self.assertLessEqual(abs(self.result.rtc_after - self.result.app_time), 2, self.result.console)

    def test_rtc_earlier_than_the_minimum_sets_both_clocks(self):
        self.boot({"support_rtc": "1"}, rtc=EARLY)
        reads = self.assertRtc(opens=1, reads=2, sets=[MIN_TIME])
        for t in reads:
            self.assertAround(t, EARLY, "RTC read")
        self.assertLog(
            self.probe_log() + RTC_LOG % reads[0] + RTC_LOG % reads[1] + file_line("adjust time..\n")
        )
        self.assertAround(self.result.app_time, MIN_TIME, "system clock after")
        self.assertAround(self.result.rtc_after, MIN_TIME, "RTC after")

    def test_rtc_at_2040(self):
        self.boot({"support_rtc": "1"}, rtc=PAST_2038)
        if TIME_BITS == 32:
            # The kernel reads 2040 fine; a 32-bit time_t cannot hold it, so
            # every conversion gives -1 and both clocks end at the minimum.
            reads = self.assertRtc(opens=1, reads=6, sets=[MIN_TIME])
            for t in reads:
                self.assertAround(t, PAST_2038, "RTC read")
            self.assertLog(
                self.probe_log()
                + (RTC_LOG % -1 + TRY_FAILED % -1) * 5
                + file_line("misc_rtc_to_sysclock() failed.\n")
                + RTC_LOG % -1
                + file_line("adjust time..\n")
            )
            self.assertAround(self.result.app_time, MIN_TIME, "system clock after")
            self.assertAround(self.result.rtc_after, MIN_TIME, "RTC after")
        else:
            # A 64-bit time_t carries it into the system clock; the RTC is
            # never written.
            reads = self.assertRtc(opens=1, reads=2, sets=[])
            for t in reads:
                self.assertAround(t, PAST_2038, "RTC read")
            self.assertLog(self.probe_log() + RTC_LOG % reads[0] + RTC_LOG % reads[1])
            self.assertAround(self.result.app_time, reads[0], "system clock after")
            self.assertAround(self.result.rtc_after, PAST_2038, "RTC after")

    def test_no_rtc_in_profile_sets_the_minimum_without_opening_the_rtc(self):
        # An RTC far from the minimum: had the program read it, the clock
        # would show it. The clock before the run is later than the minimum.
        self.boot({"support_rtc": "0"}, rtc=LATER)
        self.assertRtc(opens=0, reads=0, sets=[])
        self.assertLog(self.probe_log())
        self.assertAround(self.result.app_time, MIN_TIME, "system clock after")
        self.assertAround(self.result.rtc_after, LATER, "RTC after")

    def test_no_profile_is_reported_and_the_boot_goes_on(self):
        # The folder is there, the profile is not: the init script says so
        # and gives the program's status; the application still starts,
        # with the clock as it was.
        self.boot(None, rtc=LATER, stderr=INIT_FAILED % 255)
        self.assertRtc(opens=0, reads=0, sets=[])
        self.assertLog(file_line("sc_load_config failed\n"), status=255)
        self.assertAround(self.result.app_time, BEFORE, "system clock after")
        self.assertAround(self.result.rtc_after, LATER, "RTC after")

    def test_rtc_device_missing_leaves_the_clock(self):
        self.boot({"support_rtc": "1"}, rtc=LATER, rtc_node=False)
        self.assertRtc(opens=0, reads=0, sets=[])
        self.assertLog(self.probe_log() + "misc_rtc_open failed!\n" + file_line("misc_rtc_open() failed.\n"))
        self.assertAround(self.result.app_time, BEFORE, "system clock after")
        self.assertAround(self.result.rtc_after, LATER, "RTC after")

    def test_board_without_rtc_never_touches_it(self):
        self.boot({"support_rtc": "1", "board_type": "BOARD_K40"}, rtc=LATER)
        # The device is opened, but the board table refuses every read and
        # the write.
        self.assertRtc(opens=1, reads=0, sets=[])
        self.assertLog(self.probe_log() + NO_RTC + NO_RTC + file_line("adjust time..\n") + NO_RTC)
        self.assertAround(self.result.app_time, MIN_TIME, "system clock after")
        self.assertAround(self.result.rtc_after, LATER, "RTC after")

    @needs_gpio
    def test_gpio_output_is_made_input(self):
        if not ASSETS.kernel.gpio_sysfs:
            self.skipTest("kernel %s has no sysfs GPIO or PL061 driver" % ASSETS.kernel.version)
        # Line 4 is an output before the run, line 5 an input; afterwards
        # both read "in" from the kernel (checked in boot()), and only line
        # 4 was logged as changed.
        self.boot({"support_rtc": "0"}, rtc=LATER, gpio_dirs=("out", "in"))
        self.assertLog("set gpio:4 dir in.\n")
        self.assertAround(self.result.app_time, MIN_TIME, "system clock after")


def _prerequisites(args):
    global QEMU, ASSETS, IMAGE, TIME_BITS, INIT_SCRIPT
    TIME_BITS = args.time_bits
    QEMU = args.qemu or shutil.which(BOARD.qemu)
    if not QEMU:
        raise vmboard.Unavailable("%s not found (Debian package %s)" % (BOARD.qemu, BOARD.qemu_package))
    for tool, package in (("cpio", "cpio"), ("apt-get", "apt"), ("dpkg-deb", "dpkg")):
        if not shutil.which(tool):
            raise vmboard.Unavailable("%s not found (Debian package %s)" % (tool, package))
    ASSETS = vmboard.assets(Path(args.cache), BOARD)
    root = Path(STAGING.name)
    vmboard.stage_image(args.cmake, Path(args.build), root)
    # BusyBox's rcS runs /etc/init.d/S??* in order: an image whose script has
    # its sysv-rc name links it in under an rcS name.
    name = args.init_script
    if not (name[:1] == "S" and name[1:3].isdigit()):
        os.symlink(name, root / "etc/init.d" / ("S05" + name))
        name = "S05" + name
    INIT_SCRIPT = "/etc/init.d/" + name
    main_app = Path(args.main_app)
    programs = [root / "usr/bin/do_before_app", main_app]
    system = vmboard.system_files(root, programs, args.readelf, BOARD, Path(args.sysroot))
    IMAGE = vmboard.Image(root, main_app, system)
    print(
        "system: kernel %s (%s), RTC driver %s %s, GPIO %s"
        % (
            ASSETS.kernel.version,
            ASSETS.kernel.package,
            BOARD.rtc[1],
            "module" if ASSETS.kernel.config.get(BOARD.rtc[0]) == "m" else "built in",
            "sysfs" if ASSETS.kernel.gpio_sysfs else "none: probe lines are expected to fail",
        ),
        flush=True,
    )


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--board", choices=sorted(vmboard.BOARDS), default="virt", help="the emulated board")
    parser.add_argument("--build", help="the device build tree, staged as an image is")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--init-script", default="do_before_app", help="the init script's name the build gives it")
    parser.add_argument("--main-app", help="the device build of the stand-in application")
    parser.add_argument("--sysroot", default="/", help="the target's libraries: in lib/TRIPLET, usr/lib/TRIPLET")
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("--cache", help="folder for the downloaded packages")
    parser.add_argument("--qemu", default="", help="qemu-system-* to use (default: the board's, from PATH)")
    parser.add_argument("--time-bits", type=int, choices=(32, 64), default=32, help="the program's time_t")
    parser.add_argument("--list", action="store_true", help="print the names of the board's scenarios and end")
    args = driver.options(parser)
    global BOARD
    BOARD = vmboard.BOARDS[args.board]
    if args.list:
        for name in scenarios(BOARD):
            print(name[len("test_"):])
        return 0
    if not args.build or not args.main_app or not args.cache:
        parser.error("--build, --main-app and --cache are needed")
    try:
        _prerequisites(args)
    except vmboard.Unavailable as e:
        return driver.prerequisite_missing(str(e))
    return driver.run_tests(exit=False)


if __name__ == "__main__":
    sys.exit(main())
