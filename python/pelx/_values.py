# SPDX-License-Identifier: MIT
"""What the board reports: its parameter block, and its inputs."""

from collections.abc import Iterator, Mapping
from typing import Any, NamedTuple


class Parameters(Mapping[str, Any]):
    """The board's parameters, with the keys of the parameter file.

    A read-only mapping in the file's order: subdivision, step_angle, distance, direction
    ("forward" or "reverse"), start_frequency, ramp, speed, homing, run_mode, stop_mode,
    trigger_mode, id. The values are ints, but step_angle (degrees, a float) and direction
    (a word). dict(parameters) gives a plain dict; parameters.speed and parameters["speed"]
    are the same value.
    """

    __slots__ = ("_values",)

    def __init__(self, values: Mapping[str, Any]):
        object.__setattr__(self, "_values", dict(values))

    def __getitem__(self, key: str) -> Any:
        return self._values[key]

    def __iter__(self) -> Iterator[str]:
        return iter(self._values)

    def __len__(self) -> int:
        return len(self._values)

    def __getattr__(self, name: str) -> Any:
        try:
            return self._values[name]
        except KeyError:
            keys = ", ".join(self._values)
            raise AttributeError(f"no parameter {name!r}; the keys are {keys}") from None

    def __setattr__(self, name: str, value: Any) -> None:
        raise AttributeError("the parameters read from a board cannot be changed: use Board.set()")

    def __dir__(self) -> list[str]:
        return sorted(set(super().__dir__()) | set(self._values))

    def __eq__(self, other: object) -> bool:
        if isinstance(other, Mapping):
            return self._values == dict(other)
        return NotImplemented

    __hash__ = None  # type: ignore[assignment]

    def __repr__(self) -> str:
        return f"Parameters({self._values!r})"


class Inputs(NamedTuple):
    """The board's four inputs, True where active: IN3 and IN4 (the limit switches), I1, I2."""

    in3: bool
    in4: bool
    i1: bool
    i2: bool
