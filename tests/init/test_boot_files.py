"""What a firmware image installs to run the program at boot, as the build's
own install rules stage it: the systemd unit checked by systemd-analyze, and
the init script run on stand-in programs. (The real program is started by
the init script only inside the system test's VM, tests/system.)"""

import argparse
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ARGS = None

SCRIPT = "etc/init.d/S05do_before_app"
UNIT = "lib/systemd/system/do_before_app.service"
PROGRAM = "usr/bin/do_before_app"

# Stands in for the program: shows where and how it was started, reads its
# standard input to the end, and ends with the status it is told.
STAND_IN = """#!/bin/sh
echo "cwd=$(pwd)"
echo "args=$#"
cat >/dev/null
exit "${STAND_IN_STATUS:-0}"
"""


def stage(root: Path, component=None):
    cmd = [ARGS.cmake, "--install", ARGS.build, "--prefix", str(root)]
    if component:
        cmd += ["--component", component]
    subprocess.run(cmd, check=True, capture_output=True)


def default_of(script: str, name: str) -> str:
    m = re.search(r"^%s=\$\{%s:-([^}]*)\}$" % (name, name), script, re.M)
    return m.group(1) if m else None


class Staging(unittest.TestCase):
    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="dba-stage-"))

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def test_the_script_is_executable_and_the_unit_is_not(self):
        stage(self.tmp, "boot-files")
        self.assertTrue(os.access(self.tmp / SCRIPT, os.X_OK))
        self.assertFalse(os.stat(self.tmp / UNIT).st_mode & stat.S_IXUSR)

    def test_systemd_accepts_the_unit(self):
        analyze = shutil.which("systemd-analyze")
        self.assertIsNotNone(analyze, "systemd-analyze not found (Debian package systemd)")
        stage(self.tmp)
        # Against the staged image: the program the unit starts must be there.
        out = subprocess.run(
            [analyze, "verify", "--man=no", "--root=%s" % self.tmp, str(self.tmp / UNIT)],
            capture_output=True,
            text=True,
        )
        # Unknown keys and bad values are warnings only; any output counts.
        self.assertEqual((out.returncode, out.stdout + out.stderr), (0, ""))

    def test_the_unit_is_enabled_in_the_image_as_the_readme_says(self):
        systemctl = shutil.which("systemctl")
        self.assertIsNotNone(systemctl, "systemctl not found (Debian package systemd)")
        stage(self.tmp, "boot-files")
        out = subprocess.run(
            [systemctl, "--root=%s" % self.tmp, "enable", "do_before_app.service"], capture_output=True, text=True
        )
        self.assertEqual(out.returncode, 0, out.stderr)
        link = self.tmp / "etc/systemd/system/sysinit.target.wants/do_before_app.service"
        self.assertEqual(os.readlink(link), "/" + UNIT)

    def test_unit_and_script_start_the_same_program_in_the_same_folder(self):
        stage(self.tmp, "boot-files")
        script = (self.tmp / SCRIPT).read_text()
        unit = (self.tmp / UNIT).read_text()
        self.assertIn("WorkingDirectory=%s\n" % default_of(script, "PROFILE_DIR"), unit)
        self.assertIn("ExecStart=%s\n" % default_of(script, "PROGRAM"), unit)
        self.assertEqual("/" + PROGRAM, default_of(script, "PROGRAM"))
        # The folder the README names.
        self.assertEqual(default_of(script, "PROFILE_DIR"), "/etc/dvr")
        # Ordered before anything that waits for the clock, and before every
        # ordinary service, the main application among them.
        for line in ("Type=oneshot", "DefaultDependencies=no", "Wants=time-set.target"):
            self.assertIn(line + "\n", unit)
        before = re.search(r"^Before=(.*)$", unit, re.M).group(1).split()
        self.assertIn("time-set.target", before)
        self.assertIn("sysinit.target", before)


class InitScript(unittest.TestCase):
    """The staged script, started as rc starts it, with the program's and the
    profile folder's places set through its settings."""

    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="dba-init-"))
        stage(self.tmp / "image", "boot-files")
        self.script = self.tmp / "image" / SCRIPT
        self.program = self.tmp / "do_before_app"
        self.program.write_text(STAND_IN)
        self.program.chmod(0o755)
        self.profiles = self.tmp / "profiles"
        self.profiles.mkdir()
        self.run_dir = self.tmp / "run"
        self.run_dir.mkdir()

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def rc(self, action, status=0, program=None, profiles=None, stdin=subprocess.DEVNULL):
        env = dict(
            os.environ,
            PROGRAM=str(program or self.program),
            PROFILE_DIR=str(profiles or self.profiles),
            RUN_DIR=str(self.run_dir),
            STAND_IN_STATUS=str(status),
        )
        # Bounded: the script must never wait on anything, its standard
        # input included.
        return subprocess.run(
            ["sh", str(self.script)] + ([action] if action else []),
            env=env,
            stdin=stdin,
            capture_output=True,
            text=True,
            timeout=30,
        )

    def test_start_runs_the_program_once_in_the_profile_folder(self):
        for action in ("start", "restart", "force-reload"):
            with self.subTest(action):
                r = self.rc(action)
                self.assertEqual(
                    (r.returncode, r.stdout, r.stderr), (0, "cwd=%s\nargs=0\n" % self.profiles, "")
                )

    def test_start_gives_the_programs_status_and_says_why(self):
        for status in (1, 255):
            with self.subTest(status=status):
                r = self.rc("start", status=status)
                self.assertEqual(r.returncode, status)
                self.assertIn("cwd=%s\n" % self.profiles, r.stdout)
                self.assertIn("failed with status %d" % status, r.stderr)
                self.assertIn(str(self.profiles / "dvr.xml"), r.stderr)

    def test_start_never_waits_on_its_standard_input(self):
        # A terminal, or a pipe nobody writes: the program reads nothing of it.
        r = self.rc("start", stdin=subprocess.PIPE)
        self.assertEqual(r.returncode, 0)

    def test_what_is_missing_is_said_and_nothing_runs(self):
        plain = self.tmp / "not_executable"
        plain.write_text(STAND_IN)
        cases = [
            ("no program", dict(program=self.tmp / "nowhere"), 5, "is missing or not executable"),
            ("not executable", dict(program=plain), 5, "is missing or not executable"),
            ("a folder as program", dict(program=self.profiles), 5, "is missing or not executable"),
            ("no profile folder", dict(profiles=self.tmp / "nowhere"), 6, "profile folder"),
        ]
        for name, where, status, said in cases:
            with self.subTest(name):
                r = self.rc("start", **where)
                self.assertEqual((r.returncode, r.stdout), (status, ""))
                self.assertIn(said, r.stderr)
                self.assertIn("the clock is not set", r.stderr)
                self.assertFalse((self.run_dir / "do_before_app.status").exists())

    def test_status_tells_whether_and_how_it_ran(self):
        r = self.rc("status")
        self.assertEqual((r.returncode, r.stdout), (3, "do_before_app: has not run since boot\n"))
        self.rc("start", status=255)
        r = self.rc("status")
        self.assertEqual((r.returncode, r.stdout), (1, "do_before_app: ran at boot and failed with status 255\n"))
        self.rc("start")
        r = self.rc("status")
        self.assertEqual((r.returncode, r.stdout), (0, "do_before_app: ran at boot and succeeded\n"))

    def test_stop_and_unknown_actions(self):
        r = self.rc("stop")
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
        for action in ("", "reload", "--help"):
            with self.subTest(action=action):
                r = self.rc(action)
                self.assertEqual((r.returncode, r.stdout), (2, ""))
                self.assertIn("Usage:", r.stderr)
        # Neither ran the program.
        self.assertFalse((self.run_dir / "do_before_app.status").exists())


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the build tree to stage from")
    parser.add_argument("--cmake", default="cmake")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
