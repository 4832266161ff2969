# SPDX-License-Identifier: MIT
"""The real executable given arguments on the simulated board: it answers
them and ends, and touches neither the profile, nor the clock, nor the RTC,
on boards where a run without arguments changes both."""

import argparse
import unittest

import driver
from simboard import MIN_TIME, Board, Runner, add_runner_arguments

RUNNER = None  # set from the command line
VERSION = None  # the project's version, from the command line

USAGE = b"Usage: do_before_app [--help | --version]\n"
EARLY = 1514764800  # 2018-01-01 00:00:00 UTC, earlier than the minimum
LATER = 1735732800  # 2025-01-01 12:00:00 UTC


def profile(support_rtc: str) -> str:
    return '<?xml version="1.0" encoding="UTF-8"?>\n<dvr support_rtc="%s"/>\n' % support_rtc


# A run without arguments sets the clock back to the minimum on the first,
# and both the clock and the RTC forward to it on the second.
BOARDS = {
    "no RTC in the profile": lambda: Board(profile=profile("0"), rtc=LATER, clock=LATER),
    "RTC earlier than the minimum": lambda: Board(profile=profile("1"), rtc=EARLY, clock=LATER),
}

REFUSED = [
    ["-h"],
    ["--Help"],
    ["--versions"],
    ["--"],
    [""],
    ["dvr.xml"],
    ["--help", "--version"],
    ["--version", "extra"],
    ["start"],
]


class Arguments(unittest.TestCase):
    def run_with(self, name, args):
        board = BOARDS[name]()
        board.args = args
        run = RUNNER.run(board)
        # Nothing at all happened on the board: no GPIO probe (so no profile
        # load), no RTC, no clock.
        self.assertEqual(run.events, [])
        self.assertEqual((run.clock, run.rtc), (board.clock, board.rtc))
        return run

    def test_the_boards_change_the_clocks_without_arguments(self):
        for name, make in BOARDS.items():
            with self.subTest(name):
                run = RUNNER.run(make())
                self.assertEqual(run.status, 0)
                self.assertEqual(run.clock, MIN_TIME)
        self.assertEqual(RUNNER.run(BOARDS["RTC earlier than the minimum"]()).rtc, MIN_TIME)

    def test_help_and_version_are_answered(self):
        for name in BOARDS:
            with self.subTest(name):
                run = self.run_with(name, ["--help"])
                self.assertEqual((run.status, run.stderr), (0, b""))
                self.assertTrue(run.log.startswith(USAGE), run.log)
                self.assertIn(b"do_before_app(8)", run.log)
                run = self.run_with(name, ["--version"])
                self.assertEqual((run.status, run.log, run.stderr), (0, b"do_before_app %s\n" % VERSION.encode(), b""))

    def test_anything_else_is_refused_with_the_usage(self):
        for name in BOARDS:
            for args in REFUSED:
                with self.subTest(name, args=args):
                    run = self.run_with(name, args)
                    self.assertEqual((run.status, run.log), (2, b""))
                    self.assertTrue(run.stderr.startswith(b"do_before_app: "), run.stderr)
                    self.assertTrue(run.stderr.endswith(USAGE), run.stderr)


def main():
    global RUNNER, VERSION
    parser = argparse.ArgumentParser()
    add_runner_arguments(parser)
    parser.add_argument("--version", required=True, help="the project's version")
    args = driver.options(parser)
    RUNNER = Runner.from_arguments(args)
    VERSION = args.version
    driver.run_tests()


if __name__ == "__main__":
    main()
