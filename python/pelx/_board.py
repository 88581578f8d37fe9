# SPDX-License-Identifier: MIT
"""pelx.Board: one board on a serial port."""

import os
import warnings
from collections.abc import Iterable, Iterator
from typing import Any

from . import _pelx
from ._errors import Refused
from ._values import Inputs, Parameters

_OUTPUTS = {1: "oc1", 2: "oc2", 3: "oc3"}


def _whole(name: str, value: Any) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} takes a whole number, not {type(value).__name__}")
    return value


class Board:
    """One PELX-RS485 board on a serial port, the port held open for the Board's life.

    port is what pelx --port takes: a port number as in the window (1 is /dev/ttyS0 on Linux,
    COM1 on Windows, or the device PELX_COM1 names), a device ("/dev/ttyUSB0", "ttyUSB0",
    "COM3"), or None for the environment variable PELX_PORT. id is the addressed board's ID,
    0 to 255 but 189 and 190 (which every board on the line would obey). timeout_ms is the
    wait for each answer (None: pelx's default, 199 ms); retries the further tries of a request
    whose answer did not come, was wrong or did not agree with its copy (0 to 10).

    Every method sends its frames, waits for the board's answers and judges them as the command
    line pelx does, with the same code. A method returns only what the board verified; anything
    else raises a subclass of pelx.Error: NoAnswer, WrongAnswer, Refused (nothing sent) or
    PortError. Ctrl+C (KeyboardInterrupt) ends a wait within a few tens of milliseconds, and
    nothing more is sent. While a method waits, other Python threads run.

    A Board is a context manager: the port is closed at the end of the with block, or by
    close(). A second Board on a port that one of this program holds open raises PortError.

        with pelx.Board("/dev/ttyUSB0", id=3) as board:
            board.set(speed=300, distance=6400, save=True)
            print(board.read().speed)
    """

    def __init__(self, port: str | int | os.PathLike[str] | None = None, id: int = 1,
                 timeout_ms: int | None = None, retries: int = 2):
        if port is None:
            text = ""
        elif isinstance(port, bool):
            raise TypeError("port takes a number or a device name, not bool")
        elif isinstance(port, int):
            text = str(port)
        else:
            text = os.fspath(port)
        _whole("id", id)
        if timeout_ms is not None:
            _whole("timeout_ms", timeout_ms)
        _whole("retries", retries)
        self._port = _pelx.BoardPort(text, id, timeout_ms, retries)

    # The port and its settings.

    @property
    def port(self) -> str:
        """The device the Board opened ("/dev/ttyUSB0")."""
        return self._port.device

    @property
    def id(self) -> int:
        """The addressed board's ID. Set it to address another board on the same line
        (board.id = 7: nothing is sent); set_id() changes it to the board's new one."""
        return self._port.id

    @id.setter
    def id(self, new: int) -> None:
        self._port.id = _whole("id", new)

    @property
    def timeout_ms(self) -> int:
        """The wait for each answer, in milliseconds."""
        return self._port.timeout_ms

    @property
    def retries(self) -> int:
        """The further tries of a request that can be tried again."""
        return self._port.retries

    @property
    def retries_taken(self) -> int:
        """How many further tries the Board's calls have needed so far: more than a few
        means the line loses or garbles answers (pelx says "2 retries needed")."""
        return self._port.retries_taken

    @property
    def closed(self) -> bool:
        """Whether the port has been closed."""
        return self._port.closed

    def close(self) -> None:
        """Closes the port. Closing a closed Board does nothing; any other call then raises
        Refused."""
        self._port.close()

    def __enter__(self) -> "Board":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed" if self.closed else "open"
        return f"<pelx.Board {self.port} id={self.id} {state}>"

    # The parameters.

    def read(self) -> Parameters:
        """The board's parameter block, as pelx read gives it.

        The block is read until two copies agree byte for byte (further copies on the retries),
        so that a noisy line never passes a garbled value. Returns Parameters, a mapping with
        the parameter file's keys (dict(board.read()) works, and so does board.read().speed).
        """
        return Parameters(self._port.read_parameters())

    def set(self, save: bool = False, **values: Any) -> Parameters:
        """Sets parameters by their keys, as pelx set does, and returns the block read back.

        board.set(speed=300, distance=6400). The keys are the parameter file's but id (which
        set_id changes): subdivision, step_angle, distance, direction ("forward" or "reverse"),
        start_frequency, ramp, speed, homing, run_mode, stop_mode, trigger_mode. Every value is
        checked against the board's range first; one out of range raises Refused, naming it and
        the range, and nothing is sent. Then the block is read, only the commands whose values
        change are sent, and the block is read back: a value the board did not take raises
        WrongAnswer. With save=True the board then stores its parameters (SaveParameters, its
        acknowledgement awaited). A step angle between hundredths of a degree is sent rounded,
        as the window rounds it, and a UserWarning says so.
        """
        for key, value in values.items():
            if key == "direction":
                if not isinstance(value, str):
                    raise TypeError("direction takes 'forward' or 'reverse', "
                                    f"not {type(value).__name__}")
            elif isinstance(value, bool) or not isinstance(value, (int, float)):
                raise TypeError(f"{key} takes a number, not {type(value).__name__}")
        return Parameters(self._port.set(list(values.items()), bool(save)))

    def backup(self, path: str | os.PathLike[str]) -> Parameters:
        """Writes the board's parameters to a parameter file, as pelx backup does.

        The block is read as read() reads it and written to a temporary file beside path,
        which then replaces path; the file is one the window loads too. Returns the parameters
        written.
        """
        return Parameters(self._port.backup(os.fspath(path)))

    def restore(self, path: str | os.PathLike[str], save: bool = False,
                with_id: bool = False) -> Parameters:
        """Sends every value of a parameter file to the board, as pelx restore does.

        The file is checked first (Refused, nothing sent, when it cannot be used), and the
        board must answer before anything is sent. Every setting is sent, the block read back
        and compared (WrongAnswer names each value the board did not take). with_id=True also
        gives the board the file's ID, after checking that exactly this one board answers
        ReadId; the Board then addresses the new ID. save=True stores the parameters in the
        board. Returns the parameters read back.
        """
        return Parameters(self._port.restore(os.fspath(path), bool(save), bool(with_id)))

    # Motion, outputs and inputs.

    def run(self) -> bytes:
        """Run: moves the set distance in the set direction. Never repeated (a second Run would
        move the distance again). Returns the board's answer, which pelx does not interpret."""
        return self._port.move("run")

    def stop(self) -> bytes:
        """Stop. Returns the board's answer, which pelx does not interpret."""
        return self._port.move("stop")

    def forward(self) -> bytes:
        """Runs forward until IN3 closes. Never repeated. Returns the board's answer, which
        pelx does not interpret."""
        return self._port.move("forward")

    def reverse(self) -> bytes:
        """Runs in reverse until IN4 closes. Never repeated. Returns the board's answer, which
        pelx does not interpret."""
        return self._port.move("reverse")

    def led(self, on: bool) -> bytes:
        """Switches the board's LEDs on or off. Returns the board's answer."""
        return self._port.set_output("led", bool(on))

    def output(self, n: int, on: bool) -> bytes:
        """Switches the open-collector output OC1, OC2 or OC3 (n = 1, 2, 3) on or off. Returns
        the board's answer."""
        if _whole("n", n) not in _OUTPUTS:
            raise Refused(f"output {n} does not exist: the outputs are 1, 2 and 3 (OC1 to OC3): "
                          f"nothing sent to ID {self.id}", 2, id=self.id)
        return self._port.set_output(_OUTPUTS[n], bool(on))

    def inputs(self) -> Inputs:
        """The four inputs, read as pelx inputs reads them (IN3/IN4, then I1/I2, each answer
        checked): Inputs(in3, in4, i1, i2), True where active."""
        return Inputs(*self._port.read_inputs())

    def done(self) -> bytes:
        """QueryDone: asks whether the last run reached its target. Returns the board's answer
        as it came (FF EF, ID, 03, 02 and the four bytes the board gives); pelx does not
        interpret their layout."""
        return self._port.query_done()

    # Identity.

    def read_id(self) -> int:
        """ReadId, which every board answers: the ID of the one board on the line.

        WrongAnswer when more than one board answers (their answers overlap on the line);
        NoAnswer when none does.
        """
        return self._port.read_id()

    def set_id(self, new: int, force: bool = False) -> int:
        """Gives the board the ID new, as pelx set-id does, and addresses it from now on.

        SetId reaches every board on the line, so it is only sent once ReadId has found exactly
        one board (force=True sends it anyway when that check finds none or several). The new
        ID is then checked with ReadId. Returns the new ID.
        """
        return self._port.set_id(_whole("new", new), bool(force))

    def scan(self, ids: Iterable[int] = range(256)) -> Iterator[Parameters]:
        """Asks each of ids for its parameter block and yields each board as it is found.

        for found in board.scan(range(1, 21)): print(found.id, found.speed). 189 and 190
        cannot be addressed and are left out. A silent ID is asked once; an answer that came
        garbled is asked again, and a block is kept once two copies agree, as read() keeps it.
        What is not a board is told by a warning, with pelx's words: a block naming another
        ID, an answer that stayed garbled (perhaps two boards with one ID), copies that never
        agreed, an answer cut short, a board that answered only after the wait. Once every ID
        has been tried, any of those but the first raises WrongAnswer, and a scan that found
        no board raises NoAnswer, after the boards found were yielded. The Board may be used
        between two boards found (to restore each as it comes); its own ID is left as it was.
        """
        asked = self._port.begin_scan([_whole("an ID", i) for i in ids])
        for i in asked:
            for kind, values, message in self._port.scan_id(i):
                if kind == "found":
                    yield Parameters(values)
                elif message:
                    warnings.warn(message, stacklevel=2)
        self._port.end_scan()
