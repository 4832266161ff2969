# SPDX-License-Identifier: MIT
"""The build's Debian package, made by cpack: its control fields (name,
version, architecture, and the dependencies device-requirements.py finds),
lintian without an error, its files; the desk tool's package unpacked into a
scratch root and its sc_dump run on the examples beside the build's own."""

import argparse
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ARGS = None
SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "device-requirements.py"


def run(cmd, **kw):
    return subprocess.run([str(c) for c in cmd], capture_output=True, text=True, **kw)


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="dba-package-")
        out = run([ARGS.cpack, "--config", ARGS.build / "CPackConfig.cmake", "-B", cls.tmp.name], cwd=ARGS.build)
        if out.returncode != 0:
            raise AssertionError("cpack: %s%s" % (out.stdout, out.stderr))
        debs = sorted(Path(cls.tmp.name).glob("*.deb"))
        if len(debs) != 1:
            raise AssertionError("cpack made %s" % debs)
        cls.deb = debs[0]

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def field(self, name):
        return run(["dpkg-deb", "--field", self.deb, name]).stdout.strip()

    def test_the_control_fields(self):
        arch = run(["dpkg-architecture", "-t", ARGS.multiarch, "-q", "DEB_HOST_ARCH"]).stdout.strip()
        packages_from = ["--sysroot", ARGS.sysroot] if ARGS.sysroot else []
        depends = run(
            [sys.executable, SCRIPT, "--debian-depends", "--multiarch", ARGS.multiarch, "--readelf", ARGS.readelf]
            + packages_from
            + [ARGS.program]
        ).stdout.strip()
        self.assertEqual(
            [self.field(f) for f in ("Package", "Version", "Architecture", "Depends")],
            [ARGS.name, ARGS.version, arch, depends],
        )
        self.assertIn("libc6 (>= ", depends)

    def test_lintian_finds_no_error(self):
        out = run(["lintian", "--allow-root", self.deb])
        errors = [line for line in out.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual((errors, out.returncode), ([], 0), out.stdout + out.stderr)

    def test_the_files(self):
        listing = run(["dpkg-deb", "--contents", self.deb]).stdout
        files = sorted(re.findall(r"^-\S+ \S+\s+\d+ \S+ \S+ \./(\S+)$", listing, re.M))
        doc = "usr/share/doc/%s/" % ARGS.name
        self.assertIn(doc + "copyright", files)
        self.assertIn(doc + "changelog.gz", files)
        # The programs the package carries, and of the manual pages only
        # theirs, compressed.
        programs = {Path(f).name for f in files if f.startswith("usr/bin/")}
        self.assertEqual(programs, set(ARGS.programs))
        pages = [f for f in files if f.startswith("usr/share/man/")]
        for page in pages:
            self.assertRegex(page, r"/man\d/(%s)\.\d\.gz$" % "|".join(programs))
        if "man-pages" in (ARGS.build / "install-components.txt").read_text().split():
            self.assertEqual({Path(p).name.split(".")[0] for p in pages}, programs)

    def test_its_sc_dump_runs_on_the_examples(self):
        if "sc_dump" not in ARGS.programs:
            self.skipTest("the package carries no sc_dump")
        with tempfile.TemporaryDirectory(prefix="dba-scratch-root-") as root:
            out = run(["dpkg-deb", "--extract", self.deb, root])
            self.assertEqual(out.returncode, 0, out.stderr)
            packaged = Path(root) / "usr/bin/sc_dump"
            xsd = Path(root) / "usr/share/do_before_app/dvr.xsd"
            self.assertEqual(run([packaged, "--xsd"]).stdout, xsd.read_text())
            for example in sorted(ARGS.examples.glob("*.xml")):
                with self.subTest(example.name):
                    theirs = run([packaged, example])
                    ours = run([ARGS.sc_dump, example])
                    self.assertEqual(theirs.returncode, 0, theirs.stderr)
                    self.assertEqual((theirs.stdout, theirs.stderr), (ours.stdout, ours.stderr))
                    valid = run(["xmllint", "--noout", "--schema", xsd, example])
                    self.assertEqual(valid.returncode, 0, valid.stderr)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--cpack", default="cpack")
    parser.add_argument("--name", required=True, help="the package's name")
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("--multiarch", required=True)
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("--sysroot", default="", help="the sysroot the build took the target's packages from")
    parser.add_argument("--program", required=True, help="the built program the dependencies are read from")
    parser.add_argument("--programs", nargs="+", required=True, help="the programs the package carries")
    parser.add_argument("--sc-dump", help="the build's own sc_dump")
    parser.add_argument("--examples", type=Path)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
