# SPDX-License-Identifier: MIT
"""The start and end of every Python test driver. CTest gives a driver the
build's paths as options of its own; the rest of the command line is
unittest's (a test's name, -k PATTERN, -f), so that one test of a driver runs
by adding its name to the command line CTest shows (ctest -N -V -R NAME).

    ARGS = driver.options(parser)   # the driver's own options
    driver.run_tests()              # the script's tests; exits with their status
"""

import argparse
import os
import sys
import unittest
from typing import List

# CTest's SKIP_RETURN_CODE for a driver that cannot run here.
SKIP = 77

_REST: List[str] = []


def options(parser: argparse.ArgumentParser) -> argparse.Namespace:
    """The driver's own options; the rest of the command line is kept for
    run_tests."""
    global _REST
    args, _REST = parser.parse_known_args()
    return args


def test_arguments() -> List[str]:
    """What the command line gave unittest (empty: every test)."""
    return list(_REST)


def run_tests(exit: bool = True) -> int:
    """Runs the tests of the script that was started, each named in the log.
    With exit, ends the process with their status; else returns it (0 or 1)
    for a driver that has more to check after them."""
    prog = unittest.main(module="__main__", argv=[sys.argv[0]] + _REST, verbosity=2, exit=exit)
    return 0 if prog.result.wasSuccessful() else 1


def prerequisite_missing(why: str) -> int:
    """The status of a driver whose prerequisite this machine lacks: a skip,
    but under the test command (DBA_REQUIRE_PREREQUISITES=1), which installs
    every prerequisite first, a failure."""
    if os.environ.get("DBA_REQUIRE_PREREQUISITES") == "1":
        print("FAILED: %s (DBA_REQUIRE_PREREQUISITES=1)" % why, flush=True)
        return 1
    print("SKIPPED: %s" % why, flush=True)
    return SKIP
