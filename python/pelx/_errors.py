# SPDX-License-Identifier: MIT
"""The exceptions of pelx, one per exit status of the command line pelx."""


class Error(Exception):
    """A board operation that did not end well.

    str(error) is the same message the command line pelx prints, and names the board's ID.
    status is the exit status pelx gives for the same failure: 1 the board did not answer or
    answered wrongly (also a read-back that differs, or a file that cannot be written), 2
    nothing was sent (a bad value), 3 the port failed. id is the addressed board's ID, or None
    where no board was addressed yet.
    """

    def __init__(self, message: str, status: int = 1, bytes: bytes = b"", id: int | None = None):
        super().__init__(message)
        self.status = status
        self.id = id
        self._bytes = bytes

    @property
    def message(self) -> str:
        """The message, as str(error)."""
        return str(self.args[0]) if self.args else ""


class NoAnswer(Error):
    """The board did not answer within the timeout, after the retries (status 1)."""


class WrongAnswer(Error):
    """The board answered, but not as it must (status 1).

    A wrong header, code, I/O function, status or ID; an answer cut short; copies of the
    parameter block that never agreed; values read back that differ from those sent; or more
    than one board answering where one must. bytes holds what came back, where it is the point.
    """

    @property
    def bytes(self) -> bytes:
        """What the board sent back, as it came (empty where no single answer is the point)."""
        return self._bytes


class Refused(Error):
    """A bad value or a call that cannot be carried out: nothing was sent (status 2).

    The message names the value and the range the board takes, as pelx does.
    """


class PortError(Error):
    """The port could not be opened, or failed while in use (status 3).

    The message gives the system's reason and what to do about it, as pelx does: the process
    that holds the port, the group to join, "no such serial device".
    """
