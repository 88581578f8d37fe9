# SPDX-License-Identifier: MIT
"""A Board checks its arguments by pelx's own rules before anything is sent: each range's ends
are taken, one step beyond is refused (Refused, status 2) with the range, and no frame goes
out."""

import re
import warnings

import pytest

import pelx
from pelx.testing import virtual_board


def assert_refused(port, call, words):
    """`call` raises Refused saying `words` and that nothing was sent, and sends no frame."""
    before = port.frames()
    with pytest.raises(pelx.Refused) as raised:
        call()
    assert words in str(raised.value), str(raised.value)
    assert "nothing sent" in str(raised.value) and raised.value.status == 2
    assert port.frames() == before
    return raised.value


@pytest.mark.parametrize("argument, value, words", [
    pytest.param("retries", 0, None, id="retries 0"),
    pytest.param("retries", 10, None, id="retries 10"),
    pytest.param("retries", -1, "retries takes 0 to 10: -1 is out of range", id="retries -1"),
    pytest.param("retries", 11, "retries takes 0 to 10: 11 is out of range", id="retries 11"),
    pytest.param("timeout_ms", 1, None, id="timeout 1"),
    pytest.param("timeout_ms", 60000, None, id="timeout 60000"),
    pytest.param("timeout_ms", 0, "timeout_ms takes a number of milliseconds from 1 to 60000: 0 "
                 "is out of range", id="timeout 0"),
    pytest.param("timeout_ms", 60001, "timeout_ms takes a number of milliseconds from 1 to 60000: "
                 "60001 is out of range", id="timeout 60001"),
])
def test_retries_and_timeout_at_their_ends(port, argument, value, words):
    if words is None:
        with pelx.Board(port, **{argument: value}) as board:
            assert getattr(board, argument) == value
    else:
        assert_refused(port, lambda: pelx.Board(port, **{argument: value}), words)


@pytest.mark.parametrize("end", [0, 255])
def test_the_ids_at_their_ends_are_addressed_given_and_scanned(end):
    other = 255 - end
    with virtual_board(id=end) as port, pelx.Board(port, id=end) as board:
        assert board.read().id == end
        assert board.set_id(other) == other == board.read().id
        assert [found.id for found in board.scan([end, other])] == [other]


# How each ID a Board takes is given, and how its refusal names it.
ID_ARGUMENTS = {
    "Board(id=)": (lambda port, board, i: pelx.Board(port, id=i), "id"),
    "board.id": (lambda port, board, i: setattr(board, "id", i), "id"),
    "set_id": (lambda port, board, i: board.set_id(i), "set_id"),
    "scan": (lambda port, board, i: list(board.scan([i])), "ids"),
}


@pytest.mark.parametrize("value", [-1, 256, 189, 190])
@pytest.mark.parametrize("how", list(ID_ARGUMENTS))
def test_an_id_beyond_the_ends_or_an_identity_code_is_refused(port, board, how, value):
    call, name = ID_ARGUMENTS[how]
    if value in (189, 190):
        words = ("ids leaves no ID to try: 189 and 190" if how == "scan" else
                 f"{name}: ID {value} ({value:X}) cannot be used")
    else:
        words = f"{name}: {value} is out of range (0 to 255)"
    assert_refused(port, lambda: call(port, board, value), words)
    assert board.id == 1


@pytest.mark.parametrize("call, method", [
    pytest.param(lambda board: board.read(), "read", id="the parameter block"),
    pytest.param(lambda board: board.inputs(), "inputs", id="a short answer"),
])
def test_the_shortest_timeout_is_taken_and_one_below_refused(port, call, method):
    with pelx.Board(port, timeout_ms=1) as board:
        refusal = assert_refused(port, lambda: call(board), f"too short for {method}: at least ")
    minimum = int(re.search(r"at least (\d+) ms", str(refusal)).group(1))
    with pelx.Board(port, timeout_ms=minimum - 1) as board:
        assert_refused(port, lambda: call(board), f"at least {minimum} ms")
    before = len(port.frames())
    with pelx.Board(port, timeout_ms=minimum) as board:
        try:
            call(board)
        except (pelx.NoAnswer, pelx.WrongAnswer):
            pass  # a loaded machine may be slower than the line: the wait was taken all the same
    assert len(port.frames()) > before


@pytest.mark.parametrize("key, taken, refused", [
    pytest.param("homing", [0, 255], {-1: "homing -1 out of range (0 to 255)",
                                      256: "homing 256 out of range (0 to 255)"}, id="homing"),
    pytest.param("speed", [0, 32767, 300.0], {
        -1: "speed -1 out of range (0 to 32767",
        32768: "speed 32768 out of range (0 to 32767",
        300.5: "speed: '300.5' must be a whole number"}, id="speed"),
    pytest.param("distance", [0, 16777215], {
        16777216: "distance 16777216 out of range (0 to 16777215"}, id="distance"),
    pytest.param("step_angle", [0, 2.55], {
        -0.01: "step_angle -0.01 out of range (0 to 2.55, in steps of 0.01)",
        2.555: "step_angle 2.555 out of range (0 to 2.55, in steps of 0.01)"}, id="step angle"),
])
def test_set_takes_each_range_to_its_ends(port, board, key, taken, refused):
    for value in taken:
        assert board.set(**{key: value})[key] == value  # the block read back
    for value, words in refused.items():
        error = assert_refused(port, lambda: board.set(**{key: value}), words)
        assert "nothing sent to ID 1" in str(error)


def test_a_step_angle_between_hundredths_is_sent_rounded_and_says_so(board):
    with pytest.warns(UserWarning, match=r"step_angle 2\.554 is sent as 2\.55 \(hundredths"):
        assert board.set(step_angle=2.554).step_angle == 2.55
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert board.set(step_angle=1.23).step_angle == 1.23
