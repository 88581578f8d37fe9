# SPDX-License-Identifier: MIT
"""The virtual board, for scripts and tests without hardware.

    from pelx.testing import virtual_board

    with virtual_board(corrupt_bytes=0.02) as port:
        with pelx.Board(port) as board:
            print(board.read())

The virtual board (pelx-board-sim) plays one board, or a bus of several, on a pseudo-terminal.
It is written apart from pelx's protocol code, so that a mistake on one side shows against
the other.
"""

import contextlib
import itertools
import os
import queue
import re
import shutil
import subprocess
import tempfile
import threading
from collections.abc import Iterator
from typing import Any

from . import _locations

_READY_SECONDS = 10  # the longest wait for the board's ready line and its answers; normally ms


class VirtualBoard(str):
    """The port of a running virtual board: the path of its link, usable wherever pelx takes a
    port (pelx.Board(port)), with the board's control channel and log besides."""

    device: str  # the pseudo-terminal behind the link, "/dev/pts/7"
    log_path: str  # the board's log: every frame received and reply sent, in hex

    def control(self, command: str) -> str:
        """Sends one command to the board's control channel ("in3 on", "limits 3000 -3000",
        "corrupt-bytes 0.02", "board 2") and returns its answer line. An answer "error ..."
        raises RuntimeError."""
        answer = self._run.control(command)
        if answer.startswith("error "):
            raise RuntimeError(f"virtual board: {answer}")
        return answer

    def state(self) -> dict[str, str]:
        """The board's state: id, the parameters, position, moving, reached, the limits."""
        words = self._run.control("state").split()[1:]
        return dict(w.split("=", 1) for w in words if "=" in w)

    def frames(self) -> list[bytes]:
        """Every command frame the board has received so far, in order."""
        self._run.control(f"mark {next(self._run.marks)}")  # logged after all before it
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            text = log.read()
        frames = re.findall(r"\brx ((?:[0-9A-F]{2} ){9}[0-9A-F]{2})", text)
        return [bytes.fromhex(frame) for frame in frames]

    def events(self) -> list[str]:
        """The lines the board printed by itself so far ("stopped position=1600 reached=1")."""
        return list(self._run.events)

    _run: "_Run"


class _Run:
    """One process of the virtual board, its stdout read by a thread of its own."""

    def __init__(self, process: subprocess.Popen[str]):
        self.process = process
        self.lines: queue.Queue[str | None] = queue.Queue()
        self.events: list[str] = []
        self.marks = itertools.count(1)
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self) -> None:
        assert self.process.stdout is not None
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def next_line(self, wanted: tuple[str, ...]) -> str:
        while True:
            try:
                line = self.lines.get(timeout=_READY_SECONDS)
            except queue.Empty:
                raise RuntimeError("virtual board: no answer on its control channel") from None
            if line is None:
                raise RuntimeError(f"virtual board: ended with status {self.process.wait()}")
            if line.startswith(wanted):
                return line
            self.events.append(line)

    def control(self, command: str) -> str:
        with self.lock:
            assert self.process.stdin is not None
            self.process.stdin.write(command + "\n")
            self.process.stdin.flush()
            return self.next_line(("ok ", "error ", "state "))


def _arguments(options: dict[str, Any]) -> list[str]:
    arguments = []
    for name, value in options.items():
        option = "--" + name.replace("_", "-")
        if value is True:
            arguments.append(option)
        elif value is False or value is None:
            continue
        elif isinstance(value, (list, tuple)):
            arguments += [option, ",".join(str(v) for v in value)]
        else:
            arguments += [option, str(value)]
    return arguments


def board_program() -> str:
    """The virtual board's program: $PELX_BOARD_SIM, or the one installed with pelx. It runs
    on Linux (it plays the board on a pseudo-terminal); elsewhere RuntimeError."""
    program = os.environ.get("PELX_BOARD_SIM") or _locations.BOARD_SIM
    if not program:
        raise RuntimeError("the virtual board runs on Linux only (it needs a pseudo-terminal); "
                           "set PELX_BOARD_SIM to one")
    return program


@contextlib.contextmanager
def virtual_board(**options: Any) -> Iterator[VirtualBoard]:
    """Starts the virtual board on a pseudo-terminal and yields its port; stops it at the end.

    The keyword arguments are the virtual board's options with underscores for dashes, and
    its faults among them: id=7; ids=[1, 2, 7] for a bus of three boards; drop=0.1 (a reply
    lost in ten), corrupt=0.05 (one byte changed in a reply in twenty), corrupt_bytes=0.02
    (each byte changed with that chance), split=0.1 (a reply in two parts), latency=16 (a USB
    bridge's timer, ms), pace=True (replies at 9600 baud), first_ff=True, seed=5 (the same
    faults each run), state="board.txt" (where SaveParameters keeps the values).

    The port yielded is a str (the link's path) with the board's control channel besides:
    port.control("in3 on"), port.state(), port.frames(). RuntimeError when the board does not
    start (an unknown option, a bad value): its own message says why.
    """
    folder = tempfile.mkdtemp(prefix="pelx-board-")
    link = os.path.join(folder, "port")
    log_path = os.path.join(folder, "board.log")
    with open(log_path, "w", encoding="utf-8") as log:
        process = subprocess.Popen([board_program(), "--link", link, *_arguments(options)],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log,
                                   text=True)
    run = _Run(process)
    try:
        try:
            ready = run.next_line(("ready ",))
        except RuntimeError:
            with open(log_path, encoding="utf-8", errors="replace") as log:
                why = log.read().strip()
            raise RuntimeError(f"the virtual board did not start: {why}") from None
        port = VirtualBoard(link)
        port.device = ready.split(" ", 1)[1]
        port.log_path = log_path
        port._run = run
        yield port
    finally:
        process.terminate()
        try:
            process.wait(timeout=_READY_SECONDS)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        shutil.rmtree(folder, ignore_errors=True)
