"""What the install rules stage, against the README's table of components:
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
# A file of someone else's in the same prefix, which the uninstall keeps.
FOREIGN = "usr/bin/someone_elses_tool"


def readme_components():
    """{component: (in the default install, [files])} from the README's table."""
    lines = ARGS.readme.read_text().splitlines()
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
        self.rows = readme_components()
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

    def test_uninstall_removes_what_an_install_put_in_the_prefix(self):
        # DESTDIR, as a package build stages; the prefix is the build's own.
        env = dict(os.environ, DESTDIR=str(self.tmp))
        (self.tmp / FOREIGN).parent.mkdir(parents=True)
        (self.tmp / FOREIGN).write_text("")
        for component in (None, "desk-tool"):
            cmd = [ARGS.cmake, "--install", str(ARGS.build)] + (["--component", component] if component else [])
            subprocess.run(cmd, check=True, capture_output=True, env=env)
        self.assertGreater(len(files_under(self.tmp)), 1)
        out = subprocess.run(
            [ARGS.cmake, "--build", str(ARGS.build), "--target", "uninstall"],
            capture_output=True,
            text=True,
            env=env,
        )
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertEqual(files_under(self.tmp), [FOREIGN])

    def test_uninstall_from_a_staging_folder_as_the_readme_says(self):
        # From the folder above the build tree, with both paths relative.
        staging = self.tmp / "staging"
        stage(staging)
        stage(staging, "desk-tool")
        (staging / FOREIGN).write_text("")
        script = Path(__file__).resolve().parents[2] / "cmake" / "uninstall.cmake"
        out = subprocess.run(
            [ARGS.cmake, "-D", "BUILD=" + ARGS.build.name, "-D", "PREFIX=" + os.path.relpath(staging, ARGS.build.parent),
             "-P", str(script)],
            cwd=ARGS.build.parent,
            capture_output=True,
            text=True,
        )
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertEqual(files_under(staging), [FOREIGN])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, required=True, help="the build tree to stage from")
    parser.add_argument("--readme", type=Path, required=True)
    parser.add_argument("--cmake", default="cmake")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
