# SPDX-License-Identifier: MIT
"""The scripts of docs/python.md run as the page says, against the virtual board."""

import json
import os
import pathlib
import subprocess
import sys

import pytest

import pelx
from pelx.testing import virtual_board

DOCS = pathlib.Path(__file__).resolve().parents[2] / "docs" / "python"


def run(script, *arguments):
    return subprocess.run([sys.executable, str(DOCS / script), *map(str, arguments)],
                          capture_output=True, text=True, env=os.environ.copy())


@pytest.fixture
def profile(tmp_path):
    """The line's profile: the factory values with another speed and distance."""
    with virtual_board() as port, pelx.Board(port) as board:
        board.backup(tmp_path / "profile.json")
    contents = json.loads((tmp_path / "profile.json").read_text())
    contents["parameters"].update(speed=400, distance=3200)
    (tmp_path / "profile.json").write_text(json.dumps(contents))
    return tmp_path / "profile.json"


def test_the_production_line_passes_good_boards_and_fails_the_one_that_is_not(profile):
    with virtual_board(ids=[1, 2, 7]) as port:
        port.control("board 3")
        port.control("refuse speed")  # the third board keeps its own speed
        result = run("commission.py", profile, port)
        for k in (1, 2):
            port.control(f"board {k}")
            assert port.state()["speed"] == "400"
    rows = result.stdout.splitlines()
    assert result.returncode == 1, result.stderr
    assert rows[1].split()[:3] == ["1", "PASS", "reached"]
    assert rows[2].split()[:3] == ["2", "PASS", "reached"]
    assert rows[3].split()[:2] == ["7", "FAIL"] and "did not take speed" in rows[3]
    assert rows[4] == "2 of 3 boards passed"


def test_the_production_line_fails_an_empty_bus(profile):
    with virtual_board(id=40) as port:  # outside the line's IDs
        result = run("commission.py", profile, port)
    assert result.returncode == 1 and "no board answered" in result.stderr


def test_the_plot_of_the_inputs_is_drawn(tmp_path):
    pytest.importorskip("matplotlib")
    result = run("plot_inputs.py", "--out", tmp_path / "inputs.png")
    assert result.returncode == 0, result.stderr
    assert (tmp_path / "inputs.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
