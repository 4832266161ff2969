# SPDX-License-Identifier: MIT
"""Every object of the product is compiled in the C++ standard that the
build's cache setting names: a plain set() of the standard somewhere in the
tree would override -DCMAKE_CXX_STANDARD=14 without a word. Read from what
GCC records in each object's debug information (its producer: "GNU C++14
12.2.0 ... -std=c++14 ..."), so run only for GCC builds with debug
information; an object without that record fails, as it cannot be checked."""

import argparse
import re
import subprocess
import unittest

import driver

ARGS = None

PRODUCER = re.compile(r"DW_AT_producer\b.*?(GNU C\+\+(\d+) .*)$", re.M)


def producer(path):
    out = subprocess.run(
        [ARGS.readelf, "--debug-dump=info", "--dwarf-depth=1", path],
        capture_output=True, text=True, check=True,
    ).stdout
    return PRODUCER.search(out)


class CxxStandard(unittest.TestCase):
    def test_every_object_has_the_standard_of_the_cache(self):
        self.assertTrue(ARGS.objects, "no product objects given")
        for path in ARGS.objects:
            with self.subTest(object=path):
                m = producer(path)
                self.assertIsNotNone(m, "no GNU C++ producer record")
                self.assertEqual(m.group(2), ARGS.standard, m.group(1))
                self.assertIn(" -std=c++%s " % ARGS.standard, m.group(1) + " ")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--readelf", required=True)
    parser.add_argument("--standard", required=True)
    parser.add_argument("--objects", required=True, action="append",
                        help="object files, separated by ';'")
    ARGS = driver.options(parser)
    ARGS.objects = [p for arg in ARGS.objects for p in arg.split(";") if p]
    driver.run_tests()


if __name__ == "__main__":
    main()
