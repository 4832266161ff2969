#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs do_before_app on the simulated board with the worst profiles the
bounds accept (tests/faults/worst_profiles.py) under the stack that
docs/building.md says a device must allow, and checks that each loads and sets the
clock from the RTC as the full example does. A run with a far smaller stack
must crash, so that the limit is known to be in force.

Host builds only: qemu-user gives a program at least 128 KiB of stack
whatever it is asked for, so the device's figure comes from the painted
stack of bench/memory/load_footprint under the emulator.
"""

import argparse
import os
import tempfile
import unittest
from pathlib import Path

import driver
import worst_profiles
from simboard import Board, Runner

HERE = Path(__file__).resolve().parent

EXAMPLE = HERE.parents[1] / "examples" / "dvr.xml"
RTC_SECONDS = 1700000000
GPIO = {line: {"direction": b"in\n", "value": b"0\n"} for line in (4, 5)}
# A stack in which not even the full example loads.
TOO_SMALL_KIB = 8

ARGS = None


def runner(stack_kib, tmp):
    # The limit set by a shell that then becomes the program, so that the
    # program starts under it.
    wrapper = Path(tmp) / "limited"
    wrapper.write_text(f'#!/bin/sh\nulimit -s {stack_kib}\nexec "{os.path.abspath(ARGS.exe)}" "$@"\n')
    wrapper.chmod(0o755)
    return Runner(str(wrapper), ARGS.lib, timeout=60)


def run(profile, stack_kib):
    with tempfile.TemporaryDirectory(prefix="worst-stack.") as tmp:
        return runner(stack_kib, tmp).run(Board(profile=profile, rtc=RTC_SECONDS, clock=1600000000, gpio=GPIO))


class WorstProfileStack(unittest.TestCase):
    def test_worst_profiles_load_within_the_stated_stack(self):
        for name in ("most_memory", "deepest", "most_attributes", "most_nodes", "long_values"):
            with self.subTest(name):
                done = run(worst_profiles.build(name), ARGS.stack_kib)
                self.assertEqual(done.status, 0, done.stderr.decode("utf-8", "replace")[:400])
                self.assertEqual(done.stderr, b"")
                self.assertIn(f"settimeofday ok {RTC_SECONDS}.000000", done.events)

    def test_a_far_smaller_stack_is_in_force(self):
        done = run(EXAMPLE.read_bytes(), TOO_SMALL_KIB)
        self.assertNotEqual(done.status, 0)


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--lib", required=True)
    parser.add_argument("--stack-kib", type=int, required=True, help="the stack a device must allow, in KiB")
    ARGS = driver.options(parser)
    driver.run_tests()


if __name__ == "__main__":
    main()
