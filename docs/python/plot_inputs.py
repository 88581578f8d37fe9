#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""plot_inputs.py [PORT] [--out FILE]: IN3 and IN4 over time while the axis moves.

Runs the axis forward until its forward limit switch (IN3) closes, then in reverse until the
reverse one (IN4) closes, reading the inputs as fast as the line allows, and plots both over
time. Without PORT it starts the virtual board, with its limits moved close so that the run
is short.
"""

import argparse
import contextlib
import time

import matplotlib

matplotlib.use("Agg")  # a file, no window
import matplotlib.pyplot as plt  # noqa: E402

import pelx  # noqa: E402
from pelx.testing import virtual_board  # noqa: E402

LIMIT_SECONDS = 20  # the longest either run may take to reach its switch


def record(board: pelx.Board):
    """(seconds, in3, in4) samples, and the moments the two runs were started."""
    samples, starts = [], []
    start = time.monotonic()
    for move, switch in ((board.forward, "in3"), (board.reverse, "in4")):
        starts.append((time.monotonic() - start, move.__name__))
        move()
        deadline = time.monotonic() + LIMIT_SECONDS
        while time.monotonic() < deadline:
            inputs = board.inputs()
            samples.append((time.monotonic() - start, inputs.in3, inputs.in4))
            if getattr(inputs, switch):
                break
    # A little while after the last switch closed, to show it stays closed.
    for _ in range(5):
        inputs = board.inputs()
        samples.append((time.monotonic() - start, inputs.in3, inputs.in4))
    return samples, starts


def plot(samples, starts, out: str) -> None:
    t = [s[0] for s in samples]
    figure, rows = plt.subplots(2, 1, sharex=True, figsize=(8, 3.6), dpi=100)
    for axes, column, name, colour in ((rows[0], 1, "IN3 (forward limit)", "tab:blue"),
                                       (rows[1], 2, "IN4 (reverse limit)", "tab:orange")):
        axes.step(t, [int(s[column]) for s in samples], where="post", color=colour)
        axes.plot(t, [int(s[column]) for s in samples], ".", color=colour, markersize=3)
        axes.set_yticks([0, 1], ["off", "on"])
        axes.set_ylim(-0.3, 1.3)
        axes.set_ylabel(name, fontsize=8)
        for when, move in starts:
            axes.axvline(when, color="grey", linestyle=":", linewidth=1)
    for when, move in starts:
        rows[0].annotate(move + "()", (when, 1.05), xytext=(3, 0), textcoords="offset points",
                         fontsize=8, color="grey")
    rows[1].set_xlabel("seconds")
    rows[0].set_title(f"board.inputs() while the axis moves: {len(samples)} reads", fontsize=10)
    figure.tight_layout()
    figure.savefig(out)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("port", nargs="?", help="the board's port (default: the virtual board)")
    parser.add_argument("--out", default="inputs.png", help="the picture to write")
    arguments = parser.parse_args()
    with contextlib.ExitStack() as stack:
        port = arguments.port
        if port is None:
            port = stack.enter_context(virtual_board())
            port.control("limits 3000 -3000")  # half a second's run from the middle
        board = stack.enter_context(pelx.Board(port))
        samples, starts = record(board)
    plot(samples, starts, arguments.out)
    print(f"{arguments.out}: {len(samples)} reads over {samples[-1][0]:.2f} s")


if __name__ == "__main__":
    main()
