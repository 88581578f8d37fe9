# SPDX-License-Identifier: MIT
"""The port a Board holds: opened as pelx --port takes it, held for the Board's life, and
refused with the reason when it cannot be had."""

import pytest

import pelx
from pelx.testing import virtual_board


def test_a_second_board_on_an_open_port_is_refused_until_the_first_closes(port):
    with pelx.Board(port) as first:
        assert not first.closed
        # By the link and by the device it points to: the same port.
        for name in (port, port.device):
            with pytest.raises(pelx.PortError, match="another pelx.Board") as raised:
                pelx.Board(name)
            assert raised.value.status == 3
    assert first.closed
    with pelx.Board(port) as again:
        assert not again.closed


@pytest.mark.parametrize("given, environment, error, words", [
    pytest.param("/dev/pelx-no-such-device", {}, pelx.PortError, "no such serial device",
                 id="missing device"),
    pytest.param(0, {}, pelx.Refused, "port numbers start at 1", id="port 0"),
    pytest.param(40000, {}, pelx.Refused, "out of range", id="port number too large"),
    pytest.param(None, {}, pelx.Refused, "PELX_PORT", id="no port at all"),
])
def test_a_port_that_cannot_be_had_says_why(monkeypatch, given, environment, error, words):
    monkeypatch.delenv("PELX_PORT", raising=False)
    with pytest.raises(error, match=words):
        pelx.Board(given)


@pytest.mark.parametrize("how", ["PELX_PORT", "port number"])
def test_the_port_is_found_as_pelx_finds_it(monkeypatch, port, how):
    if how == "PELX_PORT":
        monkeypatch.setenv("PELX_PORT", port)
        given = None
    else:
        monkeypatch.setenv("PELX_COM7", port)
        given = 7
    with pelx.Board(given) as board:
        assert board.port == port


def test_arguments_of_the_wrong_type_are_type_errors(port):
    for kwargs in ({"id": "1"}, {"id": True}, {"timeout_ms": 1.5}, {"port": True}):
        with pytest.raises(TypeError):
            pelx.Board(**({"port": port} | kwargs))


def test_a_virtual_board_that_cannot_start_says_why():
    with pytest.raises(RuntimeError, match="(?s)did not start.*no-such-option"):
        with virtual_board(no_such_option=1):
            pass
