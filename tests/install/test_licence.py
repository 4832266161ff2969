# SPDX-License-Identifier: MIT
"""Every file of the tree says its licence: `reuse lint` finds the tree
compliant, and each file that .reuse/dep5 does not name as data carries its
own SPDX line. dep5's first paragraph, `Files: *`, gives every file its
copyright, so reuse alone would let a source without its line pass."""

import argparse
import fnmatch
import re
import subprocess
import unittest
from pathlib import Path

import driver

ARGS = None
# Split, so that reuse does not read this line as the file's own.
SPDX_LINE = re.compile(r"SPDX-License-" r"Identifier: \S")
# Where the line may be: after a shebang, in a roff or HTML comment.
HEAD_LINES = 3


def reuse(*args):
    return subprocess.run([ARGS.reuse, "--root", ARGS.source, *args], capture_output=True, text=True)


def data_patterns():
    """The Files: patterns of dep5's paragraphs other than `Files: *`."""
    text = (ARGS.source / ".reuse" / "dep5").read_text()
    patterns = []
    for paragraph in re.split(r"\n\s*\n", text):
        match = re.search(r"^Files:((?:.*\n?)(?:[ \t].*\n?)*)", paragraph, re.M)
        if match and match.group(1).split() != ["*"]:
            patterns += match.group(1).split()
    return patterns


class Licence(unittest.TestCase):
    def test_reuse_finds_the_tree_compliant(self):
        out = reuse("lint")
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        # A file reuse cannot read is skipped, and the tree still passes.
        self.assertNotIn("ERROR", out.stderr)

    def test_each_file_but_the_data_carries_its_own_line(self):
        out = reuse("spdx")
        self.assertEqual(out.returncode, 0, out.stderr)
        # The files reuse covers: what git tracks or does not ignore.
        files = [name[2:] for name in re.findall(r"^FileName: (\S+)$", out.stdout, re.M)]
        self.assertIn("CMakeLists.txt", files)
        patterns = data_patterns()
        self.assertTrue(patterns, "dep5 names no data files")
        without = []
        for name in files:
            if any(fnmatch.fnmatchcase(name, p) for p in patterns):
                continue
            with open(ARGS.source / name, "rb") as f:
                head = b"".join(f.readline() for _ in range(HEAD_LINES)).decode("utf-8", "replace")
            if not SPDX_LINE.search(head):
                without.append(name)
        self.assertEqual(without, [], "no SPDX-License-Identifier line in the first %d lines" % HEAD_LINES)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", type=Path, required=True)
    parser.add_argument("--reuse", default="reuse")
    ARGS = driver.options(parser)
    driver.run_tests()


if __name__ == "__main__":
    main()
