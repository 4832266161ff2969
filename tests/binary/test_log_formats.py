# SPDX-License-Identifier: MIT
"""The log lines that carry a time_t pass the device's own formats to the log
sink where time_t is 32 bits wide, as the device's is: log readers and the
base library see the same format bytes, not only the same text. Where time_t
is wider the line keeps its text and prints the whole value with %lld. Read
from the executable's bytes, so a device build is checked without running
it."""

import argparse
import unittest

import driver

ARGS = None

# Each line as the device writes it: the text before the time, the device's
# conversion, the text after it.
LINES = [
    ("File(%s) settimeofday() failed,sec:", "%d", "\n"),
    ("misc_rtc_to_sysclock settimeofday() failed,sec:", "%d", "\n"),
    ("func:%s line:%d t=", "%ld", ".\n"),
    ("misc_rtc_read failed. ret(", "%d", ")\n"),
]


class LogFormats(unittest.TestCase):
    def test_each_time_line_has_the_format_of_this_time_t(self):
        with open(ARGS.binary, "rb") as f:
            data = f.read()
        for head, device, tail in LINES:
            conversion = device if ARGS.time_bits == 32 else "%lld"
            literal = (head + conversion + tail).encode() + b"\0"
            with self.subTest(line=head + device + tail):
                self.assertIn(literal, data)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--time-bits", type=int, required=True)
    ARGS = driver.options(parser)
    driver.run_tests()


if __name__ == "__main__":
    main()
