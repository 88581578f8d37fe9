# SPDX-License-Identifier: MIT
"""Fixtures of the module's tests: a virtual board on a pseudo-terminal, and a Board on it."""

import pytest

import pelx
from pelx.testing import virtual_board


@pytest.fixture
def port():
    """A virtual board with the factory values, ID 1."""
    with virtual_board() as p:
        yield p


@pytest.fixture
def board(port):
    """A Board on `port`, closed at the end."""
    with pelx.Board(port) as b:
        yield b
