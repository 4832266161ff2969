# SPDX-License-Identifier: MIT
"""sc_dump's claims about the boot held against the real program on the
simulated board. For each pair of profiles that `sc_dump --diff` compares,
the program runs on a board with an RTC with each of them: the clock each
side is said to get must be the clock the program leaves (and its exit
status), and a comparison that finds no difference at boot must come with two
runs that end alike."""

import argparse
import json
import os
import shlex
import unittest

import driver
from sc_dump_helpers import RTC, boot_on, outcome, run_on_files
from simboard import MIN_TIME, Runner, add_runner_arguments

TOOL = []
EXAMPLES = ""
RUNNER = None


def example(name="dvr.xml"):
    with open(os.path.join(EXAMPLES, name), "rb") as f:
        return f.read()


def edited(old, new, name="dvr.xml"):
    data = example(name)
    assert data.count(old) == 1, old
    return data.replace(old, new)


def sc_dump(files, *args):
    """sc_dump on files given as (name, bytes, or None for no such file)."""
    return run_on_files(TOOL, files, *args)


WIDE = b"B" * 31  # as much of a text as board_name's field keeps


def pairs():
    """(what, old, new, the exit status of --diff, the boot members it names)"""
    cut_old = edited(b'board_name="NVR-8CH-POE"', b'board_name="' + WIDE + b'-old"')
    cut_new = edited(b'board_name="NVR-8CH-POE"', b'board_name="' + WIDE + b'-new"')
    return [
        ("identical", example(), example(), 0, []),
        ("the clock from the RTC, then the minimum", example(), example("ipc-no-rtc.xml"), 1,
         ["clock", "board_code", "board_table_name"]),
        ("a width cut makes both texts one", cut_old, cut_new, 0, []),
        ("the same number written otherwise", example(), edited(b'support_rtc="1"', b'support_rtc=" +1"'), 0, []),
        ("a key added", edited(b'\n    support_rtc="1"', b""), example(), 1, ["clock"]),
        ("an attribute the device ignores added", example(), edited(b'support_rtc="1"', b'support_rtc="1" note="x"'),
         0, []),
        ("a board without an RTC", example(), edited(b'board_type="BOARD_K17"', b'board_type="BOARD_K40"'), 1,
         ["clock", "board_code", "board_table_name", "board_has_rtc"]),
        ("the load fails", example(), example()[:-40], 1, ["clock"]),
        ("both fail", b"<dvr", b"<root/>", 0, []),
    ]


class DiffOnTheBoard(unittest.TestCase):
    def boot(self, data):
        """What the program does with the profile on the board."""
        return boot_on(RUNNER, data)

    def clock_of(self, data):
        """sc_dump's word for what the start-up does with the clock."""
        out = json.loads(sc_dump([("dvr.xml", data)], "--json", "--hw-id", "0").stdout)
        return out["boot"]["clock"] if out["loaded"] else "load_fails"

    def test_each_pair(self):
        for label, old, new, status, boot in pairs():
            with self.subTest(label):
                proc = sc_dump([("old.xml", old), ("new.xml", new)], "--diff", "--json", "--hw-id", "0")
                self.assertEqual(proc.returncode, status, proc.stderr)
                d = json.loads(proc.stdout)
                self.assertEqual(d["same"], status == 0)
                self.assertEqual(sorted(d["boot"]), sorted(boot))
                clocks = [self.clock_of(old), self.clock_of(new)]
                if "clock" in d["boot"]:
                    self.assertEqual([d["boot"]["clock"]["old"], d["boot"]["clock"]["new"]], clocks)
                else:
                    self.assertEqual(clocks[0], clocks[1])
                runs = [self.boot(old), self.boot(new)]
                self.assertEqual(runs, [outcome(c) for c in clocks])

    def test_plain_form_says_the_clock_first(self):
        proc = sc_dump([("dvr.xml", example()), ("ipc-no-rtc.xml", example("ipc-no-rtc.xml"))], "--diff")
        self.assertEqual(proc.returncode, 1, proc.stderr)
        lines = proc.stdout.decode().splitlines()
        self.assertEqual(lines[:2], ["At boot:", "  clock: taken from the RTC \u2192 set to the minimum "
                                     "2019-07-03 00:00:00 UTC at every boot"])
        self.assertEqual(self.boot(example()), (0, RTC, RTC))
        self.assertEqual(self.boot(example("ipc-no-rtc.xml")), (0, MIN_TIME, RTC))

    def test_unreadable(self):
        for files in ([("old.xml", example()), ("new.xml", None)], [("old.xml", None), ("new.xml", example())]):
            with self.subTest(files[0][1] is None):
                proc = sc_dump(files, "--diff", "--hw-id", "0")
                self.assertEqual((proc.returncode, proc.stdout), (2, b""))
                self.assertIn(b"cannot load: No such file or directory", proc.stderr)


def main():
    parser = argparse.ArgumentParser()
    add_runner_arguments(parser)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--tool-emulator", default="", help="command that runs a target sc_dump")
    parser.add_argument("tool")
    args = driver.options(parser)
    global TOOL, EXAMPLES, RUNNER
    TOOL = shlex.split(args.tool_emulator) + [os.path.abspath(args.tool)]
    EXAMPLES = os.path.abspath(args.examples)
    RUNNER = Runner.from_arguments(args)
    driver.run_tests()


if __name__ == "__main__":
    main()
