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
import tempfile
import time
import unittest
from pathlib import Path

import driver

ARGS = None
SHELL = None  # the command that runs the init script, from the command line

SCRIPT = None  # etc/init.d/ and the name the build gives it
BOOT_RUN = None  # the script's copy that the unit runs, from the image's root
UNIT = "usr/lib/systemd/system/do_before_app.service"
DEFAULTS = None  # the defaults file, from the image's root
PROGRAM = "usr/bin/do_before_app"
BOOT_FILES = Path(__file__).resolve().parent.parent.parent / "init" / "boot_files.cmake"
# Names of boots, as the kernel gives them.
THIS_BOOT = "0123abcd-0000-4000-8000-000000000001"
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
# One that never ends, one that does not even end when asked to, and one
# that something else kills.
HANGS = """#!/bin/sh
echo $$ >"%(pid)s"
exec sleep 600
"""
HANGS_DEAF = """#!/bin/sh
echo $$ >"%(pid)s"
trap '' TERM
exec sleep 600
"""
KILLED = """#!/bin/sh
kill -%(signal)s $$
"""
# Stands in for a command on the caller's PATH, which the script must not
# run: notes that it ran, and fails.
DECOY = """#!/bin/sh
echo "$0" >>"%(log)s"
exit 1
"""


def make_boot_files(out: Path, **places):
    """The boot files, made from the build's templates as the build makes
    them, with the places given (DBA_... settings)."""
    cmd = [ARGS.cmake, "-D", "OUT=%s" % out]
    for k, v in places.items():
        cmd += ["-D", "%s=%s" % (k, v)]
    subprocess.run(cmd + ["-P", str(BOOT_FILES)], check=True, capture_output=True)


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
    cmd = [ARGS.cmake, "--install", ARGS.build]
    if component:
        cmd += ["--component", component]
    subprocess.run(cmd, check=True, capture_output=True, env=dict(os.environ, DESTDIR=str(root)))


def setting(text: str, name: str) -> str:
    """The value a line NAME=VALUE of a script or a defaults file gives."""
    m = re.search(r"^%s=(.*)$" % name, text, re.M)
    return m.group(1) if m else None


class Staging(unittest.TestCase):
    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="dba-stage-"))

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def test_the_script_is_executable_and_the_unit_and_defaults_are_not(self):
        stage(self.tmp, "boot-files")
        for path in (SCRIPT, BOOT_RUN):
            self.assertTrue(os.access(self.tmp / path, os.X_OK), path)
        for path in (UNIT, DEFAULTS):
            self.assertFalse(os.stat(self.tmp / path).st_mode & stat.S_IXUSR, path)

    def test_systemd_accepts_the_unit(self):
        analyze = shutil.which("systemd-analyze")
        self.assertIsNotNone(analyze, "systemd-analyze not found (Debian package systemd)")
        stage(self.tmp)
        # Against the staged image, the script the unit starts must be there;
        # and it must be without /etc/init.d, which an image build for
        # systemd only may leave out (Yocto's systemd class removes it).
        shutil.rmtree(self.tmp / "etc/init.d")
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

    def test_systemd_makes_no_second_unit_of_the_script(self):
        generator = Path("/lib/systemd/system-generators/systemd-sysv-generator")
        self.assertTrue(generator.exists(), "%s not found (Debian package systemd)" % generator)
        stage(self.tmp / "image", "boot-files")
        image = self.tmp / "image"
        # The script enabled in every runlevel the generator reads, as
        # update-rc.d or an image build may link it.
        for level in "S2345":
            (image / ("etc/rc%s.d" % level)).mkdir(parents=True)
            os.symlink("../init.d/" + ARGS.init_script, image / ("etc/rc%s.d/S01%s" % (level, ARGS.init_script)))

        def generated():
            out = self.tmp / "out"
            shutil.rmtree(out, ignore_errors=True)
            dirs = [out / d for d in ("normal", "early", "late")]
            for d in dirs:
                d.mkdir(parents=True)
            env = dict(
                os.environ,
                SYSTEMD_SYSVINIT_PATH=str(image / "etc/init.d"),
                SYSTEMD_SYSVRCND_PATH=str(image / "etc"),
                SYSTEMD_UNIT_PATH="%s:" % (image / Path(UNIT).parent),
            )
            r = subprocess.run([str(generator)] + [str(d) for d in dirs], env=env, capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stderr)
            return sorted(str(p.relative_to(out)) for p in out.rglob("*.service"))

        self.assertEqual(generated(), [])
        # Where the image has no unit, the generator does make one of the
        # script: it did read it.
        (image / UNIT).unlink()
        self.assertIn("late/%s.service" % ARGS.init_script, generated())

    def test_the_boot_files_start_the_staged_program_with_the_configured_settings(self):
        stage(self.tmp)
        script = (self.tmp / SCRIPT).read_text()
        unit = (self.tmp / UNIT).read_text()
        defaults = (self.tmp / DEFAULTS).read_text()
        # The unit runs the program through the script, which keeps the
        # boot's one record: its copy outside /etc/init.d, the same file.
        self.assertIn("ExecStart=/%s start\n" % BOOT_RUN, unit)
        self.assertEqual((self.tmp / BOOT_RUN).read_bytes(), (self.tmp / SCRIPT).read_bytes())
        program = setting(script, "PROGRAM")
        # The very file the install put in the image.
        staged = self.tmp / program.lstrip("/")
        self.assertTrue(staged.is_file() and os.access(staged, os.X_OK), program)
        self.assertEqual(staged.read_bytes()[:4], b"\x7fELF")
        self.assertEqual(setting(script, "DEFAULTS_FILE"), ARGS.defaults_file)
        for name, value in (
            ("PROFILE_DIR", ARGS.profile_dir),
            ("RUN_DIR", ARGS.run_dir),
            ("START_TIMEOUT", ARGS.start_timeout),
        ):
            self.assertEqual((name, setting(script, name)), (name, value))
            self.assertEqual((name, setting(defaults, name)), (name, value))
        # systemd's bound is only for a script that hangs: the script's own
        # ends the program first.
        bound = int(re.search(r"^TimeoutStartSec=(\d+)s$", unit, re.M).group(1))
        self.assertGreater(bound, int(ARGS.start_timeout) + int(setting(script, "KILL_AFTER")))
        self.assertNotIn("@", script + unit + defaults)
        # Ordered before anything that waits for the clock, before every
        # ordinary service, the main application among them, and before the
        # saved clocks; started by the boot only, and never stopped.
        for line in (
            "Type=oneshot",
            "RemainAfterExit=yes",
            "DefaultDependencies=no",
            "Wants=time-set.target",
            "RefuseManualStart=yes",
            "RefuseManualStop=yes",
            "IgnoreOnIsolate=yes",
        ):
            self.assertIn(line + "\n", unit)
        before = re.search(r"^Before=(.*)$", unit, re.M).group(1).split()
        for unit_name in ("time-set.target", "sysinit.target", "fake-hwclock.service", "systemd-timesyncd.service"):
            self.assertIn(unit_name, before)

    def test_the_tests_boot_files_are_the_builds(self):
        # What the init script's tests make with places of their own is what
        # the build makes with its own.
        stage(self.tmp / "image", "boot-files")
        # The places the install gives the program and the script, as the
        # staged files name them.
        script = (self.tmp / "image" / SCRIPT).read_text()
        unit = (self.tmp / "image" / UNIT).read_text()
        started = re.search(r"^ExecStart=(\S+) start$", unit, re.M).group(1)
        make_boot_files(
            self.tmp / "made",
            DBA_BOOT_PROGRAM=setting(script, "PROGRAM"),
            DBA_BOOT_RUN=started,
            DBA_PROFILE_DIR=ARGS.profile_dir,
            DBA_RUN_DIR=ARGS.run_dir,
            DBA_START_TIMEOUT=ARGS.start_timeout,
            DBA_DEFAULTS_FILE=ARGS.defaults_file,
            DBA_INIT_SCRIPT_NAME=ARGS.init_script,
        )
        for staged, made in ((SCRIPT, ARGS.init_script), (UNIT, "do_before_app.service"), (DEFAULTS, "do_before_app.default")):
            self.assertEqual((self.tmp / "image" / staged).read_text(), (self.tmp / "made" / made).read_text(), staged)


class InitScript(unittest.TestCase):
    """The init script as rc starts it under the shell given on the command
    line, made from the build's template with places of this test's own:
    the program (a stand-in), the profile and run folders, the defaults file
    and the file that names the boot."""

    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="dba-init-"))
        self.count = self.tmp / "count"
        self.program = self.tmp / "do_before_app"
        self.write_program(STAND_IN % dict(count=self.count))
        self.profiles = self.tmp / "profiles"
        self.profiles.mkdir()
        self.run_dir = self.tmp / "run"
        self.run_dir.mkdir()
        self.record = self.run_dir / "do_before_app.run"
        self.defaults = self.tmp / "default"
        self.boot_id = self.tmp / "boot_id"
        self.boot_id.write_text(THIS_BOOT + "\n")
        make_boot_files(
            self.tmp / "boot",
            DBA_BOOT_PROGRAM=self.program,
            DBA_PROFILE_DIR=self.profiles,
            DBA_RUN_DIR=self.run_dir,
            DBA_START_TIMEOUT=60,
            DBA_DEFAULTS_FILE=self.defaults,
            DBA_INIT_SCRIPT_NAME="do_before_app",
            DBA_BOOT_ID_FILE=self.boot_id,
        )
        self.script = self.tmp / "boot" / "do_before_app"
        self.script.chmod(0o755)
        # Every action runs with a PATH of decoys for the commands the script
        # uses: it must take its own.
        self.decoys = self.tmp / "decoys"
        self.decoys.mkdir()
        self.decoyed = self.tmp / "decoyed"
        for name in ("sleep", "mkdir", "rm", "ln", "mv", "kill", "cat", "printf", "timeout"):
            self.write("decoys/" + name, DECOY % dict(log=self.decoyed))

    def tearDown(self):
        ran = self.decoyed.read_text() if self.decoyed.exists() else ""
        shutil.rmtree(self.tmp)
        self.assertEqual(ran, "", "the script ran commands from its caller's PATH")

    def write(self, name, text, mode=0o755):
        path = self.tmp / name
        path.write_text(text)
        path.chmod(mode)
        return path

    def write_program(self, text, mode=0o755):
        self.write(self.program.name, text, mode)

    def set_defaults(self, text):
        self.defaults.write_text(text)

    def rc(self, action, status=0, env=None, wrap=()):
        env = dict(os.environ, PATH=str(self.decoys), STAND_IN_STATUS=str(status), **(env or {}))
        # Bounded: the script must never wait on anything, its standard
        # input included, and nothing it leaves behind may hold its output.
        # Its standard input is a pipe that nobody writes.
        return subprocess.run(
            list(wrap) + SHELL + [str(self.script)] + ([action] if action else []),
            env=env,
            stdin=subprocess.PIPE,
            capture_output=True,
            text=True,
            timeout=30,
        )

    def runs(self):
        return len(self.count.read_text().splitlines()) if self.count.exists() else 0

    def forget(self):
        """A new boot of a run folder that the boot empties."""
        for path in self.run_dir.iterdir():
            path.unlink()

    def test_start_runs_the_program_once_per_boot(self):
        # The three actions are one: whichever comes first runs the program,
        # and none runs it again.
        ran = "cwd=%s\nargs=0\nstdin=/dev/null\n" % self.profiles
        again = (
            "do_before_app: ran at boot and succeeded\n"
            "do_before_app: not run again before the next boot; the clock is left as it is\n"
        )
        actions = ("start", "restart", "force-reload")
        for first in actions:
            with self.subTest(first):
                self.forget()
                runs = self.runs()
                r = self.rc(first)
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, ran, ""))
                self.assertEqual(self.record.read_text(), "%s 0\n" % THIS_BOOT)
                for action in actions:
                    r = self.rc(action)
                    self.assertEqual((action, r.returncode, r.stdout, r.stderr), (action, 0, again, ""))
                self.assertEqual(self.runs(), runs + 1)
        # Nothing but the record is left in the run folder.
        self.assertEqual(list(self.run_dir.iterdir()), [self.record])

    def test_two_starts_at_once_run_it_once(self):
        # rc and a unit, or two units, at the same moment: one claims the
        # run, the other finds it claimed, whether there was no record or
        # one of an earlier boot to replace. The program runs until one
        # start has ended or both have run it (or 60 s have passed).
        go = self.tmp / "go"
        self.write_program(
            "#!/bin/sh\necho run >>%s\ni=0\nwhile [ ! -e %s ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
            % (self.count, go)
        )
        env = dict(os.environ, PATH=str(self.decoys))
        for left in (None, "%s 0\n" % ANOTHER_BOOT):
            with self.subTest(left=left):
                self.forget()
                go.unlink(missing_ok=True)
                if left:
                    self.record.write_text(left)
                runs = self.runs()
                starts = [
                    subprocess.Popen(
                        SHELL + [str(self.script), "start"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True
                    )
                    for _ in range(2)
                ]
                deadline = time.monotonic() + 60
                while all(p.poll() is None for p in starts) and self.runs() < runs + 2 and time.monotonic() < deadline:
                    time.sleep(0.02)
                go.touch()
                said = sorted(p.communicate(timeout=30)[0] for p in starts)
                self.assertEqual([p.returncode for p in starts], [0, 0])
                self.assertEqual(
                    said,
                    [
                        "",
                        "do_before_app: started at boot and has not ended (or its start was interrupted)\n"
                        "do_before_app: not run again before the next boot; the clock is left as it is\n",
                    ],
                )
                self.assertEqual(self.runs(), runs + 1)
                self.assertEqual(self.record.read_text(), "%s 0\n" % THIS_BOOT)
                self.assertEqual(list(self.run_dir.iterdir()), [self.record])

    def test_a_failed_run_is_reported_and_not_repeated(self):
        for status in (1, 255):
            with self.subTest(status=status):
                self.forget()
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
        self.set_defaults("START_TIMEOUT=1\n")
        for kind, text in (("ends when asked", HANGS), ("ignores TERM", HANGS_DEAF)):
            with self.subTest(kind):
                self.forget()
                self.write_program(text % dict(pid=pid_file))
                r = self.rc("start")
                self.assertEqual(
                    (r.returncode, r.stdout, r.stderr), (124, "", "do_before_app: did not end within 1 s and was ended\n")
                )
                self.assertTrue(ended(int(pid_file.read_text())))
                r = self.rc("status")
                self.assertEqual(
                    (r.returncode, r.stdout), (1, "do_before_app: ran at boot, did not end within 1 s and was ended\n")
                )

    def test_a_program_killed_from_outside_is_said_so(self):
        # Ended at once by a signal the script did not send (the OOM
        # killer's KILL, an administrator's TERM): no overrun.
        for signal, number in (("KILL", 9), ("TERM", 15)):
            with self.subTest(signal):
                self.forget()
                self.write_program(KILLED % dict(signal=signal))
                r = self.rc("start")
                self.assertEqual(
                    (r.returncode, r.stdout, r.stderr), (128 + number, "", "do_before_app: was killed by signal %s\n" % signal)
                )
                r = self.rc("status")
                self.assertEqual((r.returncode, r.stdout), (1, "do_before_app: ran at boot and was killed by signal %s\n" % signal))

    def test_what_is_missing_is_said_and_nothing_runs(self):
        program_missing = "was not run at boot: %s was missing or not executable" % self.program

        def no_program():
            self.program.unlink()

        def not_executable():
            self.program.chmod(0o644)

        def a_folder_as_program():
            self.program.unlink()
            self.program.mkdir()

        def no_profile_folder():
            self.profiles.rmdir()

        cases = [
            (no_program, 5, "is missing or not executable", program_missing),
            (not_executable, 5, "is missing or not executable", program_missing),
            (a_folder_as_program, 5, "is missing or not executable", program_missing),
            (
                no_profile_folder,
                6,
                "profile folder",
                "was not run at boot: the profile folder %s was missing" % self.profiles,
            ),
        ]
        for make, status, said, told in cases:
            with self.subTest(make.__name__):
                self.forget()
                make()
                r = self.rc("start")
                self.assertEqual((r.returncode, r.stdout), (status, ""))
                self.assertIn(said, r.stderr)
                self.assertIn("the clock is not set", r.stderr)
                r = self.rc("status")
                self.assertEqual((r.returncode, r.stdout), (1, "do_before_app: %s\n" % told))
                # Not even once the program is there.
                if self.program.is_dir():
                    self.program.rmdir()
                self.write_program(STAND_IN % dict(count=self.count))
                self.profiles.mkdir(exist_ok=True)
                r = self.rc("start")
                self.assertEqual(r.returncode, 0)
                self.assertTrue(r.stdout.startswith("do_before_app: %s" % told.split(":")[0]), r.stdout)
        self.assertEqual(self.runs(), 0)

    def test_a_run_folder_without_hard_links_keeps_the_record(self):
        # A vfat folder refuses the claim's link: the record is made all the
        # same. The system's ln is replaced by one that fails so, in a mount
        # namespace of the action's own.
        ln = os.path.realpath(shutil.which("ln", path="/sbin:/usr/sbin:/bin:/usr/bin"))
        unshare, mount = shutil.which("unshare"), shutil.which("mount")
        if subprocess.run([unshare, "--mount", "true"], capture_output=True).returncode != 0:
            if os.environ.get("DBA_REQUIRE_PREREQUISITES") == "1":
                self.fail("no mount namespace (DBA_REQUIRE_PREREQUISITES=1)")
            self.skipTest("no mount namespace")
        refusing = self.write("refusing_ln", "#!/bin/sh\necho 'ln: Operation not permitted' >&2\nexit 1\n")
        wrap = [unshare, "--mount", "/bin/sh", "-c", '%s --bind "$0" %s && exec "$@"' % (mount, ln), str(refusing)]
        self.record.write_text("%s 0\n" % ANOTHER_BOOT)
        for said in ("cwd=%s" % self.profiles, "do_before_app: ran at boot and succeeded"):
            r = self.rc("start", wrap=wrap)
            self.assertEqual((r.returncode, r.stdout.splitlines()[0], r.stderr), (0, said, ""))
        self.assertEqual(self.runs(), 1)
        self.assertEqual(list(self.run_dir.iterdir()), [self.record])
        self.assertEqual(self.record.read_text(), "%s 0\n" % THIS_BOOT)

    def test_a_missing_run_folder_is_made_and_the_program_runs(self):
        nowhere = self.tmp / "nowhere" / "run"
        self.set_defaults("RUN_DIR=%s\n" % nowhere)
        r = self.rc("status")
        self.assertEqual(
            (r.returncode, r.stdout),
            (4, "do_before_app: the run folder %s is missing: whether it ran since boot is not known\n" % nowhere),
        )
        r = self.rc("start")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertEqual((nowhere / self.record.name).read_text(), "%s 0\n" % THIS_BOOT)
        r = self.rc("start")
        self.assertEqual((r.returncode, r.stdout.splitlines()[0]), (0, "do_before_app: ran at boot and succeeded"))
        self.assertEqual(self.runs(), 1)

    def test_a_run_folder_that_takes_nothing_is_said_and_the_program_runs_all_the_same(self):
        # The clock matters more than the record: every start runs it. (A
        # full or read-only run folder is in the sequence sweep.)
        a_file = self.write("a_file", "")
        cases = [
            ("the run folder is a file", "RUN_DIR=%s\n" % a_file, 0),
            ("the run folder is under a file", "RUN_DIR=%s\n" % (a_file / "run"), 0),
            ("a folder in the record's place", "", 0),
            ("and the program fails", "", 255),
        ]
        self.record.mkdir()
        said = "the run cannot be recorded in %s (missing, full or read-only); the program is run all the same"
        for name, defaults, status in cases:
            with self.subTest(name):
                self.set_defaults(defaults)
                runs = self.runs()
                for _ in range(2):
                    r = self.rc("start", status=status)
                    self.assertEqual((r.returncode, r.stdout.splitlines()[0]), (status or 6, "cwd=%s" % self.profiles))
                    self.assertIn(said % (setting(defaults, "RUN_DIR") or self.run_dir), r.stderr)
                self.assertEqual(self.runs(), runs + 2)
        self.assertEqual(list(self.record.iterdir()), [])

    def test_what_another_boot_left_does_not_stop_the_run(self):
        # A run folder that outlived an earlier boot, which ran and succeeded
        # or was cut off while it ran.
        for left in ("0", "running"):
            with self.subTest(left):
                self.record.write_text("%s %s\n" % (ANOTHER_BOOT, left))
                runs = self.runs()
                r = self.rc("start")
                self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "cwd=%s\nargs=0\nstdin=/dev/null\n" % self.profiles, ""))
                self.assertEqual(self.runs(), runs + 1)
                # Only this boot's record is left, and it holds.
                self.assertEqual(list(self.run_dir.iterdir()), [self.record])
                self.assertEqual(self.record.read_text(), "%s 0\n" % THIS_BOOT)
                r = self.rc("start")
                self.assertEqual((r.returncode, r.stdout.splitlines()[0]), (0, "do_before_app: ran at boot and succeeded"))
                self.assertEqual(self.runs(), runs + 1)

    def test_each_boot_name_keeps_its_own_record(self):
        # What the kernel gives as the boot's name, and the name the record
        # then holds: "-" when there is no usable name.
        cases = [
            ("no /proc", None, "-"),
            ("a boot", ANOTHER_BOOT + "\n", ANOTHER_BOOT),
            ("not a name", "../../x\n", "-"),
            ("a name without its line end", ANOTHER_BOOT, "-"),
            ("empty", "", "-"),
        ]
        for name, text, kept in cases:
            with self.subTest(name):
                self.forget()
                self.boot_id.unlink(missing_ok=True)
                if text is not None:
                    self.boot_id.write_text(text)
                runs = self.runs()
                for _ in range(2):
                    r = self.rc("start")
                    self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(self.runs(), runs + 1)
                self.assertEqual(self.record.read_text(), "%s 0\n" % kept)
                r = self.rc("status")
                self.assertEqual((r.returncode, r.stdout), (0, "do_before_app: ran at boot and succeeded\n"))

    def test_a_record_without_the_boot_name_is_this_boots_and_gets_it(self):
        # Started before /proc was mounted, then again once it is: the
        # record gets the name, so that it holds whatever the next action
        # can read.
        self.boot_id.unlink()
        self.rc("start")
        self.assertEqual(self.record.read_text(), "- 0\n")
        self.boot_id.write_text(THIS_BOOT + "\n")
        r = self.rc("restart")
        self.assertEqual((r.returncode, r.stdout.splitlines()[0]), (0, "do_before_app: ran at boot and succeeded"))
        self.assertEqual(self.record.read_text(), "%s 0\n" % THIS_BOOT)
        # And once /proc is gone again, it is still this boot's.
        self.boot_id.unlink()
        r = self.rc("start")
        self.assertEqual((r.returncode, r.stdout.splitlines()[0]), (0, "do_before_app: ran at boot and succeeded"))
        self.assertEqual(self.runs(), 1)

    def test_a_record_that_is_not_complete_is_no_run(self):
        for text in ("", "%s" % THIS_BOOT, "%s 0" % THIS_BOOT, "%s \n" % THIS_BOOT, "%s 0 x\n" % THIS_BOOT, "%s 0x\n" % THIS_BOOT):
            with self.subTest(repr(text)):
                self.record.write_text(text)
                runs = self.runs()
                r = self.rc("status")
                self.assertEqual((r.returncode, r.stdout), (3, "do_before_app: has not run since boot\n"))
                r = self.rc("start")
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                self.assertEqual(self.runs(), runs + 1)
                self.assertEqual(self.record.read_text(), "%s 0\n" % THIS_BOOT)

    def test_settings_come_from_the_defaults_file_and_never_the_environment(self):
        elsewhere = self.tmp / "elsewhere"
        elsewhere.mkdir()
        other_program = self.write("other_program", "#!/bin/sh\necho other >>%s\n" % self.count)
        other_boot = self.write("other_boot_id", ANOTHER_BOOT + "\n", mode=0o644)
        # What a root shell may hold for something else.
        env = dict(
            PROGRAM=str(other_program),
            PROFILE_DIR=str(elsewhere),
            RUN_DIR=str(elsewhere),
            START_TIMEOUT="1",
            BOOT_ID_FILE=str(other_boot),
            DEFAULTS_FILE=str(other_boot),
        )
        r = self.rc("start", env=env)
        self.assertEqual((r.returncode, r.stdout.splitlines()[0], r.stderr), (0, "cwd=%s" % self.profiles, ""))
        self.assertEqual(self.record.read_text(), "%s 0\n" % THIS_BOOT)
        self.assertEqual(list(elsewhere.iterdir()), [])
        # The defaults file sets the three settings and no other, whatever
        # else it runs; what it cannot set keeps the image's value.
        self.forget()
        run_dir = self.tmp / "run2"
        self.set_defaults(
            "PROFILE_DIR=%s\nRUN_DIR=%s\nSTART_TIMEOUT=1\nPROGRAM=%s\nBOOT_ID_FILE=%s\nRECORD=%s/x\necho noise; cd /\n"
            % (elsewhere, run_dir, other_program, other_boot, elsewhere)
        )
        self.write_program(HANGS % dict(pid=self.tmp / "pid"))
        r = self.rc("start")
        self.assertEqual((r.returncode, r.stdout, r.stderr), (124, "", "do_before_app: did not end within 1 s and was ended\n"))
        self.assertEqual((run_dir / self.record.name).read_text(), "%s 124\n" % THIS_BOOT)
        self.assertEqual(list(self.run_dir.iterdir()), [])
        self.write_program(STAND_IN % dict(count=self.count))
        cases = [
            (
                "a relative folder and a bound that is no number",
                "PROFILE_DIR=here\nRUN_DIR=run\nSTART_TIMEOUT=1s\n",
                [
                    "PROFILE_DIR in %s is not an absolute path; %s is used" % (self.defaults, self.profiles),
                    "RUN_DIR in %s is not an absolute path; %s is used" % (self.defaults, self.run_dir),
                    "START_TIMEOUT in %s is not a whole number of seconds; 60 is used" % self.defaults,
                ],
            ),
            ("a line end in a value", "RUN_DIR='%s\n/x'\n" % run_dir, ["%s could not be read as settings; the image's are used" % self.defaults]),
            ("an exit", "RUN_DIR=%s\nexit 0\n" % run_dir, ["%s could not be read as settings; the image's are used" % self.defaults]),
            ("not shell", "RUN_DIR=%s\nif\n" % run_dir, ["%s could not be read as settings; the image's are used" % self.defaults]),
        ]
        for name, text, said in cases:
            with self.subTest(name):
                self.forget()
                self.set_defaults(text)
                r = self.rc("start")
                self.assertEqual((r.returncode, r.stdout.splitlines()[0]), (0, "cwd=%s" % self.profiles))
                self.assertEqual(r.stderr, "".join("do_before_app: %s\n" % s for s in said))
                self.assertTrue(self.record.exists())

    def test_status_tells_whether_and_how_it_ran(self):
        r = self.rc("status")
        self.assertEqual((r.returncode, r.stdout), (3, "do_before_app: has not run since boot\n"))
        self.rc("start")
        r = self.rc("status")
        self.assertEqual((r.returncode, r.stdout), (0, "do_before_app: ran at boot and succeeded\n"))
        # While another action runs it (or after one was cut off): told, and
        # not started a second time.
        self.record.write_text("%s running\n" % THIS_BOOT)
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
        self.assertFalse(self.record.exists())
        self.assertEqual(self.runs(), 0)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the build tree to stage from")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--init-script", required=True, help="the init script's name the build was configured with")
    parser.add_argument("--defaults-file", required=True, help="the defaults file the build was configured with")
    parser.add_argument("--boot-run", required=True, help="the script's copy the unit runs, as the build places it")
    parser.add_argument("--shell", default="sh", help="the shell that runs the init script, e.g. 'busybox sh'")
    parser.add_argument("--profile-dir", required=True, help="the profile folder the build was configured with")
    parser.add_argument("--run-dir", required=True, help="the run folder the build was configured with")
    parser.add_argument("--start-timeout", required=True, help="the bound the build was configured with")
    ARGS = driver.options(parser)
    global SHELL, SCRIPT, BOOT_RUN, DEFAULTS
    SCRIPT = "etc/init.d/" + ARGS.init_script
    BOOT_RUN = ARGS.boot_run.lstrip("/")
    DEFAULTS = ARGS.defaults_file.lstrip("/")
    SHELL = shlex.split(ARGS.shell)
    found = shutil.which(SHELL[0])
    if not found:
        parser.error("%s not found (Debian package %s)" % (SHELL[0], SHELL[0]))
    SHELL[0] = found
    driver.run_tests()


if __name__ == "__main__":
    main()
