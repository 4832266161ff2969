# SPDX-License-Identifier: MIT
"""The simulated board, preloaded into the program, loads nothing beyond the
C library (and a sanitized build's runtime), and its dynamic table offers
the program nothing of the C++ runtime linked into it: the program measured
on the board binds to its own copy and pays for no other."""

import argparse
import re
import subprocess
import unittest

import driver

ARGS = None

# The C library, its dynamic loader, and a sanitizer's runtime with what it
# needs.
C_LIBRARY = re.compile(r"^(libc\.so|libdl\.so|ld-linux[-\w.]*\.so|ld\.so)[.\d]*$")
SANITIZER = re.compile(r"^(lib(asan|ubsan|tsan)\.so|libm\.so|libpthread\.so)[.\d]*$")
# What the C++ runtime and its unwinder define.
CXX_RUNTIME = re.compile(r"^(_Z|__cxa_|__gxx_|_Unwind_|__gcc_personality)")


def readelf(*options):
    return subprocess.run([ARGS.readelf, "-W"] + list(options) + [ARGS.lib], capture_output=True,
                          text=True, check=True).stdout


class BoardLoads(unittest.TestCase):
    def test_it_needs_only_the_c_library(self):
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", readelf("-d"))
        self.assertTrue(needed)
        wanted = [n for n in needed if not (C_LIBRARY.match(n) or (ARGS.sanitized and SANITIZER.match(n)))]
        self.assertEqual(wanted, [], "beyond the C library")

    def test_it_offers_nothing_of_the_cxx_runtime(self):
        defined = []
        for line in readelf("--dyn-syms").splitlines():
            fields = line.split()
            # Num: Value Size Type Bind Vis Ndx Name
            if len(fields) >= 8 and fields[4] in ("GLOBAL", "WEAK") and fields[6] != "UND":
                defined.append(fields[7].split("@")[0])
        self.assertIn("open", defined)
        self.assertEqual([n for n in defined if CXX_RUNTIME.match(n)], [])


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--lib", required=True, help="libsimboard.so")
    parser.add_argument("--readelf", required=True)
    parser.add_argument("--sanitized", action="store_true")
    ARGS = driver.options(parser)
    driver.run_tests()
