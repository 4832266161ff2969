# SPDX-License-Identifier: MIT
"""The init script's rule, over every sequence of starts interleaved with
changes of what the script finds between them: the boot's name unreadable
(no /proc), one boot's or the next boot's; the run folder writable, full,
read-only, or missing where it cannot be made. Under each shell given, with
a stand-in program that counts its runs, inside a mount namespace of its own
(a full folder is a small tmpfs, a read-only one a tmpfs remounted so, since
root ignores file modes), so that nothing is mounted on the machine.

Checked at every step: the start's status and whether it ran the program,
and what the status action then gives, against the rule the manual page
gives. Checked for every sequence, by boot:
  - at most one run per boot wherever the run can be recorded: once a start
    has run the program with the folder writable, no later start of that
    boot runs it, but where the folder is missing (its record out of reach);
  - exactly one run at a boot with a start, but where the script cannot
    tell the boots apart: the folder kept a record of an earlier boot that
    holds no boot name, or every start of the boot found the name
    unreadable (the one assumption the manual page states);
and the shells must give the same verdict on every sequence.

start, restart and force-reload are one action of the script (its tests
show it); the sweep takes them in turn. The stand-in ends with 0, or at each
second action is killed by KILL, as by the OOM killer: the script did not
send it, so it is said as a death by a signal, not an overrun."""

import argparse
import ctypes
import errno
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import driver

BOOT_FILES = Path(__file__).resolve().parent.parent.parent / "init" / "boot_files.cmake"

# What the script may find at a step: the boot's name, and the run folder.
BOOT_IDS = ("unreadable", "A", "B")
FOLDERS = ("writable", "full", "read-only", "missing")
ENVS = [(b, f) for b in BOOT_IDS for f in FOLDERS]
# Steps per sequence; every shorter sequence is a prefix of a longer one and
# is checked as well.
LENGTH = 3
NAMES = {"A": "0123abcd-0000-4000-8000-00000000000a", "B": "0123abcd-0000-4000-8000-00000000000b"}
ACTIONS = ("start", "restart", "force-reload")
# The stand-in's end at each step of a sequence.
OUTCOMES = ("0", "KILL", "0")
KILLED = 128 + 9
# start's status when the program succeeded but its run was not recorded.
NOT_RECORDED = 6

STAND_IN = """#!/bin/sh
echo run >>"%(count)s"
read -r outcome <"%(outcome)s"
[ "$outcome" = 0 ] || kill -"$outcome" $$
exit 0
"""

MS_RDONLY = 1
MS_REMOUNT = 32
MS_MOVE = 8192
MS_REC = 16384
MS_PRIVATE = 1 << 18
CLONE_NEWNS = 0x00020000
LIBC = ctypes.CDLL(None, use_errno=True)


def _call(what, result):
    if result != 0:
        e = ctypes.get_errno()
        raise OSError(e, "%s: %s" % (what, os.strerror(e)))


def mount(source, target, fstype, flags=0, data=""):
    _call(
        "mount %s" % target,
        LIBC.mount(source.encode(), str(target).encode(), fstype.encode() if fstype else None, flags, data.encode()),
    )


def monotonic(seq):
    """Boot names only go forward: after B, never A."""
    ids = [b for b, _ in seq if b != "unreadable"]
    return "A" not in ids[ids.index("B") :] if "B" in ids else True


def boots_of(seq):
    """The true boot of each step: the next name readable at or after it
    (an action before /proc is mounted belongs to the boot that follows),
    else the last one before it, else the first boot."""
    out = []
    for i in range(len(seq)):
        later = [b for b, _ in seq[i:] if b != "unreadable"]
        earlier = [b for b, _ in seq[:i] if b != "unreadable"]
        out.append(later[0] if later else earlier[-1] if earlier else "A")
    return out


def expected(record, env, step):
    """The documented rule for one start: (status, ran, record after). The
    record is None or (name, status), the name "-" where it was not
    readable; a name that cannot be read matches any."""
    boot, folder = env
    name = NAMES.get(boot, "-")
    outcome = KILLED if OUTCOMES[step] == "KILL" else 0
    if folder != "missing" and record is not None and (record[0] == name or "-" in (record[0], name)):
        if record[0] == "-" and name != "-" and folder == "writable":
            record = (name, record[1])
        return 0, False, record
    if folder == "writable":
        return outcome, True, (name, outcome)
    return outcome or NOT_RECORDED, True, record


def expected_status(record, env):
    """What status gives after a start, by the same rule."""
    boot, folder = env
    name = NAMES.get(boot, "-")
    if folder == "missing":
        return 4
    if record is not None and (record[0] == name or "-" in (record[0], name)):
        return {0: 0, "running": 4}.get(record[1], 1)
    return 3


def violations(seq, ran):
    """The once-per-boot rule over one whole sequence, from the true boots."""
    found = []
    boots = boots_of(seq)
    for boot in sorted(set(boots)):
        steps = [i for i, b in enumerate(boots) if b == boot]
        recorded = None
        for i in steps:
            if recorded is not None and ran[i] and seq[i][1] != "missing":
                found.append("boot %s: run again at step %d after the run recorded at step %d" % (boot, i, recorded))
            if recorded is None and ran[i] and seq[i][1] == "writable":
                recorded = i
        if any(ran[i] for i in steps):
            continue
        # No run at this boot: only where the script cannot tell it from an
        # earlier one.
        before = [i for i, b in enumerate(boots) if b != boot and i < steps[0]]
        kept = [i for i in before if ran[i] and seq[i][1] == "writable"]
        if kept:
            last = kept[-1]
            # The record holds a name once a start of its boot with the name
            # readable could write it.
            named = any(
                seq[i][0] != "unreadable" and seq[i][1] == "writable" for i in before if i >= last and boots[i] == boots[last]
            )
            if not named or all(seq[i][0] == "unreadable" for i in steps):
                continue
        found.append("boot %s: started at steps %s and never run" % (boot, steps))
    return found


class Sweep:
    """One shell's run of every sequence, in a mount namespace of its own."""

    def __init__(self, shell, cmake):
        self.shell = shell
        self.tmp = Path(tempfile.mkdtemp(prefix="dba-sequences-"))
        self.parent = self.tmp / "parent"
        self.run_dir = self.parent / "run"
        self.aside = self.tmp / "aside"
        for d in (self.parent, self.aside, self.tmp / "profiles"):
            d.mkdir()
        self.count = self.tmp / "count"
        self.outcome = self.tmp / "outcome"
        self.boot_id = self.tmp / "boot_id"
        program = self.tmp / "do_before_app"
        program.write_text(STAND_IN % dict(count=self.count, outcome=self.outcome))
        program.chmod(0o755)
        subprocess.run(
            [cmake, "-D", "OUT=%s" % (self.tmp / "boot")]
            + [
                "-D%s=%s" % kv
                for kv in dict(
                    DBA_BOOT_PROGRAM=program,
                    DBA_PROFILE_DIR=self.tmp / "profiles",
                    DBA_RUN_DIR=self.run_dir,
                    DBA_START_TIMEOUT=30,
                    DBA_DEFAULTS_FILE=self.tmp / "default",
                    DBA_INIT_SCRIPT_NAME="do_before_app",
                    DBA_BOOT_ID_FILE=self.boot_id,
                ).items()
            ]
            + ["-P", str(BOOT_FILES)],
            check=True,
            capture_output=True,
        )
        self.script = self.tmp / "boot" / "do_before_app"
        # Nothing from this process's environment: the script sets its own.
        self.env = {}
        # The parent is read-only but while the folder changes, so that the
        # script cannot make a missing one.
        mount("dba-parent", self.parent, "tmpfs", 0, "size=64k,mode=755")
        self.run_dir.mkdir()
        mount("dba-run", self.run_dir, "tmpfs", 0, "size=16k,mode=755")
        mount("", self.parent, None, MS_REMOUNT | MS_RDONLY, "size=64k,mode=755")
        self.folder = "writable"

    def close(self):
        self.set_folder("writable")
        subprocess.run(["umount", "-R", str(self.parent)], check=False)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def parent_writable(self, writable):
        mount("", self.parent, None, MS_REMOUNT | (0 if writable else MS_RDONLY), "size=64k,mode=755")

    def set_folder(self, folder):
        if folder == self.folder:
            return
        # Back to writable first.
        if self.folder == "missing":
            self.parent_writable(True)
            self.run_dir.mkdir()
            mount(str(self.aside), self.run_dir, None, MS_MOVE)
            self.parent_writable(False)
        elif self.folder == "read-only":
            mount("", self.run_dir, None, MS_REMOUNT, "size=16k,mode=755")
        elif self.folder == "full":
            (self.run_dir / "filler").unlink()
        if folder == "full":
            with open(self.run_dir / "filler", "wb", buffering=0) as f:
                try:
                    while True:
                        f.write(b"\0" * 4096)
                except OSError as e:
                    if e.errno != errno.ENOSPC:
                        raise
        elif folder == "read-only":
            mount("", self.run_dir, None, MS_REMOUNT | MS_RDONLY, "size=16k,mode=755")
        elif folder == "missing":
            mount(str(self.run_dir), self.aside, None, MS_MOVE)
            self.parent_writable(True)
            self.run_dir.rmdir()
            self.parent_writable(False)
        self.folder = folder

    def snapshot(self):
        """The run folder's files and the count, to come back to."""
        store = self.aside if self.folder == "missing" else self.run_dir
        files = {p.name: p.read_bytes() for p in store.iterdir() if p.name != "filler"}
        return files, self.runs()

    def restore(self, snap):
        files, runs = snap
        self.set_folder("writable")
        for p in self.run_dir.iterdir():
            p.unlink()
        for name, data in files.items():
            (self.run_dir / name).write_bytes(data)
        self.count.write_text("run\n" * runs)

    def runs(self):
        return len(self.count.read_text().splitlines()) if self.count.exists() else 0

    def step(self, env, i):
        boot, folder = env
        if boot == "unreadable":
            self.boot_id.unlink(missing_ok=True)
        else:
            self.boot_id.write_text(NAMES[boot] + "\n")
        self.set_folder(folder)
        self.outcome.write_text(OUTCOMES[i] + "\n")
        before = self.runs()
        r = subprocess.run(
            self.shell + [str(self.script), ACTIONS[i % len(ACTIONS)]],
            env=self.env,
            stdin=subprocess.DEVNULL,
            capture_output=True,
            text=True,
            timeout=30,
        )
        ran = self.runs() - before
        if ran > 1:
            raise AssertionError("one start ran the program %d times" % ran)
        # What status then says, in the same place: it runs nothing.
        told = subprocess.run(
            self.shell + [str(self.script), "status"],
            env=self.env,
            stdin=subprocess.DEVNULL,
            capture_output=True,
            text=True,
            timeout=30,
        )
        if self.runs() != before + ran:
            raise AssertionError("status ran the program")
        return r.returncode, bool(ran), told.returncode

    def sweep(self):
        """{sequence: [(start's status, whether it ran the program, status's
        status) per step]} for every sequence up to
        LENGTH steps, each prefix run once."""
        verdicts = {}
        self.count.write_text("")

        def walk(prefix, results, snap):
            for env in ENVS:
                seq = prefix + [env]
                if not monotonic(seq):
                    continue
                self.restore(snap)
                got = self.step(env, len(prefix))
                verdicts[json.dumps(seq)] = results + [got]
                if len(seq) < LENGTH:
                    walk(seq, results + [got], self.snapshot())

        walk([], [], ({}, 0))
        return verdicts


def judge(verdicts):
    """What is wrong in one shell's verdicts: a status or a run the rule does
    not give, or a sequence that breaks the once-per-boot rule."""
    wrong = []
    for key, got in sorted(verdicts.items()):
        seq = [tuple(e) for e in json.loads(key)]
        record = None
        want = []
        for i, env in enumerate(seq):
            status, ran, record = expected(record, env, i)
            want.append((status, ran, expected_status(record, env)))
        got = [tuple(g) for g in got]
        if got != want:
            wrong.append("%s: got %s, the rule gives %s" % (seq, got, want))
        for v in violations(seq, [r for _, r, _ in got]):
            wrong.append("%s: %s" % (seq, v))
    return wrong


class Sequences(unittest.TestCase):
    def test_every_sequence_keeps_the_rule_under_every_shell(self):
        results = {}
        # One process per shell, side by side, each in its own namespace.
        procs = {
            shell: subprocess.Popen(
                [sys.executable, __file__, "--cmake", ARGS.cmake, "--inside", shell],
                stdout=subprocess.PIPE,
                stderr=subprocess.PIPE,
                text=True,
            )
            for shell in ARGS.shell
        }
        for shell, p in procs.items():
            out, err = p.communicate(timeout=600)
            self.assertEqual(p.returncode, 0, "%s: %s" % (shell, err))
            results[shell] = json.loads(out)
        for shell, verdicts in results.items():
            wrong = judge(verdicts)
            if wrong:
                self.fail("%s: %d wrong in %d sequences, e.g.\n%s" % (shell, len(wrong), len(verdicts), "\n".join(wrong[:20])))
        first, *others = ARGS.shell
        for shell in others:
            differ = [k for k in results[first] if results[first][k] != results[shell].get(k)]
            if differ or len(results[first]) != len(results[shell]):
                self.fail("%s and %s differ on %d sequences, e.g.\n%s" % (first, shell, len(differ), "\n".join(differ[:20])))
        print("%d sequences under %s" % (len(results[first]), ", ".join(ARGS.shell)), file=sys.stderr)


def inside(shell, cmake):
    """In a mount namespace of this process's own: every sequence under one
    shell, as JSON on standard output."""
    _call("unshare", LIBC.unshare(CLONE_NEWNS))
    mount("none", "/", None, MS_REC | MS_PRIVATE)
    command = shlex.split(shell)
    command[0] = shutil.which(command[0])
    sweep = Sweep(command, cmake)
    try:
        json.dump(sweep.sweep(), sys.stdout)
    finally:
        sweep.close()


def mounts_possible():
    """Whether this process may make a mount namespace: a child tries."""
    r = subprocess.run(["unshare", "--mount", "true"], capture_output=True, text=True)
    return r.returncode == 0, r.stderr.strip()


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--shell", action="append", default=[], help="a shell that runs the init script, e.g. 'busybox sh'")
    parser.add_argument("--inside", help=argparse.SUPPRESS)
    ARGS = driver.options(parser)
    if ARGS.inside:
        inside(ARGS.inside, ARGS.cmake)
        return 0
    for shell in ARGS.shell:
        name = shlex.split(shell)[0]
        if not shutil.which(name):
            parser.error("%s not found (Debian package %s)" % (name, name))
    ok, why = mounts_possible()
    if not ok:
        # The test command runs as root, where mounts work.
        return driver.prerequisite_missing("no mount namespace: %s" % why)
    return driver.run_tests(exit=False)


if __name__ == "__main__":
    sys.exit(main())
