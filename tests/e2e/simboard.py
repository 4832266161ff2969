# SPDX-License-Identifier: MIT
"""Runs the real do_before_app on a simulated board folder and reads back what
happened: the log (the program's standard output), the exit status, the events
the board recorded, and the final system clock and RTC."""

import os
import shlex
import subprocess
from contextlib import ExitStack
import tempfile
from dataclasses import dataclass, field
from pathlib import Path
from typing import Dict, List, Optional, Tuple, Union

WITHOUT_CLOCK_RIGHT = Path(__file__).resolve().parents[2] / "scripts" / "without-clock-right"

ENTRY_POINT = "product/exe/do_before_app/do_before_app.cpp"
MIN_TIME = 1562112000


# In place of a GPIO file's content: a FIFO stands there instead of a file.
FIFO = "FIFO"


def file_line(text: str) -> str:
    """One of the entry point's messages, which carry its source path."""
    return "File(%s) %s" % (ENTRY_POINT, text)


@dataclass
class Board:
    profile: Optional[Union[str, bytes]] = None  # text or bytes of dvr.xml; None: no file at all
    rtc: Optional[int] = None  # RTC seconds (UTC); None: no /dev/rtc0
    rtc_read_fail: Optional[str] = None  # "N" or "all"
    rtc_reads: Optional[List[str]] = None  # the read script (sim/README.md); None: no script
    rtc_set_fail: bool = False
    kill_at: Optional[str] = None  # "EVENT [N]": the board kills the program right after that event
    clock: int = 1700000000  # the simulated system clock before the run
    clock_fail: bool = False
    clock_sets: Optional[List[str]] = None  # "ok" or "EPERM" for each clock change in turn (sim/README.md)
    # Each line's files by name: bytes, or FIFO.
    gpio: Dict[int, Dict[str, Union[bytes, str]]] = field(default_factory=dict)
    tz: Optional[str] = None  # TZ of the program; None: unset
    preload: List[str] = field(default_factory=list)  # more libraries to preload
    preload_ahead: List[str] = field(default_factory=list)  # preloaded ahead of the board, seeing its calls first
    env: Dict[str, str] = field(default_factory=dict)  # more environment
    args: List[str] = field(default_factory=list)  # the program's command-line arguments
    # Where the program's standard output goes: "capture" (read back as the
    # log), "closed-pipe" (a pipe whose reader is gone), "full" (/dev/full)
    # or "closed" (no descriptor 1 at all).
    stdout: str = "capture"
    closed: Tuple[int, ...] = ()  # standard descriptors closed when the program starts
    timeout: Optional[float] = None  # seconds for this run; None: the runner's


@dataclass
class Run:
    status: int
    log: bytes
    stderr: bytes
    events: List[str]
    clock: int
    rtc: Optional[int]
    gpio: Dict[int, Dict[str, Union[bytes, str]]]
    profile: Optional[bytes]  # dvr.xml after the run
    rtc_written: Optional[bytes]  # what reached the RTC's descriptor behind the board; None: never opened

    def events_of(self, *kinds: str) -> List[str]:
        return [e for e in self.events if e.split(" ", 1)[0] in kinds]


def add_runner_arguments(parser) -> None:
    """The options of every test program that runs the executable on the board."""
    parser.add_argument("--exe", required=True)
    parser.add_argument("--lib", required=True)
    parser.add_argument("--emulator", default="")


def quoted(content: bytes) -> str:
    """A GPIO file's content as the board's description quotes it."""
    text = ""
    for byte in content:
        c = chr(byte)
        text += {"\n": "\\n", "\\": "\\\\", '"': '\\"'}.get(c, c if 0x20 <= byte < 0x7F else "\\x%02x" % byte)
    return '"' + text + '"'


def describe(board: Board) -> str:
    """The board folder's part of a Board, in the description simboard-setup
    writes (sim/README.md, "Describing a board")."""
    lines = ["clock %d" % board.clock]
    if board.rtc is not None:
        lines.append("rtc %d" % board.rtc)
        if board.rtc_read_fail is not None:
            lines.append("rtc_read_fail " + board.rtc_read_fail)
        if board.rtc_reads is not None:
            lines.append(" ".join(["rtc_reads"] + board.rtc_reads))
        if board.rtc_set_fail:
            lines.append("rtc_set_fail")
    if board.kill_at is not None:
        lines.append("kill_at " + board.kill_at)
    if board.clock_fail:
        lines.append("clock_fail")
    if board.clock_sets is not None:
        lines.append(" ".join(["clock_sets"] + board.clock_sets))
    for line, files in board.gpio.items():
        lines.append("gpio %d" % line)
        for name, content in files.items():
            lines.append("gpio %d %s %s" % (line, name, "fifo" if content == FIFO else quoted(content)))
    return "".join(line + "\n" for line in lines)


def set_up(folder: Union[str, Path], board: Board, lib: str, emulator: List[str] = (),
           timeout: Optional[float] = 60) -> None:
    """Writes the board folder of a Board through the board's one writer,
    simboard-setup, built beside the board library LIB; a cross build's runs
    under its emulator, as the program does."""
    setup = os.path.join(os.path.dirname(os.path.abspath(lib)), "simboard-setup")
    subprocess.run(list(emulator) + [setup, str(folder)], input=describe(board).encode(), check=True,
                   timeout=timeout)


class Runner:
    def __init__(self, exe: str, lib: str, emulator: str = "", timeout: float = 60):
        self.exe = os.path.abspath(exe)
        self.lib = os.path.abspath(lib)
        # Without the board, or its writer beside it, the program would run
        # bare: refuse instead.
        for path in (self.exe, self.lib, os.path.join(os.path.dirname(self.lib), "simboard-setup")):
            if not os.path.isfile(path):
                raise FileNotFoundError("simboard: no such file: " + path)
        self.emulator = shlex.split(emulator)
        self.timeout = timeout  # seconds; a run past it raises subprocess.TimeoutExpired

    @classmethod
    def from_arguments(cls, args) -> "Runner":
        """The runner that add_runner_arguments' options name."""
        return cls(args.exe, args.lib, args.emulator)

    def _command(self, preload: str, closed: List[int]) -> List[str]:
        # The descriptors are closed right before env(1) or the emulator starts
        # the program, so that nothing on the way takes their numbers first.
        closing = []
        if closed:
            closing = ["sh", "-c", 'exec "$@" ' + " ".join("%d>&-" % fd for fd in closed), "sh"]
        if self.emulator:
            # The emulator hands its own environment on to the program, all
            # but the preload, which would land in the emulator process itself.
            cmd = closing + list(self.emulator) + ["-E", "LD_PRELOAD=" + preload, self.exe]
        else:
            # Set by env(1) at the last step, so that only the program gets it.
            cmd = closing + ["env", "LD_PRELOAD=" + preload, self.exe]
        # Belt and braces: the program must never hold the right to set the
        # real clock, even if the simulated board failed to interpose.
        return [str(WITHOUT_CLOCK_RIGHT)] + cmd

    def run(self, board: Board) -> Run:
        with tempfile.TemporaryDirectory(prefix="dba-e2e-") as tmp:
            root = Path(tmp)
            sim = root / "board"
            work = root / "work"
            sim.mkdir()
            work.mkdir()
            if isinstance(board.profile, bytes):
                (work / "dvr.xml").write_bytes(board.profile)
            elif board.profile is not None:
                (work / "dvr.xml").write_text(board.profile)
            set_up(sim, board, self.lib, self.emulator, self.timeout)
            env = {k: v for k, v in os.environ.items() if k not in ("TZ", "LD_PRELOAD")}
            env["SIMBOARD_DIR"] = str(sim)
            if board.tz is not None:
                env["TZ"] = board.tz
            env.update(board.env)
            preload = ":".join(os.path.abspath(p) for p in board.preload_ahead + [self.lib] + board.preload)
            closed = set(board.closed)
            with ExitStack() as stack:
                out = subprocess.PIPE
                if board.stdout == "closed-pipe":
                    reader, writer = os.pipe()
                    os.close(reader)
                    out = stack.enter_context(os.fdopen(writer, "wb"))
                elif board.stdout == "full":
                    out = stack.enter_context(open("/dev/full", "wb"))
                elif board.stdout == "closed":
                    closed.add(1)
                elif board.stdout != "capture":
                    raise ValueError("stdout: " + board.stdout)
                proc = subprocess.run(
                    self._command(preload, sorted(closed)) + board.args,
                    cwd=work,
                    env=env,
                    stdin=subprocess.DEVNULL,
                    stdout=out,
                    stderr=subprocess.PIPE,
                    timeout=self.timeout if board.timeout is None else board.timeout,
                )
            events_file = sim / "events"
            events = events_file.read_text().splitlines() if events_file.exists() else []
            rtc_file = sim / "rtc" / "time"
            gpio = {}
            for line in board.gpio:
                d = sim / "gpio" / ("gpio%d" % line)
                gpio[line] = {p.name: FIFO if p.is_fifo() else p.read_bytes() for p in d.iterdir()}
            profile_file = work / "dvr.xml"
            written_file = sim / "rtc" / "written"
            return Run(
                status=proc.returncode,
                log=proc.stdout or b"",
                stderr=proc.stderr,
                events=events,
                clock=int((sim / "clock").read_text().split()[0]),
                rtc=int(rtc_file.read_text().split()[0]) if rtc_file.exists() else None,
                gpio=gpio,
                profile=profile_file.read_bytes() if profile_file.exists() else None,
                rtc_written=written_file.read_bytes() if written_file.exists() else None,
            )
