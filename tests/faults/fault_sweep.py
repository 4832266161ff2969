#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs do_before_app on the simulated board once per failure point of its
profile load, failing that point, and checks every run.

The failure points come from one run that only counts (tests/faults/): each
system call on the profile (stat, open, fstat, every read) with EIO and
EINTR, and each read cut short; the first call of each kind interrupted as
many times in a row as the loader continues (it must load) and once more (it
must fail); then each allocation from the load's start to its end (not with
--syscalls-only, for a sanitized build). The profile is a file, or one built
by tests/faults/worst_profiles.py to reach the allocations that only long
values and the bounds' edges make.

Every run must end by itself, with status 0 or 255 and nothing on standard
error. Status 255 is a failed load: the log is the entry point's one message
and the board saw no clock change and no RTC access. Status 0 is a load as if
nothing had failed: the very log and board events of the run without faults.
An interrupted call or a short read must not fail the load; EIO must.

Every run is started through tests/e2e/simboard.py, which sets the board
up and drops the right to set the real clock (scripts/without-clock-right).
"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

from simboard import Board, Runner
import worst_profiles

# The RTC is later than the minimum time, so a good load copies it into the
# system clock; the two GPIO lines are inputs already, variant 0.
RTC_SECONDS = 1700000000
CLOCK_SECONDS = 1600000000
GPIO = {line: {"direction": b"in\n", "value": b"0\n"} for line in (4, 5)}
FAILED_LOG = b"File(product/exe/do_before_app/do_before_app.cpp) sc_load_config failed\n"
CLOCK_EVENTS = ("settimeofday", "clock_settime", "rtc_")
RUN_SECONDS = 10


def interruptions_max():
    """The loader's SC_PROFILE_INTERRUPTIONS_MAX, from its header."""
    header = Path(__file__).resolve().parents[2] / "sc" / "sc_profile_file.h"
    found = re.search(r"#define SC_PROFILE_INTERRUPTIONS_MAX (\d+)", header.read_text())
    if found is None:
        raise SystemExit(f"fault_sweep: no SC_PROFILE_INTERRUPTIONS_MAX in {header}")
    return int(found.group(1))


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True, help="the do_before_app executable")
    parser.add_argument("--board", required=True, help="libsimboard.so")
    parser.add_argument("--faults", required=True, help="libprofile_faults.so")
    profile = parser.add_mutually_exclusive_group(required=True)
    profile.add_argument("--profile", help="the dvr.xml to load")
    profile.add_argument("--built", choices=sorted(worst_profiles.PROFILES),
                         help="load a profile of tests/faults/worst_profiles.py instead")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--syscalls-only", action="store_true",
                        help="fail no allocation (a sanitized build, whose runtime has its own allocator)")
    return parser.parse_args()


class Result:
    def __init__(self, spec, status, stdout, stderr, events, report):
        self.spec = spec
        self.status = status
        self.stdout = stdout
        self.stderr = stderr
        self.events = events
        self.report = report


def run(args, runner, spec):
    """One run with PROFILE_FAULTS=spec (None: count only) on a fresh board."""
    with tempfile.TemporaryDirectory(prefix="fault_sweep.") as tmp:
        report = os.path.join(tmp, "report")
        env = {"PROFILE_FAULTS_REPORT": report}
        # A sanitized build finds its runtime behind the two preloads, which
        # define no allocator then.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        if spec is not None:
            env["PROFILE_FAULTS"] = spec
        board = Board(profile=args.profile_bytes, rtc=RTC_SECONDS, clock=CLOCK_SECONDS, gpio=GPIO,
                      preload_ahead=[args.faults], env=env)
        try:
            done = runner.run(board)
        except subprocess.TimeoutExpired:
            return Result(spec, "hung", b"", b"", [], [])
        lines = open(report).read().splitlines() if os.path.exists(report) else []
        return Result(spec, done.status, done.log, done.stderr, done.events, lines)


def verdict(result, baseline):
    """None when the run is one the start-up allows, else what is wrong."""
    if result.status == "hung":
        return f"did not end within {RUN_SECONDS} s"
    if result.stderr:
        return "wrote to standard error: " + result.stderr.decode("utf-8", "replace")[:400]
    if result.status == 255:
        if result.stdout != FAILED_LOG:
            return f"failed with the log {result.stdout!r}"
        touched = [e for e in result.events if e.startswith(CLOCK_EVENTS)]
        if touched:
            return f"failed but touched the clock or the RTC: {touched}"
        return None
    if result.status == 0:
        if result.stdout != baseline.stdout:
            return f"loaded with the log {result.stdout!r}, not {baseline.stdout!r}"
        if result.events != baseline.events:
            return f"loaded with the events {result.events}, not {baseline.events}"
        return None
    return f"ended with status {result.status}"


def main():
    args = parse_args()
    # A fault asked for from outside would fail the counting run too.
    os.environ.pop("PROFILE_FAULTS", None)
    if args.built is not None:
        args.profile_bytes = worst_profiles.build(args.built)
    else:
        with open(args.profile, "rb") as f:
            args.profile_bytes = f.read()
    runner = Runner(args.exe, args.board, timeout=RUN_SECONDS)
    baseline = run(args, runner, None)
    if baseline.status != 0 or verdict(baseline, baseline) is not None:
        print(f"fault_sweep: the run without faults fails: status {baseline.status}, "
              f"log {baseline.stdout!r}, stderr {baseline.stderr!r}")
        return 1
    calls = [line.split()[1] for line in baseline.report if line.startswith("syscall ")]
    allocations = next(int(line.split()[1]) for line in baseline.report if line.startswith("allocations "))
    if calls[:3] != ["stat", "open", "fstat"] or "read" not in calls or (allocations == 0) != args.syscalls_only:
        print(f"fault_sweep: the counting run saw {calls} and {allocations} allocations")
        return 1

    # What each system-call fault must give: 255 (failed) or 0 (loaded).
    points = []
    for n, call in enumerate(calls, 1):
        points.append((f"syscall:{n}:eio", 255))
        points.append((f"syscall:{n}:eintr", 0))
        if call == "read":
            points.append((f"syscall:{n}:short", 0))
    # The first call of each kind interrupted as often in a row as the loader
    # continues, and once more.
    most = interruptions_max()
    for call in dict.fromkeys(calls):
        n = calls.index(call) + 1
        points.append((f"syscall:{n}:eintr:{most}", 0))
        points.append((f"syscall:{n}:eintr:{most + 1}", 255))
    if not args.syscalls_only:
        points += [(f"alloc:{n}", None) for n in range(1, allocations + 1)]

    failures = []
    outcomes = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {pool.submit(run, args, runner, spec): (spec, want) for spec, want in points}
        for future in concurrent.futures.as_completed(futures):
            spec, want = futures[future]
            result = future.result()
            problem = verdict(result, baseline)
            if problem is None and want is not None and result.status != want:
                problem = f"ended with status {result.status}, not {want}"
            kind = spec.split(":")[0] if spec.startswith("alloc") else spec.split(":", 2)[2].replace(":", " x")
            key = (kind, result.status)
            outcomes[key] = outcomes.get(key, 0) + 1
            if problem is not None:
                failures.append(f"{spec}: {problem}")

    print(f"fault_sweep: system calls on the profile: {' '.join(calls)}; "
          f"allocations in the load: {allocations}; {len(points)} failure points")
    for (kind, status), count in sorted(outcomes.items(), key=str):
        print(f"fault_sweep:   {kind}: {count} runs ended with status {status}")
    for line in sorted(failures):
        print("fault_sweep: FAILED " + line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
