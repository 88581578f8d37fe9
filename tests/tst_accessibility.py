#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# What a screen reader reads of the console, read through AT-SPI as Orca reads it: the real
# program, on a virtual board, in a private D-Bus session on an X display (tst_accessibility.sh
# provides both). Checks that every field is named by its label (with its unit), each "确 定"
# after what it sets, the four input indicators by their input with their state, and that the
# state changes, told by an event, when a reply paints them; that the receive log and the trace's
# rows read as text.
#   tst_accessibility.py CONSOLE BOARD_SIM LANGUAGE   (LANGUAGE: zh_CN or en)
import os
import shutil
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

console, board_sim, language = sys.argv[1:4]

# The texts the window shows in each language: the names expected are built from them.
TEXTS = {
    "zh_CN": {
        "fields": {
            "串口号", "设备ID号", "步进角", "细分数", "启动频率", "加减频率（HZ）",
            "运行速度（RPM）", "运行距离（脉冲数）", "上电回零设定值", "运行模式设定值",
            "停止模式设定值", "模式5设定值", "接收数据显示",
        },
        "combo": "运行方向",
        "sets": {"确 定（步进角、细分数）", "确 定（运行方向、启动频率）",
                 "确 定（加减频率、运行速度）", "确 定（运行距离）"},
        "plain set": "确 定",
        "indicators": ["IN3 输入", "IN4 输入", "I1 输入", "I2 输入"],
        "not read": "未读取", "active": "有效", "inactive": "无效",
        "connect": "连 接", "read": "读取IN3\\IN4",
        "trace": "通信记录", "answer": "IN3/IN4 状态：IN3 有效",
    },
    "en": {
        "fields": {
            "Port", "Device ID", "Angle", "Subdiv", "Start Hz", "Ramp (Hz)", "Speed (RPM)",
            "Distance (pulses)", "Power-on homing value",
            "Run mode value", "Stop mode value", "Mode 5 value", "Received data",
        },
        "combo": "Direction",
        "sets": {"Set step angle and subdivision", "Set direction and start frequency",
                 "Set ramp frequency and speed", "Set distance"},
        "plain set": "Set",
        "indicators": ["IN3 input", "IN4 input", "I1 input", "I2 input"],
        "not read": "not read yet", "active": "active", "inactive": "inactive",
        "connect": "Connect", "read": "Read IN3/IN4",
        "trace": "Traffic trace", "answer": "IN3/IN4: IN3 active",
    },
}[language]

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


def pump(seconds):
    """Lets AT-SPI deliver its events for a while."""
    end = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def wait_for(condition, seconds=15):
    end = time.time() + seconds
    while time.time() < end:
        value = condition()
        if value:
            return value
        pump(0.1)
    return condition()


def walk(node, out):
    if node is None:
        return out
    try:
        out.append(node)
        for child in node:
            walk(child, out)
    except GLib.Error:
        pass  # a node that went away while read
    return out


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name and "pelx-console" in app.name:
            return app
    return None


def by_role(nodes, *roles):
    return [n for n in nodes if n.getRole() in roles]


def named(nodes, name):
    return [n for n in nodes if n.name == name]


work = tempfile.mkdtemp(prefix="pelx-a11y-")
board_link = os.path.join(work, "board")
board = subprocess.Popen([board_sim, "--link", board_link], stdin=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True)
while True:
    line = board.stderr.readline()
    if not line or "ready" in line or "board ID" in line:
        break
board.stdin.write("in3 on\n")
board.stdin.flush()

env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
           PELX_COM1=board_link)
app_process = subprocess.Popen([console, "--lang", language], env=env)
try:
    app = wait_for(application, 30)
    check(app is not None, "the console does not appear on the AT-SPI bus")
    if app is None:
        sys.exit(1)
    frame = wait_for(lambda: [f for f in app if f is not None and f.childCount > 10], 15)[0]
    nodes = walk(frame, [])

    # Every text field is named; the names are the labels' texts, units included.
    texts = by_role(nodes, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT)
    field_names = {t.name for t in texts}
    check(all(t.name for t in texts), "unnamed text fields: %d of %d" %
          (sum(1 for t in texts if not t.name), len(texts)))
    for expected in TEXTS["fields"]:
        check(expected in field_names, "no field named %r (names: %s)" %
              (expected, sorted(field_names)))
    # On Linux Qt names a combo box by its text; its label comes through the label relation.
    combos = by_role(nodes, pyatspi.ROLE_COMBO_BOX)
    check(len(combos) == 1, "%d combo boxes" % len(combos))
    for combo in combos:
        labels = [t.name for r in combo.getRelationSet()
                  if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for t in (r.getTarget(i) for i in range(r.getNTargets()))]
        check(any(n.rstrip("：:") == TEXTS["combo"] for n in labels),
              "the combo box is labelled by %r" % labels)

    # Each "确 定" says what it sets; none is only "确 定".
    buttons = by_role(nodes, pyatspi.ROLE_PUSH_BUTTON)
    button_names = [b.name for b in buttons]
    check(TEXTS["sets"] <= set(button_names), "the Set buttons read %r" %
          sorted(n for n in button_names if "确" in n or "Set" in n))
    check(TEXTS["plain set"] not in button_names, "a button reads only %r" % TEXTS["plain set"])

    # The indicators: their input and their state, not read yet.
    indicators = {}
    for name in TEXTS["indicators"]:
        found = named(nodes, name)
        check(len(found) == 1, "indicator %r found %d times" % (name, len(found)))
        if found:
            indicators[name] = found[0]
            check(found[0].description == TEXTS["not read"], "%s reads %r before a read" %
                  (name, found[0].description))

    # A read of IN3/IN4 on the board with IN3 closed: the states change, and the reader is told.
    told = []
    pyatspi.Registry.registerEventListener(
        lambda e: told.append((e.source.name, e.source.description)),
        "object:property-change:accessible-description")
    for caption in (TEXTS["connect"], TEXTS["read"]):
        button = named(buttons, caption)
        check(len(button) == 1, "no button %r" % caption)
        if button:
            button[0].queryAction().doAction(0)
            pump(0.5)
    in3, in4 = (indicators.get(n) for n in TEXTS["indicators"][:2])
    if in3 and in4:
        wait_for(lambda: in3.description == TEXTS["active"])
        check(in3.description == TEXTS["active"], "IN3 reads %r after the read" % in3.description)
        check(in4.description == TEXTS["inactive"], "IN4 reads %r after the read" %
              in4.description)
        wait_for(lambda: (TEXTS["indicators"][0], TEXTS["active"]) in told, 5)
        check((TEXTS["indicators"][0], TEXTS["active"]) in told,
              "no description-changed event told IN3's state: %r" % told)

    # The receive log reads as text: the reply's bytes.
    log = named(texts, "接收数据显示" if language == "zh_CN" else "Received data")
    if log:
        content = wait_for(lambda: "FF EF" in log[0].queryText().getText(0, -1).upper() and
                           log[0].queryText().getText(0, -1), 5)
        check(bool(content), "the log reads %r" % log[0].queryText().getText(0, -1)[:80])

    # The trace's rows read as text, opened with F12 from the focused port field.
    port = named(texts, "串口号" if language == "zh_CN" else "Port")
    if port:
        port[0].queryComponent().grabFocus()
        pump(0.5)
        # No window manager gives the window the keyboard: xdotool does, then presses F12.
        subprocess.run(["xdotool", "search", "--sync", "--name", "PELX-RS485", "windowfocus",
                        "--sync", "key", "F12"], check=False, timeout=20)
        trace = wait_for(lambda: [f for f in application() if f is not None and
                                  f.name == TEXTS["trace"]], 10)
        check(bool(trace), "the trace window did not open on F12")
        if trace:
            cells = wait_for(lambda: [n.name for n in walk(trace[0], []) if
                                      n.getRole() in (pyatspi.ROLE_TABLE_CELL,
                                                      pyatspi.ROLE_TREE_ITEM)], 5)
            check(any(TEXTS["answer"] in c for c in cells or []),
                  "no trace row reads %r: %r" % (TEXTS["answer"], (cells or [])[:20]))
finally:
    app_process.terminate()
    app_process.wait(10)
    board.terminate()
    board.wait(10)
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print("%d failure(s)" % len(failures), file=sys.stderr)
    sys.exit(1)
print("PASS: what a screen reader reads (%s)" % language)
