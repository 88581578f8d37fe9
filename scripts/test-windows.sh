#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the console for Windows (scripts/build-windows.sh) and tests it under Wine, in a Wine
# prefix made for this run, on a virtual X display without a window manager:
#   1. the cross-built Qt Test programs that need no pseudo-terminal;
#   2. the window through the Windows serial line: the Linux virtual board on a pseudo-terminal
#      that the prefix maps to COM1 (tests/tst_wineline.cpp, driven as tests/wineboard.h says);
#   3. the zip's program, unpacked into a fresh folder, with the board on COM1: clicked through
#      "连 接", the distance "确 定" and "数据读取" as an operator would, and pictured;
#   4. the installer installs into a folder holding others' files, for all users with pelx on the
#      PATH and for the current user alone, and the uninstaller removes exactly what it wrote;
#   5. --sign signs both programs and the installer (with a throwaway certificate).
# Before them, the programs' and the installer's icons and version records are checked.
# Any failure ends with one line "test-windows: <reason>" and a non-zero exit.
# The programs run on an X server of their own (scripts/xvfb.sh).
# PELX_WINE_SCREENSHOTS=DIR keeps the pictures of step 3 there (console-wine*.png).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELX_WIN_BUILD_DIR:-$here/build-win}
export PELX_WIN_BUILD_DIR=$build
com=1 # the port number the console starts with

logs=$build/test-logs # what a failed run leaves for a look
fail() {
    if [ -n "${run:-}" ] && [ -d "$run" ]; then
        rm -rf "$logs" && mkdir -p "$logs" && cp "$run"/*.log "$run"/*.txt "$logs"/ 2>/dev/null
    fi
    echo "test-windows: $* (logs: $logs)" >&2
    exit 1
}

packages=(wine wine64 xvfb xauth x11-utils xdotool imagemagick icoutils osslsigncode openssl)
# The faces that Debian's Wine recommends and an install without recommends leaves out (see the
# prefix below): Wine's own, Tahoma among them, and Liberation, Courier New's metric twin.
packages+=(fonts-wine fonts-liberation)
source "$here/scripts/apt-missing.sh"
install_missing "${packages[@]}" || fail "could not install ${packages[*]} from Debian"

"$here/scripts/build-windows.sh" || fail "the Windows build failed"
# The virtual board is a Linux program, from the Linux build.
"$here/scripts/build.sh" > /dev/null || fail "the Linux build (for the virtual board) failed"
sim=${PELX_BUILD_DIR:-$here/build}/bin/pelx-board-sim
[ -x "$sim" ] || fail "no virtual board at $sim"
qt_prefix=$(sed -n 's|^Qt6_DIR:PATH=\(.*\)/lib/cmake/Qt6$|\1|p' "$build/CMakeCache.txt")
[ -d "$qt_prefix/bin" ] || fail "no Qt for Windows named in $build/CMakeCache.txt"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
product="PELX-RS485上位机调试软件"
dist=${PELX_DIST_DIR:-$here/dist}

# --- 0. What the files carry: icons, version records, subsystems -------------------------------
# Both programs and the installer: the eight icon sizes (256 px as PNG), a version record with the
# version, the product, CompanyName and LegalCopyright in a string block of the language and code
# page its Translation names; the console a window program, pelx a console program.
check_resources() { # FILE DESCRIPTION-PART
    local file=$1 about=$2 out
    out=$(mktemp -d "${TMPDIR:-/tmp}/pelx-res.XXXXXX")
    wrestool -x -t 14 -o "$out" "$file" 2> /dev/null
    local ico
    ico=$(find "$out" -name '*.ico' | head -1)
    [ -n "$ico" ] || { rm -rf "$out"; fail "$(basename "$file") has no icon"; }
    local sizes
    sizes=$(icotool -l "$ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\) --bit-depth=32 .*/\1/p' | tr '\n' ' ')
    [ "$sizes" = "16 20 24 32 40 48 64 256 " ] || { rm -rf "$out"; fail "$(basename "$file")'s icon has the sizes $sizes"; }
    wrestool -x -t 16 --raw "$file" > "$out/version.bin" 2> /dev/null
    python3 - "$out/version.bin" "$version" "$product" "$about" <<'PY' || { rm -rf "$out"; fail "$(basename "$file")'s version record: see above"; }
import struct, sys
data = open(sys.argv[1], "rb").read()
version, product, about = sys.argv[2:]
if not data:
    sys.exit("no version record")
text = data.decode("utf-16-le", errors="replace")
def value(key):
    at = text.find(key + "\0")
    if at < 0:
        return None
    rest = text[at + len(key):].lstrip("\0")
    return rest.split("\0", 1)[0]
for key in ("CompanyName", "LegalCopyright", "ProductName", "ProductVersion", "FileDescription"):
    if not value(key):
        sys.exit("no " + key)
if value("ProductVersion") != version or product not in value("ProductName"):
    sys.exit("product %r %r" % (value("ProductName"), value("ProductVersion")))
if about not in value("FileDescription"):
    sys.exit("FileDescription %r" % value("FileDescription"))
# The string block's name is the Translation's language and code page, in hexadecimal.
at = data.find("Translation\0".encode("utf-16-le"))
if at < 0:
    sys.exit("no Translation")
at += len("Translation\0".encode("utf-16-le"))
at += (-at) % 4
language, codepage = struct.unpack_from("<HH", data, at)
block = "%04x%04x" % (language, codepage)
if block.encode("utf-16-le") not in data and block.upper().encode("utf-16-le") not in data:
    sys.exit("no string block %s for the Translation" % block)
PY
    rm -rf "$out"
}
check_resources "$build/bin/$product.exe" "$product"
check_resources "$build/bin/pelx.exe" "command line"
check_resources "$dist/pelx-console-$version-win64-setup.exe" "$product"
subsystem() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^Subsystem[[:space:]]*[0-9a-f]*[[:space:]]*//p'; }
[ "$(subsystem "$build/bin/$product.exe")" = "(Windows GUI)" ] || fail "the console is not a window program"
[ "$(subsystem "$build/bin/pelx.exe")" = "(Windows CUI)" ] || fail "pelx.exe is not a console program"
echo "PASS both programs and the installer carry the icon in eight sizes and their version records"
# Their manifests: Windows 10 and 11, long paths, per-monitor DPI awareness (v2); pelx also UTF-8
# as its ANSI code page.
check_manifest() { # FILE [CODE-PAGE]
    wrestool -x --raw -t 24 -n 1 "$1" 2> /dev/null | python3 -c '
import sys, xml.etree.ElementTree as tree
want_code_page = sys.argv[1]
try:
    root = tree.fromstring(sys.stdin.buffer.read())
except tree.ParseError as e:
    sys.exit("no manifest that reads as XML (%s)" % e)
def texts(name):
    return [e.text.strip() for e in root.iter() if e.tag.endswith("}" + name) and e.text]
ids = [e.get("Id") for e in root.iter() if e.tag.endswith("}supportedOS")]
if "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" not in ids:
    sys.exit("no supportedOS for Windows 10 and 11: %s" % ids)
if texts("longPathAware") != ["true"]:
    sys.exit("not longPathAware: %s" % texts("longPathAware"))
if not texts("dpiAwareness") or texts("dpiAwareness")[0].split(",")[0] != "PerMonitorV2":
    sys.exit("not per-monitor DPI aware (v2): %s" % texts("dpiAwareness"))
if texts("activeCodePage") != ([want_code_page] if want_code_page else []):
    sys.exit("activeCodePage %s" % texts("activeCodePage"))
' "${2:-}" || fail "$(basename "$1")'s manifest: see above"
}
check_manifest "$build/bin/$product.exe"
check_manifest "$build/bin/pelx.exe" UTF-8
check_manifest "$dist/pelx-console-$version-win64-setup.exe"
echo "PASS both programs and the installer have manifests: Windows 10 and 11, long paths, per-monitor DPI v2"

run=$(mktemp -d "${TMPDIR:-/tmp}/pelx-wine.XXXXXX")
# shellcheck source=xvfb.sh
source "$here/scripts/xvfb.sh"
board_pid=
app_pid=
cleanup() {
    local status=$?
    if [ -n "$board_pid" ]; then kill "$board_pid" 2>/dev/null || true; fi
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
    if [ -d "$run/prefix" ]; then WINEPREFIX=$run/prefix wineserver -k 2>/dev/null || true; fi
    xvfb_stop
    rm -rf "$run"
    exit "$status"
}
trap cleanup EXIT

# --- A virtual display and a fresh prefix -------------------------------------------------------
xvfb_start 1280x1024x24 "$run/xvfb.log" || fail "Xvfb did not start (see $run/xvfb.log)"

# winemenubuilder off: nothing a test installs may reach this machine's menus or file types.
export WINEPREFIX=$run/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
menu_entries() {
    # A home without these folders has none: find's complaint about them is no failure.
    { find "$HOME/.local/share/applications" "$HOME/.local/share/mime" "$HOME/.config/menus" \
        "$HOME/.local/share/desktop-directories" -type f 2>/dev/null || true; } | sort
}
menus_before=$(menu_entries)
wineboot -i > "$run/wineboot.log" 2>&1 || fail "wineboot could not make the prefix"
wine reg add 'HKLM\Software\Wine\Ports' /v "COM$com" /d "$run/com$com" /f > /dev/null 2>&1 ||
    fail "could not map COM$com in the prefix"
# The faces that every Windows has and Qt's windows ask for: Tahoma behind "MS Shell Dlg 2", the
# default face, and Courier New, the fixed one. Debian's Wine looks for its own faces under a path
# it cannot open (share/wine\../fonts), so they go into the prefix's Fonts folder; without them Qt
# takes the first face of the machine's list, which may be any (a TeX symbol face whose blank has
# no width comes with matplotlib).
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" ||
    fail "could not put Wine's own faces into the prefix"
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Courier New" /d "Liberation Mono" /f \
    > /dev/null 2>&1 || fail "could not stand Liberation Mono in for Courier New in the prefix"
wineserver -k; wineserver -w # a new server reads the port mapping and lists the faces anew
# Every Wine program's error output goes to a log, the server's too: a server inherits it from
# the program that starts it (and prints its object table when a pseudo-terminal hangs up under
# a pending read).
wpath() { winepath -w "$1" 2>> "$run/wine.log"; }

# Test programs find Qt and the compiler's runtime through WINEPATH; the programs of the zip
# and the installer carry their own.
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
export WINEPATH="$(wpath "$qt_prefix/bin");$(wpath "$runtime");$(wpath /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH=$(wpath "$qt_prefix/plugins")
export QT_QPA_PLATFORM=windows

# --- 1. The Qt Test programs that need no pseudo-terminal ---------------------------------------
failed=()
# The tests the build registers (not whatever an older configuration left in bin/), a line each:
# the test's name, "wine" for a program of the build or "host" for a check of its configuration
# (the layers), and the environment it is registered with (a locale, say), parted by tabs. The
# platform it names is left out: under Wine it is Windows' own.
tests=$(ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    where = "wine" if test.get("command", [""])[0].endswith(".exe") else "host"
    env = [v for p in test.get("properties", []) if p["name"] == "ENVIRONMENT" for v in p["value"]]
    print("\t".join([test["name"], where] + [v for v in env if not v.startswith("QT_QPA_")]))
') || fail "ctest could not list the tests of $build"
while IFS=$'\t' read -r -u 3 -a fields; do
    name=tst_${fields[0]}
    [ "$name" = tst_wineline ] && continue
    if [ "${fields[1]}" = host ]; then
        if ctest --test-dir "$build" -R "^${fields[0]}\$" > "$run/${fields[0]}.log" 2>&1; then
            echo "PASS ${fields[0]} (a check of the build, run here)"
        else
            failed+=("${fields[0]}")
        fi
        continue
    fi
    t=$build/bin/$name.exe
    [ -f "$t" ] || { failed+=("$name (not built)"); continue; }
    # Qt Test's own output goes to a file: under Wine its standard output stays empty.
    if timeout 300 env "${fields[@]:2}" wine "$t" -o "$(wpath "$run/$name.txt"),txt" \
        > "$run/$name.log" 2>&1; then
        echo "PASS $name ($(grep -o 'Totals: .*' "$run/$name.txt" | tr -d '\r'))"
    else
        failed+=("$name")
    fi
done 3<<< "$tests"

# --- 2. The window on COM5, the virtual board behind it -----------------------------------------
# The board's control channel is a FIFO held open here; its output a file the test reads.
mkfifo "$run/board.in"
exec 7<> "$run/board.in"
: > "$run/board.out"
start_board() {
    [ -z "$board_pid" ] || stop_board
    "$sim" --link "$run/com$com" "$@" < "$run/board.in" >> "$run/board.out" 2>> "$run/board.log" &
    board_pid=$!
}
stop_board() {
    if [ -n "$board_pid" ]; then
        kill "$board_pid"
        wait "$board_pid" || true
        board_pid=
    fi
    echo stopped >> "$run/board.out"
}
drive() {
    while IFS= read -r line; do
        line=${line%$'\r'}
        case "$line" in
            "@board start"*) read -ra options <<< "${line#@board start}"; start_board "${options[@]}" ;;
            "@board stop") stop_board ;;
            "@board "*) printf '%s\n' "${line#@board }" >&7 ;;
            *) printf '%s\n' "$line" ;;
        esac
    done
    stop_board > /dev/null
}
set +e
PELX_WINE_COM=$com PELX_WINE_BOARD_OUT=$(wpath "$run/board.out") \
    timeout 600 wine "$build/bin/tst_wineline.exe" -o "$(wpath "$run/tst_wineline.txt"),txt" \
    2> "$run/tst_wineline.log" | drive > "$run/drive.log"
status=${PIPESTATUS[0]}
set -e
if [ "$status" -eq 0 ] && grep -q 'Totals: .* 0 failed' "$run/tst_wineline.txt"; then
    echo "PASS tst_wineline ($(grep -o 'Totals: .*' "$run/tst_wineline.txt" | tr -d '\r'))"
else
    grep -a 'FAIL\|Loc:' "$run/tst_wineline.txt" >&2 || true
    failed+=(tst_wineline)
fi
[ ${#failed[@]} -eq 0 ] || fail "failed under Wine: ${failed[*]}"

# --- 3. The zip's program from a fresh folder, the board on COM1 ------------------------------
# Without WINEPATH or a plugin path: the folder must carry everything it loads.
mkdir "$run/unzipped"
python3 -m zipfile -e "$dist/pelx-console-$version-win64.zip" "$run/unzipped" ||
    fail "the zip does not unpack"
program="$run/unzipped/$product/$product.exe"
[ -f "$program" ] || fail "the zip holds no $product/$product.exe"
start_board
(unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM; exec wine "$program") > "$run/app.log" 2>&1 &
app_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name "PELX-RS485" 2>/dev/null | head -1) ||
    fail "the unzipped program opened no window"
# Without a window manager the X window is the client area, as laid out: the controls' places
# and sizes are the window's own.
size=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
[ "$size" = 823x616 ] || fail "the window is $size, not 823x616"
click() { xdotool mousemove --window "$window" $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1; }
# Waits up to 10 s for the board's log to hold the frame given.
board_got() {
    for _ in $(seq 100); do grep -q "rx $1" "$run/board.log" && return 0; sleep 0.1; done
    return 1
}
pixel() { import -window "$window" -crop "1x1+$1+$2" +repage -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}'; }
green() {
    for _ in $(seq 100); do [ "$(pixel "$1" "$2")" = '#00FF00' ] && return 0; sleep 0.1; done
    return 1
}
green 181 37 || fail "the window was never painted" # "连 接", just inside its corner
click 120 8 65 33   # "连 接" with the port number it starts with, 1
# The open runs beside the window's thread: the lamp turns green once the port is open.
green 201 25 || fail "the connection lamp did not turn green after \"连 接\""
click 464 216 65 49 # the distance "确 定"
board_got "FF AA 01 03 03 40 06 00 00 F6" || fail "the distance frame never reached the board"
green 525 261 || fail "the distance button did not turn green on the board's answer"
click 368 232 81 33 # "数据读取"
board_got "FF AA 01 03 0F 00 00 00 00 BC" || fail "the read-back frame never reached the board"
xdotool mousemove 0 0
sleep 1 # the picture only: let the last repaint settle
import -window "$window" "$run/console-wine.png"
if [ -n "${PELX_WINE_SCREENSHOTS:-}" ]; then
    mkdir -p "$PELX_WINE_SCREENSHOTS" && cp "$run/console-wine.png" "$PELX_WINE_SCREENSHOTS/"
fi
echo "PASS the unzipped program runs on COM1 against the board"
# pelx.exe from the same folder: its help names Windows ports, and a missing port is told with
# the ports present, in the same words as the window's English.
pelx_exe="$run/unzipped/$product/pelx.exe"
(unset WINEPATH QT_PLUGIN_PATH; exec wine "$pelx_exe" --help) > "$run/pelx-help.txt" 2>> "$run/wine.log" ||
    fail "pelx.exe --help failed"
grep -q 'or a device such as COM3' "$run/pelx-help.txt" || fail "pelx.exe --help gives no Windows port as its example"
set +e
(unset WINEPATH QT_PLUGIN_PATH; exec wine "$pelx_exe" --port COM250 read) > /dev/null 2> "$run/pelx-missing.txt"
status=$?
set -e
tr -d '\r' < "$run/pelx-missing.txt" | grep -q "cannot open COM250: COM250 does not exist; present: COM$com" ||
    fail "pelx.exe told a missing port as: $(tr -d '\r' < "$run/pelx-missing.txt" | head -1)"
[ "$status" -eq 3 ] || fail "pelx.exe ended with $status on a missing port, not 3"
echo "PASS pelx.exe names Windows ports in its help and tells a missing port with those present"
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=
# pelx.exe's backup into a folder far past 260 characters, with Chinese names: a new file, then
# over it; a read-only file refused before anything is sent; restore from the file written.
folders=$(printf '/参数备份%.0s长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长' 1 2 3 4 5 6)
deep=$run$folders
mkdir -p "$deep"
# winepath cuts its answer at 260 characters: the folders are named here.
backup_file=$(wpath "$run")${folders//\//\\}'\板 3.json'
[ ${#backup_file} -gt 260 ] || fail "the backup's path is only ${#backup_file} characters long"
pelx_board() { # ARGUMENTS…: pelx.exe on COM1, its output in pelx-board.txt
    (unset WINEPATH QT_PLUGIN_PATH; exec wine "$pelx_exe" --port "$com" "$@") > "$run/pelx-board.txt" 2>&1
}
pelx_board backup "$backup_file" || fail "pelx.exe backup failed: $(tr -d '\r' < "$run/pelx-board.txt" | tail -1)"
grep -q '"speed"' "$deep/板 3.json" || fail "pelx.exe backup wrote no parameter file"
echo 'left from before' > "$deep/板 3.json"
pelx_board backup "$backup_file" || fail "pelx.exe backup over a file failed: $(tr -d '\r' < "$run/pelx-board.txt" | tail -1)"
python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$deep/板 3.json" ||
    fail "pelx.exe backup over a file left it part old, part new"
[ "$(ls -A "$deep")" = "板 3.json" ] || fail "pelx.exe backup left files beside its own: $(ls -A "$deep")"
chmod a-w "$deep/板 3.json" # read-only to Windows
frames_before=$(grep -c ' rx ' "$run/board.log" || true)
set +e
pelx_board backup "$backup_file"
status=$?
set -e
tr -d '\r' < "$run/pelx-board.txt" | grep -q 'cannot write .*板 3.json: .*: nothing sent' ||
    fail "pelx.exe told a read-only backup file as: $(tr -d '\r' < "$run/pelx-board.txt" | tail -1)"
[ "$status" -eq 1 ] && [ "$(grep -c ' rx ' "$run/board.log" || true)" = "$frames_before" ] ||
    fail "pelx.exe asked the board although its backup file is read-only (exit $status)"
chmod u+w "$deep/板 3.json"
pelx_board restore "$backup_file" || fail "pelx.exe restore failed: $(tr -d '\r' < "$run/pelx-board.txt" | tail -1)"
tr -d '\r' < "$run/pelx-board.txt" | grep -qx 'verified' || fail "pelx.exe restore did not verify what it sent"
echo "PASS pelx.exe backs up past 260 characters with Chinese names, over a file, refuses a read-only one, restores"
stop_board > /dev/null
wineserver -w

# --- 4. The installer: into a folder with files of others, upgraded, and out again ------------
# Installed for all users with /D naming a folder that already holds a file and a folder of
# others, and one more of each inside the product's folder, over a user's PATH longer than the
# installer's own strings: the uninstaller must take its own files, the shortcut, the key and the
# PATH entry, and leave all of theirs, and the PATH as it was, byte for byte.
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\PELX-RS485-Console'
tools="$WINEPREFIX/drive_c/Tools"
installed="$tools/$product"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$product.lnk"
temp_dir=$(winepath -u "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" 2>> "$run/wine.log")
mkdir -p "$tools/theirs" "$installed/notes"
echo theirs > "$tools/theirs.txt"; echo theirs > "$tools/theirs/inside.txt"
echo theirs > "$installed/readme-of-mine.txt"; echo theirs > "$installed/notes/today.txt"
# reg_data KEY NAME: a value of the prefix's registry as reg export writes it (hex(2):… for
# REG_EXPAND_SZ, its bytes as they are); empty when there is none.
reg_data() {
    rm -f "$run/value.reg"
    wine reg export "$1" "$(wpath "$run/value.reg")" /y > /dev/null 2>&1 || return 0
    python3 - "$run/value.reg" "$2" <<'PY'
import re, sys
text = open(sys.argv[1], "rb").read().decode("utf-16")
name = sys.argv[2].lower()
for line in re.sub(r"\\\r?\n\s*", "", text).splitlines():
    m = re.match(r'"((?:[^"\\]|\\.)*)"=(.*)$', line)
    if m and m.group(1).lower() == name:
        print(m.group(2))
PY
}
# reg_value KEY NAME: the value as text (reg query would print its Chinese in the console's code
# page); empty when there is none.
reg_value() {
    reg_data "$1" "$2" | python3 -c '
import sys
v = sys.stdin.read().strip()
if v.startswith("\""):
    print(v[1:-1].replace("\\\\", "\\"))
elif v.startswith("hex(2):"):
    print(bytes(int(b, 16) for b in v[7:].split(",") if b).decode("utf-16-le").rstrip("\0"))
'
}
user_path() { reg_value 'HKCU\Environment' Path; } # the user's PATH; empty when it has none
# A user's PATH of 6,496 characters, with variables and Chinese, as REG_EXPAND_SZ.
python3 - "$run/long-path.reg" <<'PY'
import sys
path = "%SystemRoot%\\system32;%SystemRoot%;%USERPROFILE%\\bin"
while len(path) < 6496:
    path += ";C:\\Program Files\\工具 %d\\bin" % len(path)
data = (path[:6496] + "\0").encode("utf-16-le")
text = ("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Environment]\r\n"
        '"Path"=hex(2):' + ",".join("%02x" % b for b in data) + "\r\n\r\n")
open(sys.argv[1], "wb").write(b"\xff\xfe" + text.encode("utf-16-le"))
PY
wine reg import "$(wpath "$run/long-path.reg")" > /dev/null 2>&1 || fail "could not give the user a long PATH"
path_before=$(reg_data 'HKCU\Environment' Path)
[ "${path_before:0:7}" = "hex(2):" ] || fail "the user's long PATH did not arrive as REG_EXPAND_SZ"
long_path=$(user_path)
length=$(python3 -c 'import sys; print(len(sys.argv[1]))' "$long_path")
[ "$length" -eq 6496 ] || fail "the user's long PATH holds $length characters, not 6496"
# /D must come last; /PATH asks for pelx on the PATH.
wine "$dist/pelx-console-$version-win64-setup.exe" /S /AllUsers /PATH '/D=C:\Tools' > "$run/setup.log" 2>&1 ||
    fail "the installer failed in silent mode"
wineserver -w
[ -f "$installed/$product.exe" ] || fail "the installer put no program into the product's folder under C:\\Tools"
[ -f "$installed/pelx.exe" ] || fail "the installer left out pelx.exe"
[ -f "$installed/platforms/qwindows.dll" ] || fail "the installer left out the platform plugin"
[ ! -e "$tools/$product.exe" ] || fail "the installer wrote into C:\\Tools itself, not a folder of its own"
[ -f "$shortcut" ] || fail "the installer made no Start-menu shortcut"
wine reg query "$key" /v DisplayVersion 2>/dev/null | tr -d '\r' | grep -q "REG_SZ *$version$" ||
    fail "the installer listed no uninstaller with version $version"
[ "$(reg_data 'HKCU\Environment' Path | cut -c1-7)" = "hex(2):" ] || fail "the PATH is no longer REG_EXPAND_SZ"
[ "$(user_path)" = "$long_path;C:\\Tools\\$product" ] ||
    fail "the installer did not append pelx's folder to the user's PATH alone: $(user_path | head -c 200)…"
echo "PASS the installer installs silently into a folder of its own, pelx appended to a PATH of 6,496 characters"

# An upgrade without /D or a mode: into the folder of the install before, not Program Files; the
# files that install listed and this one does not ship go, others' files stay, and the PATH
# keeps one entry of ours.
mkdir -p "$installed/imageformats"
echo old > "$installed/imageformats/qold.dll"; echo old > "$installed/old.dll"
printf 'imageformats\\qold.dll\r\nold.dll\r\n' >> "$installed/installed-files.txt"
wine "$dist/pelx-console-$version-win64-setup.exe" /S > "$run/upgrade.log" 2>&1 || fail "the upgrade failed"
wineserver -w
program_files=$(winepath -u 'C:\Program Files' 2>> "$run/wine.log")
[ ! -e "$program_files/$product" ] || fail "the upgrade installed a second copy under Program Files"
[ "$(reg_value "$key" InstallLocation)" = "C:\\Tools\\$product" ] ||
    fail "the upgrade moved the install to $(reg_value "$key" InstallLocation)"
[ ! -e "$installed/old.dll" ] && [ ! -e "$installed/imageformats" ] ||
    fail "the upgrade left the files of the version before that it no longer ships"
[ -f "$installed/readme-of-mine.txt" ] && [ -f "$installed/$product.exe" ] ||
    fail "the upgrade lost a file of its own or of others"
[ "$(user_path)" = "$long_path;C:\\Tools\\$product" ] || fail "the upgrade changed the PATH"
echo "PASS an upgrade without /D goes into the install before and takes away what it no longer ships"

# While the console of the install runs, neither the installer nor the uninstaller changes a
# thing: silently they exit with 3 (the uninstaller's own copy, which does the work, too).
(unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM; exec wine "$installed/$product.exe") > "$run/installed-app.log" 2>&1 &
app_pid=$!
timeout 60 xdotool search --sync --onlyvisible --name "PELX-RS485" > /dev/null 2>&1 ||
    fail "the installed program opened no window"
state() { (cd "$installed" && find . -type f -printf '%P %s %T@\n' | sort | md5sum); wine reg query "$key" 2>/dev/null | md5sum; }
state_before=$(state)
set +e
wine "$dist/pelx-console-$version-win64-setup.exe" /S > "$run/setup-running.log" 2>&1
setup_status=$?
wine "$installed/uninstall.exe" /S "_?=C:\\Tools\\$product" > "$run/uninstall-running.log" 2>&1
uninstall_status=$?
set -e
[ "$setup_status" -eq 3 ] || fail "the installer ended with $setup_status while the console ran, not 3"
[ "$uninstall_status" -eq 3 ] || fail "the uninstaller ended with $uninstall_status while the console ran, not 3"
# As the user starts it: it hands over to a copy of itself and returns at once; the copy leaves.
wine "$installed/uninstall.exe" /S > "$run/uninstall-running.log" 2>&1 || fail "the uninstaller did not start"
for _ in $(seq 100); do
    compgen -G "$temp_dir/~nsu*" > /dev/null || break
    sleep 0.1
done
! compgen -G "$temp_dir/~nsu*" > /dev/null || fail "the uninstaller's copy stayed while the console ran"
[ "$(state)" = "$state_before" ] || fail "the installer or the uninstaller changed the install while the console ran"
[ -f "$shortcut" ] || fail "the uninstaller took the shortcut while the console ran"
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=
wineserver -w
echo "PASS the installer and the uninstaller change nothing while the console runs, and exit with 3"

wine "$installed/uninstall.exe" /S > "$run/uninstall.log" 2>&1 ||
    fail "the uninstaller failed in silent mode"
wineserver -w # the uninstaller runs on from a copy of itself
for f in "$tools/theirs.txt" "$tools/theirs/inside.txt" "$installed/readme-of-mine.txt" "$installed/notes/today.txt"; do
    [ -f "$f" ] || fail "the uninstaller deleted ${f#"$WINEPREFIX/drive_c/"}, which it did not install"
done
left=$(cd "$installed" && find . -mindepth 1 ! -path './notes*' ! -name readme-of-mine.txt | sort | tr '\n' ' ')
[ -z "$left" ] || fail "the uninstaller left its own files behind: $left"
[ ! -e "$shortcut" ] || fail "the uninstaller left the Start-menu shortcut behind"
! wine reg query "$key" > /dev/null 2>&1 || fail "the uninstaller left its entry in the program list"
[ "$(reg_data 'HKCU\Environment' Path)" = "$path_before" ] ||
    fail "the uninstaller did not give back the user's PATH byte for byte: $(user_path | head -c 200)…"
# Its temporary copy goes once it has ended.
for _ in $(seq 50); do
    compgen -G "$temp_dir/~nsu*" > /dev/null || break
    sleep 0.2
done
! compgen -G "$temp_dir/~nsu*" > /dev/null || fail "the uninstaller left its temporary copy in $temp_dir"
echo "PASS the uninstaller removes only what it installed, its shortcut, key, PATH entry (the PATH as it was, byte for byte) and copy"

# For the current user alone: under the user's programs, listed under HKCU.
user_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\PELX-RS485-Console'
wine "$dist/pelx-console-$version-win64-setup.exe" /S /CurrentUser > "$run/setup-user.log" 2>&1 ||
    fail "the installer failed for the current user"
wineserver -w
user_dir=$(reg_value "$user_key" InstallLocation)
[ -n "$user_dir" ] || fail "the per-user install listed no uninstaller under HKCU"
case "$user_dir" in *Programs*) ;; *) fail "the per-user install went to $user_dir, not the user's programs" ;; esac
user_unix=$(winepath -u "$user_dir" 2>> "$run/wine.log")
[ -f "$user_unix/$product.exe" ] || fail "the per-user install put no program into $user_dir"
! wine reg query "$key" > /dev/null 2>&1 || fail "the per-user install listed itself for all users"
wine "$user_unix/uninstall.exe" /S > "$run/uninstall-user.log" 2>&1 || fail "the per-user uninstaller failed"
wineserver -w
[ ! -e "$user_unix" ] || fail "the per-user uninstaller left $user_dir behind"
! wine reg query "$user_key" > /dev/null 2>&1 || fail "the per-user uninstaller left its entry"
echo "PASS the per-user install and uninstall"

# Wine wrote no menu entries or file associations into this machine's home.
[ "$(menu_entries)" = "$menus_before" ] || fail "Wine wrote menu entries into $HOME"

# --- 5. Signing, with a throwaway self-signed certificate ---------------------------------------
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=PELX test signing/O=PELX" \
    -keyout "$run/sign.key" -out "$run/sign.crt" > "$run/openssl.log" 2>&1 ||
    fail "openssl could not make a test certificate"
openssl pkcs12 -export -inkey "$run/sign.key" -in "$run/sign.crt" -passout pass:test \
    -out "$run/sign.pfx" >> "$run/openssl.log" 2>&1 || fail "openssl could not write the PKCS#12 file"
# The password's file lives only while the build runs, whether it ends well or not.
mkdir "$run/sign-tmp"
set +e
PELX_SIGN_PASSWORD=wrong TMPDIR=$run/sign-tmp PELX_DIST_DIR=$run/signed \
    "$here/scripts/build-windows.sh" --sign "$run/sign.pfx" > "$run/sign-build.log" 2>&1
status=$?
set -e
[ "$status" -ne 0 ] || fail "a build signed with a wrong password succeeded"
[ -z "$(ls -A "$run/sign-tmp")" ] || fail "a failed signed build left the password's file behind"
PELX_SIGN_PASSWORD=test TMPDIR=$run/sign-tmp PELX_DIST_DIR=$run/signed \
    "$here/scripts/build-windows.sh" --sign "$run/sign.pfx" > "$run/sign-build.log" 2>&1 ||
    fail "the signed build failed"
[ -z "$(ls -A "$run/sign-tmp")" ] || fail "the signed build left the password's file behind"
mkdir "$run/signed/unzipped"
python3 -m zipfile -e "$run/signed/pelx-console-$version-win64.zip" "$run/signed/unzipped" ||
    fail "the signed zip does not unpack"
# Every program and library of the zip, the installer and the helper it carries.
signed=0
while IFS= read -r -d '' f; do
    osslsigncode verify -CAfile "$run/sign.crt" -in "$f" > "$run/verify.log" 2>&1 ||
        fail "$(basename "$f") carries no signature of the test certificate"
    signed=$((signed + 1))
done < <(find "$run/signed/unzipped" "$run/signed/pelx-console-$version-win64-setup.exe" \
              "$build/package/pelx-setup.exe" \( -name '*.exe' -o -name '*.dll' \) -print0)
[ "$signed" -ge 12 ] || fail "only $signed files were checked for a signature"
echo "PASS --sign signs both programs, their $((signed - 4)) libraries, the installer and its helper; the password's file goes"
echo "All Windows tests passed."
