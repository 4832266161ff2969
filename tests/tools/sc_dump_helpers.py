# SPDX-License-Identifier: MIT
"""What the tests of tools/ share: sc_dump run on files made for one run,
and what the program does at boot by sc_dump's name for it."""

import os
import subprocess
import tempfile


def run_on_files(command, files, *args, timeout=120):
    """Runs command with args, then the names of files, (name, bytes or None
    for no such file), in a folder of their own that is its working folder,
    without the simulated board's environment."""
    env = {k: v for k, v in os.environ.items() if k not in ("SIMBOARD_DIR", "LD_PRELOAD")}
    with tempfile.TemporaryDirectory() as tmp:
        for name, data in files:
            if data is not None:
                with open(os.path.join(tmp, name), "wb") as f:
                    f.write(data)
        return subprocess.run(list(command) + list(args) + [name for name, _ in files], cwd=tmp, env=env,
                              capture_output=True, timeout=timeout)


BEFORE = 1700000000  # the board's clock before a run
RTC = 1800000000  # the board's RTC, past the minimum: a clock from it is this


def outcome(clock):
    """What the program leaves after a boot on such a board, (exit status,
    clock, RTC), by sc_dump's name for what it does with the clock."""
    from simboard import MIN_TIME
    return {
        "from_rtc": (0, RTC, RTC),
        "minimum": (0, MIN_TIME, RTC),
        "minimum_board_without_rtc": (0, MIN_TIME, RTC),
        "load_fails": (255, BEFORE, RTC),
    }[clock]


def boot_on(runner, profile):
    """The program's run with this profile on such a board: (exit status,
    clock, RTC)."""
    from simboard import Board
    run = runner.run(Board(profile=profile, rtc=RTC, clock=BEFORE))
    return run.status, run.clock, run.rtc
