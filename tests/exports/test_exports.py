# SPDX-License-Identifier: MIT
"""The executable exports exactly the four routines the base library calls,
and each of them works when bound by name inside the running program."""

import argparse
import re
import subprocess
import unittest

import driver
from simboard import Board, Runner

ARGS = None

EXPECTED = ["Md5_encode_string", "_Z10tw_gen_crcmPKcm", "get_tick_count", "tw_tz_set"]

# Not the program's own: an unoptimised build keeps copies of inline functions
# from TinyXML's header that the library binds back to, a sanitizer build
# exports its runtime's switches, and on MIPS the start-up file's
# _IO_stdin_used and the linker's __RLD_MAP for the debugger are dynamic.
NOT_OURS = re.compile(r"^(_ZN\d+TiXml|__(asan|ubsan|tsan|lsan)_|_IO_stdin_used$|__RLD_MAP$)")


class Exports(unittest.TestCase):
    def test_exactly_the_four_routines_are_exported(self):
        out = subprocess.run(
            [ARGS.nm, "-D", "--defined-only", ARGS.exe], capture_output=True, text=True, check=True
        ).stdout
        names = sorted(line.split()[-1] for line in out.splitlines() if line.strip())
        self.assertEqual([n for n in names if not NOT_OURS.match(n)], EXPECTED)

    def test_routines_bound_by_name_in_the_running_program(self):
        runner = Runner(ARGS.exe, ARGS.lib, ARGS.emulator)
        run = runner.run(Board(preload=[ARGS.probe], env={"DBA_EXPORT_PROBE": "1"}))
        self.assertEqual(run.status, 0, run.stderr.decode())
        self.assertNotIn(b"FAILED", run.stderr)
        self.assertEqual(run.stderr.count(b"export probe: ok:"), 8, run.stderr.decode())
        # tw_tz_set logs through the program's own sink, and the start-up
        # sequence never ran: no profile was read, no clock was touched.
        self.assertEqual(run.log, b"time zone:GMT+8:00:00\n")
        self.assertEqual(run.events, [])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for opt in ("--exe", "--lib", "--probe", "--nm"):
        parser.add_argument(opt, required=True)
    parser.add_argument("--emulator", default="")
    ARGS = driver.options(parser)
    driver.run_tests()


if __name__ == "__main__":
    main()
