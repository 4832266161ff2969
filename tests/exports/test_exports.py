# SPDX-License-Identifier: MIT
"""The executable exports exactly the four routines the base library calls,
keeps everything else of its own hidden, and each of the four works when
bound by name inside the running program."""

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

    def test_nothing_else_of_ours_is_left_visible(self):
        # A library compiled without hidden visibility shows here on every
        # target: a MIPS linker would put its symbols that the code reaches
        # through the GOT into the dynamic table; others only keep them out of
        # it. Names with a leading underscore but not mangled are the C
        # library's and the linker's.
        out = subprocess.run(
            [ARGS.readelf, "-W", "--syms", ARGS.exe], capture_output=True, text=True, check=True
        ).stdout
        tables = re.split(r"^Symbol table '([^']*)'.*$", out, flags=re.M)
        symtab = dict(zip(tables[1::2], tables[2::2])).get(".symtab")
        self.assertIsNotNone(symtab, "the executable has no symbol table to read")
        visible = set()
        for line in symtab.splitlines():
            f = line.split()
            if len(f) < 8 or not f[0].endswith(":") or f[6] == "UND":
                continue
            bind, vis, name = f[4], f[5], f[7]
            if bind != "GLOBAL" or vis != "DEFAULT" or NOT_OURS.match(name):
                continue
            if name.startswith("_") and not name.startswith("_Z"):
                continue
            visible.add(name)
        self.assertEqual(sorted(visible), EXPECTED)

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
    for opt in ("--exe", "--lib", "--probe", "--nm", "--readelf"):
        parser.add_argument(opt, required=True)
    parser.add_argument("--emulator", default="")
    ARGS = driver.options(parser)
    driver.run_tests()


if __name__ == "__main__":
    main()
