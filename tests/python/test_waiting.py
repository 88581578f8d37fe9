# SPDX-License-Identifier: MIT
"""How a Board waits: with the GIL released, from any thread, and Ctrl+C ending the wait with
nothing more sent."""

import os
import re
import signal
import threading
import time

import pytest

import pelx
from pelx.testing import virtual_board

DEADLINE = 10  # seconds: the longest a condition below may take to come; normally milliseconds


def wait_for(condition):
    end = time.monotonic() + DEADLINE
    while not condition():
        assert time.monotonic() < end, "the condition did not come"
        time.sleep(0.005)


def test_ctrl_c_mid_scan_raises_keyboard_interrupt_and_sends_nothing_more(port, board):
    # Once the board has the frame for ID 3 (silent, so the scan waits for its answer), SIGINT.
    def interrupt():
        wait_for(lambda: any(f[2] == 3 for f in port.frames()))
        os.kill(os.getpid(), signal.SIGINT)

    threading.Thread(target=interrupt).start()
    with pytest.raises(KeyboardInterrupt) as raised:
        list(board.scan(range(256)))
    note = " ".join(getattr(raised.value, "__notes__", []))
    asked = int(re.search(r"interrupted by a signal while waiting for the answer\D*(\d+)",
                          note).group(1))
    # The Board still works; the scan's frames are exactly those up to the interrupted one (the
    # board's block asked twice, as a read asks it), then the read's two.
    assert board.read().id == 1
    addressed = [f[2] for f in port.frames()]
    scan = addressed[:-2]
    assert addressed[-2:] == [1, 1] and scan.count(1) == 2
    assert [k for i, k in enumerate(scan) if i == 0 or scan[i - 1] != k] == list(range(asked + 1))


def test_other_threads_run_while_a_board_waits_and_may_use_it(port):
    # The board is silent; another thread puts the Stop answer on the line once the frame is
    # out. The waiting call can only get it if that thread ran meanwhile: the GIL was free.
    port.control("drop 1")

    def answer():
        wait_for(lambda: any(f[4] == 0x06 for f in port.frames()))
        port.control("stale FF EF 01 03 06 00 00 00 00 F8")

    with pelx.Board(port, timeout_ms=5000, retries=0) as board:
        helper = threading.Thread(target=answer)
        helper.start()
        assert board.stop() == bytes.fromhex("FF EF 01 03 06 00 00 00 00 F8")
        helper.join()

        port.control("drop 0")
        results = []
        other = threading.Thread(target=lambda: results.append(board.read().speed))
        other.start()
        other.join()
        assert results == [200]  # a Board made on one thread works from another


def test_a_board_left_open_is_closed_when_it_goes():
    with virtual_board() as port:
        pelx.Board(port)  # dropped at once
        with pelx.Board(port) as again:
            assert not again.closed
