#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Names the tests that a CTest run skipped, each with its reason as the test
gave it, from the run's JUnit file (ctest --output-junit FILE):
    scripts/skipped-tests.py SUITE FILE"""

import re
import sys
import xml.etree.ElementTree as ET


def reason(output: str) -> str:
    # GoogleTest's GTEST_SKIP() << "...": the text after "file:line: Skipped".
    m = re.search(r": Skipped\n(.*?)\n\[  SKIPPED \]", output, re.S)
    if m:
        return " ".join(m.group(1).split()) or "(no reason given)"
    # Python's unittest: skipped 'reason'.
    found = re.findall(r"skipped '(.*)'", output)
    if found:
        return "; ".join(dict.fromkeys(found))
    # Any other test that ends with its skip status: its last line says why.
    lines = [line.strip() for line in output.splitlines() if line.strip()]
    return lines[-1] if lines else "(no output)"


def main():
    suite, path = sys.argv[1:3]
    skipped = [
        (case.get("name"), reason(case.findtext("system-out") or ""))
        for case in ET.parse(path).getroot().iter("testcase")
        if case.find("skipped") is not None
    ]
    count = {0: "no test", 1: "1 test"}.get(len(skipped), "%d tests" % len(skipped))
    print("== %s: %s skipped%s" % (suite, count, ", and why:" if skipped else ""))
    for name, why in skipped:
        print("   %s: %s" % (name, why))


if __name__ == "__main__":
    main()
