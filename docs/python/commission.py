#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""commission.py PROFILE [PORT]: commission every board on the bus with the line's profile.

For each board that answers: restore the profile (every value sent, read back and compared),
store it (SaveParameters, acknowledged), read it back once more, run the set distance and
poll done() until the board says it got there. Prints a pass/fail table; the exit status is 0
only when every board passed and at least one was found.
"""

import json
import sys
import time

import pelx

IDS = range(1, 33)  # the IDs the line gives its boards
MOTION_SECONDS = 10  # the longest a run of the profile's distance may take


def motion_check(board: pelx.Board) -> str:
    """Runs the set distance and polls QueryDone until the board reports it reached it."""
    board.run()
    deadline = time.monotonic() + MOTION_SECONDS
    while time.monotonic() < deadline:
        answer = board.done()
        # QueryDone's answer: FF EF, ID, 03, 02, then the board's own bytes; this board gives
        # "reached" in byte 5 and "moving" in byte 6.
        reached, moving = answer[5], answer[6]
        if not moving:
            return "reached" if reached else "stopped short"
    board.stop()
    return "timed out"


def commission(board: pelx.Board, profile: str, wanted: dict) -> tuple[str, str]:
    try:
        board.restore(profile, save=True)
        stored = board.read()
        differ = [key for key, value in wanted.items() if key != "id" and stored[key] != value]
        if differ:
            return "FAIL", "reads back other values: " + ", ".join(differ)
        motion = motion_check(board)
        return ("PASS" if motion == "reached" else "FAIL"), motion
    except pelx.Error as error:
        return "FAIL", f"{type(error).__name__}: {error}"


def main() -> int:
    profile = sys.argv[1]
    with open(profile, encoding="utf-8") as file:
        wanted = json.load(file)["parameters"]
    rows = []
    with pelx.Board(sys.argv[2] if len(sys.argv) > 2 else None) as board:
        try:
            ids = [found.id for found in board.scan(IDS)]
        except pelx.Error as error:  # no board at all, or two sharing an ID
            print(f"scan: {error}", file=sys.stderr)
            return 1
        for board_id in ids:
            board.id = board_id
            rows.append((board_id, *commission(board, profile, wanted)))
    print(f"{'ID':>3}  {'result':6}  detail")
    for board_id, result, detail in rows:
        print(f"{board_id:>3}  {result:6}  {detail}")
    passed = sum(result == "PASS" for _, result, _ in rows)
    print(f"{passed} of {len(rows)} boards passed")
    return 0 if rows and passed == len(rows) else 1


if __name__ == "__main__":
    sys.exit(main())
