# SPDX-License-Identifier: MIT
"""The PELX-RS485 stepper-motor controller board from Python.

A Board holds one serial port open and drives the board on it with the command line pelx's
own code: every answer is judged, the parameter block is read twice, only what changed is set
and then read back, and every failure raises a subclass of pelx.Error.

    import pelx

    with pelx.Board("/dev/ttyUSB0", id=1) as board:
        board.set(speed=300, distance=6400)
        print(board.read().speed, board.inputs().in3)

pelx.testing.virtual_board() starts the virtual board on a pseudo-terminal, for scripts and
tests without hardware.
"""

from ._errors import Error, NoAnswer, PortError, Refused, WrongAnswer
from ._values import Inputs, Parameters
from ._pelx import __version__
from ._board import Board

__all__ = ["Board", "Error", "Inputs", "NoAnswer", "Parameters", "PortError", "Refused",
           "WrongAnswer", "__version__"]

# Tracebacks and help() name them as users reach them: pelx.NoAnswer, not pelx._errors.NoAnswer.
for _name in __all__[:-1]:
    globals()[_name].__module__ = __name__
del _name
