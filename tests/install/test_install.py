# SPDX-License-Identifier: MIT
"""What the install rules stage, against the table of components in docs/building.md:
each component alone, the default install (the image), and the uninstall of
what an install put in a prefix."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ARGS = None
TABLE_MARK = "<!-- install components:"
# Files of someone else's in the same prefix, which the uninstall keeps: a
# tool, and the device's own base library in an image root, whose name the
# tests' stand-in has.
FOREIGN = ["usr/bin/someone_elses_tool", "usr/lib/libbase.so"]
STAND_IN = "test-stand-in-base"


def documented_components():
    """{component: (in the default install, [files])} from docs/building.md's table."""
    lines = ARGS.doc.read_text().splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith(TABLE_MARK))
    rows = {}
    for line in lines[start + 3 :]:
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip("|").split("|")]
        name = cells[0].strip("`")
        # The files are the names in backticks outside the remarks in brackets.
        files = re.findall(r"`([^`]+)`", re.sub(r"\([^)]*\)", "", cells[3]))
        rows[name] = (cells[1] == "yes", sorted(files))
    return rows


def files_under(root: Path):
    return sorted(str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir())


def stage(root: Path, component=None, env=None):
    cmd = [ARGS.cmake, "--install", str(ARGS.build), "--prefix", str(root)]
    if component:
        cmd += ["--component", component]
    subprocess.run(cmd, check=True, capture_output=True, env=env)


class Components(unittest.TestCase):
    def setUp(self):
        self.rows = documented_components()
        self.tmp = Path(tempfile.mkdtemp(prefix="dba-install-"))

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def test_the_table_names_every_component_of_the_build(self):
        known = (ARGS.build / "install-components.txt").read_text().split()
        self.assertEqual(sorted(self.rows), sorted(known))

    def test_each_component_stages_its_files_and_nothing_else(self):
        for name, (_, files) in self.rows.items():
            with self.subTest(name):
                root = self.tmp / name
                stage(root, name)
                self.assertEqual(files_under(root), files)

    def test_the_default_install_is_the_image_without_the_stand_in(self):
        stage(self.tmp)
        image = sorted(f for default, files in self.rows.values() if default for f in files)
        self.assertEqual(files_under(self.tmp), image)
        self.assertFalse(self.rows["test-stand-in-base"][0])
        self.assertFalse([f for f in image if "libbase" in f])

    def put_foreign_files(self, root: Path):
        for path in FOREIGN:
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text("someone else's\n")

    def uninstall(self, cwd, build, prefix, *defines):
        script = Path(__file__).resolve().parents[2] / "cmake" / "uninstall.cmake"
        cmd = [ARGS.cmake, "-D", "BUILD=" + str(build), "-D", "PREFIX=" + str(prefix)]
        for define in defines:
            cmd += ["-D", define]
        return subprocess.run(cmd + ["-P", str(script)], cwd=cwd, capture_output=True, text=True)

    def test_uninstall_removes_what_an_install_put_in_the_prefix(self):
        # DESTDIR, as a package build stages; the prefix is the build's own.
        env = dict(os.environ, DESTDIR=str(self.tmp))
        cache = (ARGS.build / "CMakeCache.txt").read_text()
        prefix = re.search(r"^CMAKE_INSTALL_PREFIX:PATH=(.*)$", cache, re.M).group(1).strip("/")
        root = self.tmp / prefix
        self.put_foreign_files(root)
        for component in (None, "desk-tool"):
            cmd = [ARGS.cmake, "--install", str(ARGS.build)] + (["--component", component] if component else [])
            subprocess.run(cmd, check=True, capture_output=True, env=env)
        self.assertGreater(len(files_under(self.tmp)), len(FOREIGN))
        out = subprocess.run(
            [ARGS.cmake, "--build", str(ARGS.build), "--target", "uninstall"],
            capture_output=True,
            text=True,
            env=env,
        )
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertEqual(files_under(self.tmp), sorted(str(Path(prefix) / f) for f in FOREIGN))
        self.assertEqual((root / FOREIGN[1]).read_text(), "someone else's\n")

    def test_uninstall_from_a_staging_folder_as_the_docs_say(self):
        # From the folder above the build tree, with both paths relative.
        staging = self.tmp / "staging"
        stage(staging)
        stage(staging, "desk-tool")
        self.put_foreign_files(staging)
        out = self.uninstall(ARGS.build.parent, ARGS.build.name, os.path.relpath(staging, ARGS.build.parent))
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertEqual(files_under(staging), FOREIGN)
        self.assertEqual((staging / FOREIGN[1]).read_text(), "someone else's\n")

    def test_uninstall_removes_the_stand_in_only_when_it_is_named(self):
        staging = self.tmp / "staging"
        stage(staging)
        stage(staging, STAND_IN)
        out = self.uninstall(self.tmp, ARGS.build.resolve(), staging)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertEqual(files_under(staging), self.rows[STAND_IN][1])
        out = self.uninstall(self.tmp, ARGS.build.resolve(), staging, "COMPONENTS=" + STAND_IN)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertEqual(files_under(staging), [])
        # A name the build does not have is refused, and nothing is removed.
        stage(staging, STAND_IN)
        out = self.uninstall(self.tmp, ARGS.build.resolve(), staging, "COMPONENTS=program;test-stand-in")
        self.assertNotEqual(out.returncode, 0)
        # CMake wraps an error's text at a width that depends on the paths in it.
        self.assertIn("no install component 'test-stand-in'", " ".join(out.stderr.split()))
        self.assertEqual(files_under(staging), self.rows[STAND_IN][1])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, required=True, help="the build tree to stage from")
    parser.add_argument("--doc", type=Path, required=True)
    parser.add_argument("--cmake", default="cmake")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
