# SPDX-License-Identifier: MIT
"""What a firmware image installs to run the program at boot, as the build's
own install rules stage it: the systemd unit checked by systemd-analyze, and
the init script run on stand-in programs under a given shell. (The real
program is started by the init script only inside the system test's VM,
tests/system.)"""

import argparse
import os
import re
import shutil
import shlex
import stat
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

ARGS = None
SHELL = None  # the command that runs the init script, from the command line

SCRIPT = None  # etc/init.d/ and the name the build gives it
UNIT = "lib/systemd/system/do_before_app.service"
PROGRAM = "usr/bin/do_before_app"
# The kernel's name for this boot, under which the script remembers a run.
BOOT_ID = Path("/proc/sys/kernel/random/boot_id").read_text().strip()
ANOTHER_BOOT = "0123abcd-0000-4000-8000-00000000beef"

# Stands in for the program: counts its runs, shows where and how it was
# started, reads its standard input to the end, and ends with the status it
# is told.
STAND_IN = """#!/bin/sh
PATH=/usr/bin:/bin
echo run >>"%(count)s"
echo "cwd=$(pwd)"
echo "args=$#"
echo "stdin=$(readlink /proc/self/fd/0)"
cat >/dev/null
exit "${STAND_IN_STATUS:-0}"
"""
# One that never ends, and one that does not even end when asked to.
HANGS = """#!/bin/sh
echo $$ >"%(pid)s"
exec sleep 600
"""
HANGS_DEAF = """#!/bin/sh
echo $$ >"%(pid)s"
trap '' TERM
exec sleep 600
"""
# The waits the script may use: coreutils' timeout, BusyBox's, or its own
# when the device has neither. Each timeout is a wrapper that notes its
# arguments before it hands over.
WAITERS = {
    "coreutils": shutil.which("timeout"),
    "busybox": "/bin/busybox timeout",
    "its own": None,
}
WAITER_WRAPPER = """#!/bin/sh
echo "$*" >>"%(log)s"
exec %(real)s "$@"
"""


def ended(pid: int) -> bool:
    """Whether the process is gone or dead. coreutils' timeout ends with the
    KILL it sends to its whole group, itself included, so the program may
    still be dying for a moment after the script ended."""
    for _ in range(100):
        try:
            state = Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()[0]
        except FileNotFoundError:
            return True
        if state in ("Z", "X"):
            return True
        time.sleep(0.02)
    return False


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
        # The script of the same name is update-rc.d's to enable, which a
        # staged image does not have.
        out = subprocess.run(
            [systemctl, "--root=%s" % self.tmp, "enable", "do_before_app.service"],
            capture_output=True,
            text=True,
            env=dict(os.environ, SYSTEMCTL_SKIP_SYSV="1"),
        )
        self.assertEqual(out.returncode, 0, out.stderr)
        link = self.tmp / "etc/systemd/system/sysinit.target.wants/do_before_app.service"
        self.assertEqual(os.readlink(link), "/" + UNIT)

    def test_both_start_the_staged_program_in_the_configured_folder(self):
        stage(self.tmp)
        script = (self.tmp / SCRIPT).read_text()
        unit = (self.tmp / UNIT).read_text()
        program = default_of(script, "PROGRAM")
        self.assertIn("ExecStart=%s\n" % program, unit)
        # The very file the install put in the image.
        staged = self.tmp / program.lstrip("/")
        self.assertTrue(staged.is_file() and os.access(staged, os.X_OK), program)
        self.assertEqual(staged.read_bytes()[:4], b"\x7fELF")
        self.assertEqual(default_of(script, "PROFILE_DIR"), ARGS.profile_dir)
        self.assertIn("WorkingDirectory=%s\n" % ARGS.profile_dir, unit)
        self.assertEqual(default_of(script, "RUN_DIR"), ARGS.run_dir)
        self.assertEqual(default_of(script, "START_TIMEOUT"), ARGS.start_timeout)
        self.assertIn("TimeoutStartSec=%ss\n" % ARGS.start_timeout, unit)
        self.assertNotIn("@", script + unit)
        # Ordered before anything that waits for the clock, and before every
        # ordinary service, the main application among them; started by the
        # boot only.
        for line in ("Type=oneshot", "DefaultDependencies=no", "Wants=time-set.target", "RefuseManualStart=yes"):
            self.assertIn(line + "\n", unit)
        before = re.search(r"^Before=(.*)$", unit, re.M).group(1).split()
        self.assertIn("time-set.target", before)
        self.assertIn("sysinit.target", before)


class InitScript(unittest.TestCase):
    """The staged script, started as rc starts it under the shell given on
    the command line, with the program's, the profile folder's and the run
    folder's places set through its settings."""

    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="dba-init-"))
        stage(self.tmp / "image", "boot-files")
        self.script = self.tmp / "image" / SCRIPT
        self.count = self.tmp / "count"
        self.program = self.write("do_before_app", STAND_IN % dict(count=self.count))
        self.profiles = self.tmp / "profiles"
        self.profiles.mkdir()
        self.run_dir = self.tmp / "run"
        self.run_dir.mkdir()
        self.status_file = self.run_dir / ("do_before_app.%s.status" % BOOT_ID)
        self.waiter_log = self.tmp / "waiter.log"

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def write(self, name, text, mode=0o755):
        path = self.tmp / name
        path.write_text(text)
        path.chmod(mode)
        return path

    def tools(self, waiter):
        """A PATH of what the script needs from outside the shell: sleep,
        mkdir, rm, and the waiter's timeout (with the true its check of
        timeout runs)."""
        tools = self.tmp / ("tools-" + waiter.replace(" ", "-"))
        if not tools.exists():
            tools.mkdir()
            for name in ("sleep", "true", "mkdir", "rm"):
                os.symlink(shutil.which(name), tools / name)
            if WAITERS[waiter]:
                (tools / "timeout").write_text(WAITER_WRAPPER % dict(log=self.waiter_log, real=WAITERS[waiter]))
                (tools / "timeout").chmod(0o755)
        return tools

    def rc(
        self, action, status=0, program=None, profiles=None, run_dir=None, waiter="coreutils", timeout=60, boot_id=None
    ):
        env = dict(
            {k: v for k, v in os.environ.items() if k != "BOOT_ID_FILE"},
            PATH=str(self.tools(waiter)),
            PROGRAM=str(program or self.program),
            PROFILE_DIR=str(profiles or self.profiles),
            RUN_DIR=str(run_dir or self.run_dir),
            START_TIMEOUT=str(timeout),
            STAND_IN_STATUS=str(status),
        )
        if boot_id is not None:
            env["BOOT_ID_FILE"] = str(boot_id)
        # Bounded: the script must never wait on anything, its standard
        # input included, and no waiter may outlive it holding its output.
        # Its standard input is a pipe that nobody writes.
        return subprocess.run(
            SHELL + [str(self.script)] + ([action] if action else []),
            env=env,
            stdin=subprocess.PIPE,
            capture_output=True,
            text=True,
            timeout=30,
        )

    def runs(self):
        return len(self.count.read_text().splitlines()) if self.count.exists() else 0

    def test_start_runs_the_program_once_per_boot(self):
        ran = "cwd=%s\nargs=0\nstdin=/dev/null\n" % self.profiles
        again = (
            "do_before_app: ran at boot and succeeded\n"
            "do_before_app: not run again before the next boot; the clock is left as it is\n"
        )
        for waiter in WAITERS:
            with self.subTest(waiter):
                self.status_file.unlink(missing_ok=True)
                self.count.unlink(missing_ok=True)
                r = self.rc("start", waiter=waiter)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, ran, ""))
                for action in ("start", "restart", "force-reload"):
                    r = self.rc(action, waiter=waiter)
                    self.assertEqual((action, r.returncode, r.stdout, r.stderr), (action, 0, again, ""))
                self.assertEqual(self.runs(), 1)
        # Each timeout was checked, then started the program with the bound.
        calls = self.waiter_log.read_text().splitlines()
        bounded = "-k 2 60 %s" % self.program
        self.assertEqual(calls, ["-k 1 5 true", bounded] * 2)

    def test_a_failed_run_is_reported_and_not_repeated(self):
        for status in (1, 255):
            with self.subTest(status=status):
                self.status_file.unlink(missing_ok=True)
                r = self.rc("start", status=status)
                self.assertEqual(r.returncode, status)
                self.assertIn("cwd=%s\n" % self.profiles, r.stdout)
                self.assertEqual(
                    r.stderr,
                    "do_before_app: failed with status %d (is %s a readable device profile?)\n"
                    % (status, self.profiles / "dvr.xml"),
                )
                said = "do_before_app: ran at boot and failed with status %d\n" % status
                r = self.rc("status")
                self.assertEqual((r.returncode, r.stdout), (1, said))
                r = self.rc("restart")
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                self.assertTrue(r.stdout.startswith(said), r.stdout)
        self.assertEqual(self.runs(), 2)

    def test_a_program_that_overruns_is_ended(self):
        pid_file = self.tmp / "pid"
        for kind, text in (("ends when asked", HANGS), ("ignores TERM", HANGS_DEAF)):
            program = self.write("hangs", text % dict(pid=pid_file))
            for waiter in WAITERS:
                with self.subTest(kind, waiter=waiter):
                    self.status_file.unlink(missing_ok=True)
                    r = self.rc("start", program=program, waiter=waiter, timeout=1)
                    self.assertEqual(
                        (r.returncode, r.stdout, r.stderr), (124, "", "do_before_app: did not end within 1 s and was ended\n")
                    )
                    self.assertTrue(ended(int(pid_file.read_text())))
                    r = self.rc("status", timeout=1)
                    self.assertEqual(
                        (r.returncode, r.stdout), (1, "do_before_app: ran at boot, did not end within 1 s and was ended\n")
                    )

    def test_what_is_missing_is_said_and_nothing_runs(self):
        plain = self.write("not_executable", STAND_IN, mode=0o644)
        program_missing = "was not run at boot: %s was missing or not executable"
        cases = [
            ("no program", dict(program=self.tmp / "nowhere"), 5, "is missing or not executable", program_missing),
            ("not executable", dict(program=plain), 5, "is missing or not executable", program_missing),
            ("a folder as program", dict(program=self.profiles), 5, "is missing or not executable", program_missing),
            (
                "no profile folder",
                dict(profiles=self.tmp / "nowhere"),
                6,
                "profile folder",
                "was not run at boot: the profile folder %s was missing" % (self.tmp / "nowhere"),
            ),
        ]
        for name, where, status, said, told in cases:
            with self.subTest(name):
                self.status_file.unlink(missing_ok=True)
                r = self.rc("start", **where)
                self.assertEqual((r.returncode, r.stdout), (status, ""))
                self.assertIn(said, r.stderr)
                self.assertIn("the clock is not set", r.stderr)
                r = self.rc("status", **where)
                told = told % where["program"] if "%s" in told else told
                self.assertEqual((r.returncode, r.stdout), (1, "do_before_app: %s\n" % told))
                # Not even once the program is there.
                r = self.rc("start")
                self.assertEqual(r.returncode, 0)
                self.assertTrue(r.stdout.startswith("do_before_app: %s" % told.split(":")[0]), r.stdout)
        self.assertEqual(self.runs(), 0)

    def test_a_missing_run_folder_is_made_and_the_program_runs(self):
        nowhere = self.tmp / "nowhere" / "run"
        r = self.rc("status", run_dir=nowhere)
        self.assertEqual(
            (r.returncode, r.stdout),
            (4, "do_before_app: the run folder %s is missing: whether it ran since boot is not known\n" % nowhere),
        )
        r = self.rc("start", run_dir=nowhere)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertTrue((nowhere / self.status_file.name).is_file())
        r = self.rc("start", run_dir=nowhere)
        self.assertEqual((r.returncode, r.stdout.splitlines()[0]), (0, "do_before_app: ran at boot and succeeded"))
        self.assertEqual(self.runs(), 1)

    def test_a_run_folder_that_takes_nothing_is_said_and_nothing_runs(self):
        a_file = self.write("a_file", "")
        cases = [
            ("the run folder is a file", dict(run_dir=a_file), "the run folder %s is missing and cannot be made" % a_file),
            ("the run folder is under a file", dict(run_dir=a_file / "run"), "cannot be made"),
            ("a folder in the status file's place", dict(), "cannot write %s in the run folder" % self.status_file),
        ]
        self.status_file.mkdir()
        for name, where, said in cases:
            with self.subTest(name):
                r = self.rc("start", **where)
                self.assertEqual((r.returncode, r.stdout), (6, ""))
                self.assertIn(said, r.stderr)
                self.assertIn("a run could not be told from a second one", r.stderr)
                self.assertIn("the clock is not set", r.stderr)
        self.assertEqual(self.runs(), 0)

    def test_what_another_boot_left_does_not_stop_the_run(self):
        # A run folder that outlived earlier boots, one without /proc among
        # them; each had run and succeeded.
        left = [self.run_dir / ("do_before_app.%s.status" % ANOTHER_BOOT), self.run_dir / "do_before_app.status"]
        for path in left:
            path.write_text("0\n")
        r = self.rc("start")
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "cwd=%s\nargs=0\nstdin=/dev/null\n" % self.profiles, ""))
        self.assertEqual(self.runs(), 1)
        # Only this boot's record is left, and it holds.
        self.assertEqual(sorted(self.run_dir.iterdir()), [self.status_file])
        r = self.rc("start")
        self.assertEqual((r.returncode, r.stdout.splitlines()[0]), (0, "do_before_app: ran at boot and succeeded"))
        self.assertEqual(self.runs(), 1)

    def test_each_boot_name_keeps_its_own_record(self):
        # What the kernel gives as the boot's name, and the status file the
        # script then keeps: its plain name when there is no usable name.
        boot_id = self.tmp / "boot_id"
        cases = [
            ("no /proc", None, "do_before_app.status"),
            ("a boot", ANOTHER_BOOT + "\n", "do_before_app.%s.status" % ANOTHER_BOOT),
            ("not a name", "../../x\n", "do_before_app.status"),
            ("empty", "", "do_before_app.status"),
        ]
        for name, text, kept in cases:
            with self.subTest(name):
                boot_id.unlink(missing_ok=True)
                for path in self.run_dir.iterdir():
                    path.unlink()
                if text is not None:
                    boot_id.write_text(text)
                runs = self.runs()
                for _ in range(2):
                    r = self.rc("start", boot_id=boot_id)
                    self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(self.runs(), runs + 1)
                self.assertEqual([p.name for p in self.run_dir.iterdir()], [kept])
                r = self.rc("status", boot_id=boot_id)
                self.assertEqual((r.returncode, r.stdout), (0, "do_before_app: ran at boot and succeeded\n"))

    def test_status_tells_whether_and_how_it_ran(self):
        r = self.rc("status")
        self.assertEqual((r.returncode, r.stdout), (3, "do_before_app: has not run since boot\n"))
        self.rc("start")
        r = self.rc("status")
        self.assertEqual((r.returncode, r.stdout), (0, "do_before_app: ran at boot and succeeded\n"))
        # While another action runs it (or after one was cut off): told, and
        # not started a second time.
        self.status_file.write_text("running\n")
        said = "do_before_app: started at boot and has not ended (or its start was interrupted)\n"
        r = self.rc("status")
        self.assertEqual((r.returncode, r.stdout), (4, said))
        r = self.rc("start")
        self.assertEqual((r.returncode, r.stdout.splitlines()[0]), (0, said.strip()))
        self.assertEqual(self.runs(), 1)

    def test_stop_and_unknown_actions(self):
        r = self.rc("stop")
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
        for action in ("", "reload", "--help"):
            with self.subTest(action=action):
                r = self.rc(action)
                self.assertEqual((r.returncode, r.stdout), (2, ""))
                self.assertIn("Usage:", r.stderr)
        # None ran the program.
        self.assertFalse(self.status_file.exists())
        self.assertEqual(self.runs(), 0)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the build tree to stage from")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--init-script", required=True, help="the init script's name the build was configured with")
    parser.add_argument("--shell", default="sh", help="the shell that runs the init script, e.g. 'busybox sh'")
    parser.add_argument("--profile-dir", required=True, help="the profile folder the build was configured with")
    parser.add_argument("--run-dir", required=True, help="the run folder the build was configured with")
    parser.add_argument("--start-timeout", required=True, help="the bound the build was configured with")
    ARGS, rest = parser.parse_known_args()
    global SHELL, SCRIPT
    SCRIPT = "etc/init.d/" + ARGS.init_script
    SHELL = shlex.split(ARGS.shell)
    found = shutil.which(SHELL[0])
    if not found:
        parser.error("%s not found (Debian package %s)" % (SHELL[0], SHELL[0]))
    SHELL[0] = found
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
