# SPDX-License-Identifier: MIT
"""A Board against the virtual board: what it returns is what the board holds, it sends only
what it must, and every failure is the pelx.Error that pelx's exit status says."""

import json
import os
import subprocess

import pytest

import pelx
from pelx.testing import virtual_board

# The board's state file with every value other than the factory one.
OTHER_VALUES = ("subdivision=16\nangle_code=90\nstart_frequency=80\ndirection=0\n"
                "ramp_frequency=30\nspeed=450\ndistance=70000\nhoming=1\nrun_mode=3\n"
                "stop_mode=2\ntrigger_mode=1\n")
FACTORY = {"subdivision": 8, "step_angle": 1.8, "distance": 1600, "direction": "forward",
           "start_frequency": 50, "ramp": 20, "speed": 200, "homing": 0, "run_mode": 0,
           "stop_mode": 1, "trigger_mode": 0, "id": 1}

READ_PARAMETERS = 0x0F


def code(frame):
    """The command code of a frame (byte 4), or of an identity frame (byte 2)."""
    return frame[2] if frame[2] in (0xBD, 0xBE) else frame[4]


def test_read_gives_what_pelx_read_prints(tmp_path):
    state = tmp_path / "board.txt"
    state.write_text(OTHER_VALUES)
    with virtual_board(state=state) as port:
        with pelx.Board(port) as board:
            values = board.read()
        printed = subprocess.run([os.environ["PELX_PROGRAM"], "--port", port, "read"],
                                 capture_output=True, text=True, check=True).stdout
    lines = dict(line.split(" ", 1) for line in printed.splitlines())
    assert list(values) == list(lines)  # the same keys, in the parameter file's order
    assert {k: str(v) for k, v in values.items()} == lines
    assert values.speed == values["speed"] == 450 and values.direction == "reverse"
    assert dict(values) == values and isinstance(values.step_angle, float)
    with pytest.raises(AttributeError):
        values.speed = 1


def test_set_sends_only_what_changed_and_returns_the_read_back(port, board):
    before = len(port.frames())
    back = board.set(speed=333, distance=123456)
    state = port.state()
    assert (state["speed"], state["distance"]) == ("333", "123456")
    assert dict(back) == FACTORY | {"speed": 333, "distance": 123456}
    # The block twice, SetSpeed and SetDistance, the block twice again: nothing else.
    assert [code(f) for f in port.frames()[before:]] == [READ_PARAMETERS] * 2 + [0x05, 0x03] + \
        [READ_PARAMETERS] * 2
    before = len(port.frames())
    board.set(speed=333)  # on the board already
    assert [code(f) for f in port.frames()[before:]] == [READ_PARAMETERS] * 4


@pytest.mark.parametrize("values, words", [
    pytest.param({"speed": 99999}, "speed 99999 out of range (0 to 32767", id="speed too high"),
    pytest.param({"distance": -1}, "distance -1 out of range", id="distance below zero"),
    pytest.param({"speed": 1.5}, "speed: '1.5' must be a whole number", id="fraction"),
    pytest.param({"step_angle": float("inf")}, "step_angle: 'inf' is not a number", id="infinite"),
    pytest.param({"direction": "up"}, "direction takes forward or reverse, not 'up'",
                 id="direction"),
    pytest.param({"id": 3}, "the ID is changed with set_id, not set", id="the ID"),
    pytest.param({"sped": 300}, "unknown key 'sped' (the keys are subdivision, step_angle,",
                 id="unknown key"),
])
def test_a_value_the_board_cannot_take_is_refused_before_anything_is_sent(port, board, values,
                                                                            words):
    before = port.frames()
    with pytest.raises(pelx.Refused) as raised:
        board.set(**values)
    assert words in str(raised.value) and "nothing sent to ID 1" in str(raised.value)
    assert (raised.value.status, raised.value.id) == (2, 1)
    assert port.frames() == before


def test_a_value_the_board_does_not_take_is_named(port, board):
    port.control("refuse speed")
    with pytest.raises(pelx.WrongAnswer, match="the board did not take speed: sent 300, it "
                                               "reports 200"):
        board.set(speed=300)


def test_a_silent_id_is_no_answer_after_the_retries(port):
    with pelx.Board(port, id=7, retries=1) as board:
        with pytest.raises(pelx.NoAnswer) as raised:
            board.read()
    assert all(words in str(raised.value) for words in ("no answer", "ID 7", "ReadParameters",
                                                         "199 ms"))
    assert (raised.value.status, raised.value.id) == (1, 7)
    assert [f[2] for f in port.frames()] == [7, 7]  # the first try and one retry


def test_a_garbling_line_never_passes_a_wrong_value():
    # One byte in 50 garbled: a block is kept only once two copies agree.
    with virtual_board(corrupt_bytes=0.02, seed=5) as port, \
            pelx.Board(port, retries=10) as board:
        read = []
        for _ in range(40):
            try:
                read.append(dict(board.read()))
            except (pelx.WrongAnswer, pelx.NoAnswer):
                pass
        assert read and all(values == FACTORY for values in read)
        assert board.retries_taken > 0  # the line did garble


@pytest.mark.parametrize("command, frame_code, function", [
    ("run", 0x09, None), ("stop", 0x06, None), ("forward", 0x07, None), ("reverse", 0x08, None),
    ("done", 0x02, None), ("led on", 0x0C, 1), ("led off", 0x0C, 0), ("output 1 on", 0x0C, 2),
    ("output 3 off", 0x0C, 7),
])
def test_each_command_sends_its_frame_and_returns_the_answer(port, board, command, frame_code,
                                                            function):
    name, *arguments = command.split()
    on = {"on": True, "off": False}
    answer = getattr(board, name)(*[on.get(a) if a in on else int(a) for a in arguments])
    frame = port.frames()[-1]
    assert code(frame) == frame_code and (function is None or frame[6] == function)
    assert answer[:2] == b"\xff\xef" and answer[4] == frame_code and len(answer) == 10


def test_inputs_are_read_as_the_board_has_them(port, board):
    port.control("in3 on")
    port.control("i2 on")
    assert board.inputs() == pelx.Inputs(in3=True, in4=False, i1=False, i2=True)


def test_backup_and_restore_carry_a_board_over(tmp_path):
    file = tmp_path / "board.json"
    state = tmp_path / "state.txt"
    state.write_text(OTHER_VALUES)
    with virtual_board(state=state) as port, pelx.Board(port) as board:
        backed_up = board.backup(file)
    assert json.loads(file.read_text())["parameters"] == dict(backed_up)
    with virtual_board() as port, pelx.Board(port) as board:
        assert dict(board.restore(file, save=True)) == dict(backed_up)
        assert port.state()["speed"] == "450"


@pytest.mark.parametrize("name, error, status, words", [
    pytest.param("", pelx.Refused, 2, "is a directory", id="a directory"),
    pytest.param("no-folder/board.json", pelx.Error, 1, "No such file", id="no folder"),
])
def test_a_backup_that_cannot_be_written_sends_nothing(tmp_path, port, board, name, error,
                                                        status, words):
    with pytest.raises(pelx.Error) as raised:
        board.backup(tmp_path / name)
    assert type(raised.value) is error and raised.value.status == status
    assert words in str(raised.value) and "nothing sent to ID 1" in str(raised.value)
    assert port.frames() == []


@pytest.mark.parametrize("change, words", [
    pytest.param(lambda f: f.pop("version"), "no format version", id="no version"),
    pytest.param(lambda f: f["parameters"].update(speed=99999), "speed", id="out of range"),
    pytest.param(lambda f: f["parameters"].update(distance=1.5), "distance", id="fraction"),
])
def test_a_file_that_cannot_be_restored_sends_nothing(tmp_path, port, board, change, words):
    file = tmp_path / "board.json"
    board.backup(file)
    contents = json.loads(file.read_text())
    change(contents)
    file.write_text(json.dumps(contents))
    before = port.frames()
    with pytest.raises(pelx.Refused, match=words):
        board.restore(file)
    assert port.frames() == before


def test_a_file_that_changes_while_it_is_read_is_refused(port, board):
    # The system makes this file as it is read: its size says 0 bytes, the read finds more.
    before = port.frames()
    with pytest.raises(pelx.Refused, match="changed while it was read: nothing sent to ID 1"):
        board.restore("/proc/self/status")
    assert port.frames() == before


def test_a_bus_of_three_is_scanned_and_guarded():
    with virtual_board(ids=[1, 2, 7]) as port, pelx.Board(port) as board:
        assert [found.id for found in board.scan(range(10))] == [1, 2, 7]
        assert board.id == 1
        with pytest.raises(pelx.WrongAnswer, match="more than one board"):
            board.read_id()
        with pytest.raises(pelx.WrongAnswer, match="set_id refused, nothing sent"):
            board.set_id(9)
        assert 0xBD not in [f[2] for f in port.frames()]  # no SetId went out


def test_set_id_moves_the_board_and_the_board_object_with_it(port, board):
    assert board.set_id(9) == 9 == board.id == board.read_id()
    assert board.read().id == 9


def test_a_scan_that_finds_no_board_says_so(port):
    with pelx.Board(port) as board:
        with pytest.raises(pelx.NoAnswer, match="no board answered"):
            list(board.scan([3, 4, 189]))
    assert [f[2] for f in port.frames()] == [3, 4]  # 189 cannot be addressed and is left out


def test_two_boards_sharing_an_id_fail_the_scan_after_the_others_are_found():
    with virtual_board(ids=[1, 2, 2]) as port, pelx.Board(port) as board:
        found = []
        with pytest.warns(UserWarning, match="ID 2: ") as told:
            with pytest.raises(pelx.WrongAnswer, match="ID 2") as raised:
                for board_found in board.scan(range(4)):
                    found.append(board_found.id)
    assert found == [1]
    assert raised.value.status == 1 and told
