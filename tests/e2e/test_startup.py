# SPDX-License-Identifier: MIT
"""End-to-end start-up scenarios: the real executable on the simulated board.

Each scenario compares the exact bytes of the log, the exit status, the clock
and RTC events in order, and the final system clock and RTC."""

import argparse
import time
import unittest

import driver
from simboard import FIFO, MIN_TIME, Board, Runner, add_runner_arguments, file_line

RUNNER = None  # set from the command line
TIME_BITS = 0  # the program's time_t, from the command line

LATER = 1735732800  # 2025-01-01 12:00:00 UTC
EARLY = 1514764800  # 2018-01-01 00:00:00 UTC
PAST_2038 = 2208988800  # 2040-01-01 00:00:00 UTC, beyond a 32-bit time_t
BEFORE = 1700000000  # the simulated system clock before every run

# The hardware-variant probe on a board whose GPIO lines are not exported.
NO_GPIO = (
    b"open gpio4 direction failed!\n"
    b"open gpio5 direction failed!\n"
    b"open gpio4 value failed!\n"
)
NO_GPIO_EVENTS = [
    "gpio_open ENOENT /sys/class/gpio/gpio4/direction",
    "gpio_open ENOENT /sys/class/gpio/gpio5/direction",
    "gpio_open ENOENT /sys/class/gpio/gpio4/value",
]
RTC_LOG = "func:misc_rtc_read line:577 t=%d.\n"
READ_FAILED = "Could not read time from RTC"
TRY_FAILED = "misc_rtc_read failed. ret(%d)\n"
NO_RTC = "Product does not support rtc.\n"
# 2019-07-03 00:00:00 UTC was a Wednesday, day 183 of the year.
SET_MIN = "rtc_set ok sec=0 min=0 hour=0 mday=3 mon=6 year=119 wday=3 yday=183 isdst=0"
# Seconds within which a run that could hang must end: a run takes well under
# one, under an emulator too, and the init script's bound is longer.
HANG_BOUND = 10
CLOCK_EVENTS = ("rtc_open", "rtc_read", "rtc_set", "rtc_close", "settimeofday", "clock_settime", "usleep")


def profile(**attrs) -> str:
    text = " ".join('%s="%s"' % kv for kv in attrs.items())
    return '<?xml version="1.0" encoding="UTF-8"?>\n<dvr %s/>\n' % text


def rtc_read_event(t: int) -> str:
    return "rtc_read ok " + time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(t))


def settime(t: int, outcome: str = "ok") -> str:
    return "settimeofday %s %d.000000" % (outcome, t)


def clock_events(run):
    # Descriptor numbers are the platform's business.
    return [e.split(" fd=")[0] for e in run.events_of(*CLOCK_EVENTS)]


class StartUp(unittest.TestCase):
    def check(self, board, log, status, events, clock, rtc):
        run = RUNNER.run(board)
        self.assertEqual(run.log, log.encode() if isinstance(log, str) else log)
        self.assertEqual(run.status, status, run.stderr)
        self.assertEqual(clock_events(run), events)
        self.assertEqual(run.clock, clock)
        self.assertEqual(run.rtc, rtc)
        return run

    def test_profile_cannot_be_loaded(self):
        failed = file_line("sc_load_config failed\n")
        for name, text in [
            ("no file", None),
            ("empty file", ""),
            ("not well-formed", "<dvr support_rtc='1'"),
            ("no top-level dvr", "<root><dvr support_rtc='1'/></root>"),
            ("repeated attribute", "<dvr support_rtc='1' support_rtc='0'/>"),
        ]:
            with self.subTest(name):
                run = self.check(Board(profile=text, rtc=LATER), failed, 255, [], BEFORE, LATER)
                # Nothing of the board was touched, the GPIO lines included.
                self.assertEqual(run.events, [])

    def test_no_rtc_in_profile_sets_the_minimum_even_over_a_later_clock(self):
        board = Board(profile=profile(support_rtc="0"), rtc=LATER, clock=LATER)
        run = self.check(board, NO_GPIO, 0, [settime(MIN_TIME)], MIN_TIME, LATER)
        self.assertEqual(run.events, NO_GPIO_EVENTS + [settime(MIN_TIME)])

    def test_no_rtc_in_profile_and_the_minimum_cannot_be_set(self):
        board = Board(profile=profile(support_rtc="0"), rtc=LATER, clock=LATER, clock_fail=True)
        log = NO_GPIO + file_line("settimeofday() failed,sec:%d\n" % MIN_TIME).encode()
        run = self.check(board, log, 0, [settime(MIN_TIME, "EPERM")], LATER, LATER)
        self.assertEqual(run.events, NO_GPIO_EVENTS + [settime(MIN_TIME, "EPERM")])

    def test_rtc_device_missing_leaves_the_clock(self):
        log = NO_GPIO + b"misc_rtc_open failed!\n" + file_line("misc_rtc_open() failed.\n").encode()
        self.check(Board(profile=profile(support_rtc="1")), log, 0, ["rtc_open ENOENT"], BEFORE, None)

    def test_rtc_at_or_after_the_minimum_is_copied(self):
        for t in (MIN_TIME, LATER):
            with self.subTest(t=t):
                log = NO_GPIO + (RTC_LOG % t + RTC_LOG % t).encode()
                events = ["rtc_open ok", rtc_read_event(t), settime(t), rtc_read_event(t), "rtc_close"]
                self.check(Board(profile=profile(support_rtc="1"), rtc=t), log, 0, events, t, t)

    def test_rtc_before_the_minimum_sets_both_clocks(self):
        for t in (MIN_TIME - 1, EARLY):
            with self.subTest(t=t):
                log = NO_GPIO + (RTC_LOG % t + RTC_LOG % t + file_line("adjust time..\n")).encode()
                events = [
                    "rtc_open ok",
                    rtc_read_event(t),
                    settime(t),
                    rtc_read_event(t),
                    settime(MIN_TIME),
                    SET_MIN,
                    "rtc_close",
                ]
                self.check(Board(profile=profile(support_rtc="1"), rtc=t), log, 0, events, MIN_TIME, MIN_TIME)

    def test_every_rtc_read_failing(self):
        board = Board(profile=profile(support_rtc="1"), rtc=LATER, rtc_read_fail="all")
        log = (
            NO_GPIO.decode()
            + (READ_FAILED + TRY_FAILED % 0) * 5
            + file_line("misc_rtc_to_sysclock() failed.\n")
            + READ_FAILED
            + file_line("adjust time..\n")
        )
        events = (
            ["rtc_open ok"]
            + ["rtc_read EIO", "usleep 10000"] * 5
            + ["rtc_read EIO", settime(MIN_TIME), SET_MIN, "rtc_close"]
        )
        self.check(board, log, 0, events, MIN_TIME, MIN_TIME)

    def test_rtc_past_2038(self):
        board = Board(profile=profile(support_rtc="1"), rtc=PAST_2038)
        if TIME_BITS == 32:
            # The driver hands out the fields; the program's 32-bit mktime
            # cannot convert them, every read gives -1, and both clocks are
            # set back to the minimum, as on the device.
            log = (
                NO_GPIO.decode()
                + (RTC_LOG % -1 + TRY_FAILED % -1) * 5
                + file_line("misc_rtc_to_sysclock() failed.\n")
                + RTC_LOG % -1
                + file_line("adjust time..\n")
            )
            events = (
                ["rtc_open ok"]
                + [rtc_read_event(PAST_2038), "usleep 10000"] * 5
                + [rtc_read_event(PAST_2038), settime(MIN_TIME), SET_MIN, "rtc_close"]
            )
            self.check(board, log, 0, events, MIN_TIME, MIN_TIME)
        else:
            # A 64-bit time_t carries the RTC into the system clock.
            log = NO_GPIO + (RTC_LOG % PAST_2038 * 2).encode()
            events = [
                "rtc_open ok",
                rtc_read_event(PAST_2038),
                settime(PAST_2038),
                rtc_read_event(PAST_2038),
                "rtc_close",
            ]
            self.check(board, log, 0, events, PAST_2038, PAST_2038)

    def test_local_zone_does_not_shift_the_rtc(self):
        # The RTC keeps UTC whatever zone the environment names, daylight
        # saving included (July in a northern zone).
        t = 1751371200  # 2025-07-01 12:00:00 UTC
        for tz in ("JST-9", "EST5EDT,M3.2.0,M11.1.0", "GMT-5:30:00"):
            with self.subTest(tz=tz):
                board = Board(profile=profile(support_rtc="1"), rtc=t, tz=tz)
                log = NO_GPIO + (RTC_LOG % t + RTC_LOG % t).encode()
                events = ["rtc_open ok", rtc_read_event(t), settime(t), rtc_read_event(t), "rtc_close"]
                self.check(board, log, 0, events, t, t)

    def test_profile_claims_an_rtc_the_board_lacks(self):
        board = Board(profile=profile(support_rtc="1", board_type="BOARD_K40"), rtc=LATER)
        log = NO_GPIO.decode() + NO_RTC + NO_RTC + file_line("adjust time..\n") + NO_RTC
        events = ["rtc_open ok", settime(MIN_TIME), "rtc_close"]
        self.check(board, log, 0, events, MIN_TIME, LATER)

    def test_board_messages_repeat_on_every_question(self):
        # An unpaired sensor logs its row's message each time the board is
        # asked: the copy, its one try, and the second read.
        board = Board(profile=profile(support_rtc="1", board_type="BOARD_K17", ipc_sensor="3"), rtc=LATER)
        b = "board:BOARD_K17 not surpport sensor:3.\n"
        log = NO_GPIO.decode() + b + b + RTC_LOG % LATER + b + RTC_LOG % LATER
        events = ["rtc_open ok", rtc_read_event(LATER), settime(LATER), rtc_read_event(LATER), "rtc_close"]
        self.check(board, log, 0, events, LATER, LATER)

    def test_rtc_sequences(self):
        # Sequences of read, clock and RTC outcomes: the last read that
        # succeeds decides, a failed one is no reading, and every failure to
        # set a clock is logged.
        copy_failed = file_line("misc_rtc_to_sysclock() failed.\n")
        copy_set_failed = "misc_rtc_to_sysclock settimeofday() failed,sec:%d\n"
        adjust = file_line("adjust time..\n")
        min_set_failed = file_line("settimeofday() failed,sec:%d\n" % MIN_TIME)
        five_failed = ["rtc_read EIO", "usleep 10000"] * 5
        five_logged = (READ_FAILED + TRY_FAILED % 0) * 5 + copy_failed
        later = dict(rtc=LATER)
        early = dict(rtc=EARLY)
        cases = [
            # name, board settings, log after the probe, clock events between
            # the open and the close, system clock and RTC afterwards
            ("the first read fails, the second is good", dict(later, rtc_read_fail="1"),
             READ_FAILED + TRY_FAILED % 0 + RTC_LOG % LATER + RTC_LOG % LATER,
             ["rtc_read EIO", "usleep 10000", rtc_read_event(LATER), settime(LATER), rtc_read_event(LATER)],
             LATER, LATER),
            ("busy at power-on: five copy reads fail, the last read is good", dict(later, rtc_reads=["EIO"] * 5),
             five_logged + RTC_LOG % LATER,
             five_failed + [rtc_read_event(LATER), settime(LATER)], LATER, LATER),
            ("interrupted five times, then good", dict(later, rtc_reads=["EINTR"] * 5),
             five_logged + RTC_LOG % LATER,
             [e.replace("EIO", "EINTR") for e in five_failed] + [rtc_read_event(LATER), settime(LATER)],
             LATER, LATER),
            ("the copy reads an earlier time, the last read a good one", dict(later, rtc_reads=[str(EARLY)]),
             RTC_LOG % EARLY + RTC_LOG % LATER,
             [rtc_read_event(EARLY), settime(EARLY), rtc_read_event(LATER), settime(LATER)], LATER, LATER),
            ("a good copy, then the last read fails", dict(later, rtc_reads=[str(LATER), "EIO"]),
             RTC_LOG % LATER + READ_FAILED,
             [rtc_read_event(LATER), settime(LATER), "rtc_read EIO"], LATER, LATER),
            ("a good copy at the minimum, then the last read is interrupted",
             dict(later, rtc_reads=[str(MIN_TIME), "EINTR"]), RTC_LOG % MIN_TIME + READ_FAILED,
             [rtc_read_event(MIN_TIME), settime(MIN_TIME), "rtc_read EINTR"], MIN_TIME, LATER),
            ("settimeofday fails in the copy", dict(later, clock_fail=True),
             RTC_LOG % LATER + copy_set_failed % LATER + copy_failed + RTC_LOG % LATER,
             [rtc_read_event(LATER), settime(LATER, "EPERM"), rtc_read_event(LATER)], BEFORE, LATER),
            ("the last read's copy fails too, and says so", dict(later, rtc_reads=["EIO"] * 5, clock_fail=True),
             five_logged + RTC_LOG % LATER + copy_set_failed % LATER,
             five_failed + [rtc_read_event(LATER), settime(LATER, "EPERM")], BEFORE, LATER),
            ("the RTC write fails and the RTC keeps its time", dict(early, rtc_set_fail=True),
             RTC_LOG % EARLY * 2 + adjust + "Could not set the RTC time",
             [rtc_read_event(EARLY), settime(EARLY), rtc_read_event(EARLY), settime(MIN_TIME),
              SET_MIN.replace(" ok ", " EIO ")], MIN_TIME, EARLY),
            ("an early RTC, and only the minimum's setting fails", dict(early, clock_sets=["ok", "EPERM"]),
             RTC_LOG % EARLY * 2 + adjust + min_set_failed,
             [rtc_read_event(EARLY), settime(EARLY), rtc_read_event(EARLY), settime(MIN_TIME, "EPERM"), SET_MIN],
             EARLY, MIN_TIME),
            ("an early RTC, and every setting of the clock fails", dict(early, clock_fail=True),
             RTC_LOG % EARLY + copy_set_failed % EARLY + copy_failed + RTC_LOG % EARLY + adjust + min_set_failed,
             [rtc_read_event(EARLY), settime(EARLY, "EPERM"), rtc_read_event(EARLY), settime(MIN_TIME, "EPERM"),
              SET_MIN], BEFORE, MIN_TIME),
            ("every read fails, and so does setting the minimum", dict(later, rtc_read_fail="all", clock_fail=True),
             five_logged + READ_FAILED + adjust + min_set_failed,
             five_failed + ["rtc_read EIO", settime(MIN_TIME, "EPERM"), SET_MIN], BEFORE, MIN_TIME),
        ]
        for name, settings, log, events, clock, rtc in cases:
            with self.subTest(name):
                board = Board(profile=profile(support_rtc="1"), **settings)
                self.check(board, NO_GPIO.decode() + log, 0, ["rtc_open ok"] + events + ["rtc_close"], clock, rtc)

    def test_times_wider_than_32_bits_are_logged_whole(self):
        # An RTC reset to 1900 reads as a time before 1901; a 32-bit time_t
        # cannot hold it and the conversion fails.
        t = -2208988800 if TIME_BITS == 64 else -1
        board = Board(profile=profile(support_rtc="1"), rtc=-2208988800)
        log = (
            NO_GPIO.decode()
            + (RTC_LOG % t + TRY_FAILED % t) * 5
            + file_line("misc_rtc_to_sysclock() failed.\n")
            + RTC_LOG % t
            + file_line("adjust time..\n")
        )
        run = RUNNER.run(board)
        self.assertEqual(run.log, log.encode())
        self.assertEqual((run.status, run.clock, run.rtc), (0, MIN_TIME, MIN_TIME))
        if TIME_BITS == 64:
            board = Board(profile=profile(support_rtc="1"), rtc=PAST_2038, clock_fail=True)
            log = (
                NO_GPIO.decode()
                + RTC_LOG % PAST_2038
                + "misc_rtc_to_sysclock settimeofday() failed,sec:%d\n" % PAST_2038
                + file_line("misc_rtc_to_sysclock() failed.\n")
                + RTC_LOG % PAST_2038
            )
            events = [
                "rtc_open ok",
                rtc_read_event(PAST_2038),
                settime(PAST_2038, "EPERM"),
                rtc_read_event(PAST_2038),
                "rtc_close",
            ]
            self.check(board, log, 0, events, BEFORE, PAST_2038)


class BrokenLog(unittest.TestCase):
    """Whatever becomes of the log, the clock work runs to its end."""

    def test_failing_sinks_leave_the_clock_work_alone(self):
        # The probe logs during the load already, before any clock work.
        for sink in ("closed-pipe", "full", "closed"):
            with self.subTest(sink):
                board = Board(profile=profile(support_rtc="1"), rtc=EARLY, stdout=sink)
                run = RUNNER.run(board)
                self.assertEqual(run.status, 0, run.stderr)
                self.assertEqual(run.log, b"")
                self.assertEqual(
                    clock_events(run),
                    ["rtc_open ok", rtc_read_event(EARLY), settime(EARLY), rtc_read_event(EARLY),
                     settime(MIN_TIME), SET_MIN, "rtc_close"],
                )
                self.assertEqual((run.clock, run.rtc), (MIN_TIME, MIN_TIME))

    def test_each_message_is_out_before_the_next_call(self):
        # The board kills the program right after a call, as a power cut
        # would: every message logged before it is on standard output all the
        # same, one without a line end too.
        adjust = file_line("adjust time..\n")
        early = dict(rtc=EARLY)
        cases = [
            # name, board settings, log after the probe (None: the probe's
            # first line only), the event the run ends on
            ("during the probe", dict(rtc=LATER, kill_at="gpio_open 2"), None,
             "gpio_open ENOENT /sys/class/gpio/gpio5/direction"),
            ("at the first read", dict(rtc=LATER, rtc_reads=["KILL"]), "", "rtc_read KILL"),
            ("at the sleep after a failed read", dict(rtc=LATER, rtc_reads=["EIO"], kill_at="usleep"),
             READ_FAILED + TRY_FAILED % 0, "usleep 10000"),
            ("after a good copy", dict(rtc=LATER, rtc_reads=[str(LATER), "KILL"]), RTC_LOG % LATER,
             "rtc_read KILL"),
            ("after the copy failed", dict(rtc=LATER, rtc_reads=["EIO"] * 5 + ["KILL"]),
             (READ_FAILED + TRY_FAILED % 0) * 5 + file_line("misc_rtc_to_sysclock() failed.\n"),
             "rtc_read KILL"),
            ("at the close, after a failed last read", dict(rtc=LATER, rtc_reads=[str(LATER), "EIO"],
                                                           kill_at="rtc_close"),
             RTC_LOG % LATER + READ_FAILED, "rtc_close"),
            ("at setting the minimum", dict(early, kill_at="settimeofday 2"),
             RTC_LOG % EARLY * 2 + adjust, settime(MIN_TIME)),
            ("at the close, after a failed RTC write", dict(early, rtc_set_fail=True, kill_at="rtc_close"),
             RTC_LOG % EARLY * 2 + adjust + "Could not set the RTC time", "rtc_close"),
        ]
        for name, settings, log, last in cases:
            with self.subTest(name):
                run = RUNNER.run(Board(profile=profile(support_rtc="1"), **settings))
                self.assertEqual(run.status, -9, run.stderr)
                want = NO_GPIO.decode().split("\n")[0] + "\n" if log is None else NO_GPIO.decode() + log
                self.assertEqual(run.log, want.encode())
                self.assertEqual(run.events[-1].split(" fd=")[0], last)

class ClosedDescriptors(unittest.TestCase):
    """Started with standard descriptors closed, as an init may start it, the
    program writes nothing into its own files: the profile, the GPIO files and
    the RTC never take the numbers 0, 1 or 2."""

    def test_nothing_is_written_into_the_programs_files(self):
        text = profile(support_rtc="1")
        gpio = {4: {"direction": b"out\n", "value": b"0\n"}, 5: {"direction": b"out\n", "value": b"1\n"}}
        log = (
            "set gpio:4 dir in.\nset gpio:5 dir in.\n"
            + RTC_LOG % EARLY * 2
            + file_line("adjust time..\n")
        ).encode()
        for closed in ((0,), (1,), (2,), (0, 1, 2)):
            with self.subTest(closed=closed):
                run = RUNNER.run(Board(profile=text, rtc=EARLY, gpio=gpio, closed=closed))
                self.assertEqual(run.status, 0, run.stderr)
                # The log is lost with its descriptor, and only then.
                self.assertEqual((run.log, run.stderr), (b"" if 1 in closed else log, b""))
                self.assertEqual(
                    clock_events(run),
                    ["rtc_open ok", rtc_read_event(EARLY), settime(EARLY), rtc_read_event(EARLY),
                     settime(MIN_TIME), SET_MIN, "rtc_close"],
                )
                self.assertEqual((run.clock, run.rtc), (MIN_TIME, MIN_TIME))
                self.assertEqual((run.profile, run.rtc_written), (text.encode(), b""))
                self.assertEqual(
                    run.gpio, {4: {"direction": b"in\n", "value": b"0\n"}, 5: {"direction": b"in\n", "value": b"1\n"}}
                )
                self.assertEqual(
                    run.events_of("gpio_write", "gpio_stray", "rtc_write"),
                    ['gpio_write ok /sys/class/gpio/gpio%d/direction "in\\0"' % line for line in (4, 5)],
                )


class Probe(unittest.TestCase):
    """The hardware-variant probe over GPIO lines 4 and 5, seen from outside."""

    def probe(self, gpio4, gpio5):
        gpio = {}
        for line, files in ((4, gpio4), (5, gpio5)):
            if files is not None:
                gpio[line] = files
        board = Board(profile=profile(support_rtc="0"), gpio=gpio, timeout=HANG_BOUND)
        run = RUNNER.run(board)
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(clock_events(run), [settime(MIN_TIME)])
        return run

    def test_direction_and_value_cases(self):
        cases = [
            # name, gpio4 files, gpio5 files, log, direction files afterwards
            ("both inputs", {"direction": b"in\n", "value": b"0\n"}, {"direction": b"in\n", "value": b"1\n"},
             b"", (b"in\n", b"in\n")),
            ("outputs are made inputs", {"direction": b"out\n", "value": b"1\n"},
             {"direction": b"out\n", "value": b"0\n"},
             b"set gpio:4 dir in.\nset gpio:5 dir in.\n", (b"in\n", b"in\n")),
            ("line 5 missing", {"direction": b"in\n", "value": b"1\n"}, None,
             b"open gpio5 direction failed!\nopen gpio5 value failed!\n", (b"in\n", None)),
            ("empty value", {"direction": b"in\n", "value": b""}, {"direction": b"in\n", "value": b"1\n"},
             b"read gpio4 value failed!\n", (b"in\n", b"in\n")),
            # A FIFO in a file's place gives nothing to read, at once.
            ("a FIFO for a direction", {"direction": FIFO, "value": b"1\n"},
             {"direction": b"in\n", "value": b"1\n"}, b"read gpio:4 dir failed.\n", (FIFO, b"in\n")),
            ("a FIFO for a value", {"direction": b"in\n", "value": FIFO},
             {"direction": b"in\n", "value": b"1\n"}, b"read gpio4 value failed!\n", (b"in\n", b"in\n")),
            ("FIFOs for every file", {"direction": FIFO, "value": FIFO}, {"direction": FIFO, "value": FIFO},
             b"read gpio:4 dir failed.\nread gpio:5 dir failed.\nread gpio4 value failed!\n", (FIFO, FIFO)),
        ]
        for name, g4, g5, log, dirs in cases:
            with self.subTest(name):
                run = self.probe(g4, g5)
                self.assertEqual(run.log, log)
                for line, want in zip((4, 5), dirs):
                    if want is not None:
                        self.assertEqual(run.gpio[line]["direction"], want)

    def test_only_a_line_not_already_input_is_written(self):
        run = self.probe({"direction": b"out\n", "value": b"0\n"}, {"direction": b"in\n", "value": b"0\n"})
        self.assertEqual(
            run.events_of("gpio_write"), ['gpio_write ok /sys/class/gpio/gpio4/direction "in\\0"']
        )


def main():
    global RUNNER, TIME_BITS
    parser = argparse.ArgumentParser()
    add_runner_arguments(parser)
    parser.add_argument("--time-bits", type=int, choices=(32, 64), required=True, help="the program's time_t")
    args = driver.options(parser)
    RUNNER = Runner.from_arguments(args)
    TIME_BITS = args.time_bits
    driver.run_tests()


if __name__ == "__main__":
    main()
