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
# Both programs and the installer: the six icon sizes (256 px as PNG), a version record with the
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
    [ "$sizes" = "16 24 32 48 64 256 " ] || { rm -rf "$out"; fail "$(basename "$file")'s icon has the sizes $sizes"; }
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
echo "PASS both programs and the installer carry the icon in six sizes and their version records"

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
wineserver -k; wineserver -w # the port mapping is read when the server starts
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
stop_board > /dev/null
wineserver -w

# --- 4. The installer: into a folder with files of others, and out again ---------------------------
# Installed for all users with /D naming a folder that already holds a file and a folder of
# others, and one more of each inside the product's folder: the uninstaller must take its own
# files, the shortcut, the key and the PATH entry, and leave all of theirs.
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\PELX-RS485-Console'
tools="$WINEPREFIX/drive_c/Tools"
installed="$tools/$product"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$product.lnk"
temp_dir=$(winepath -u "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" 2>> "$run/wine.log")
mkdir -p "$tools/theirs" "$installed/notes"
echo theirs > "$tools/theirs.txt"; echo theirs > "$tools/theirs/inside.txt"
echo theirs > "$installed/readme-of-mine.txt"; echo theirs > "$installed/notes/today.txt"
# reg_value KEY NAME: a value of the prefix's registry as text (reg query would print its Chinese
# in the console's code page); empty when there is none.
reg_value() {
    rm -f "$run/value.reg"
    wine reg export "$1" "$(wpath "$run/value.reg")" /y > /dev/null 2>&1 || return 0
    python3 - "$run/value.reg" "$2" <<'PY'
import re, sys
text = open(sys.argv[1], "rb").read().decode("utf-16")
name = sys.argv[2].lower()
for line in re.sub(r"\\\r?\n\s*", "", text).splitlines():
    m = re.match(r'"((?:[^"\\]|\\.)*)"=(.*)$', line)
    if not m or m.group(1).lower() != name:
        continue
    v = m.group(2)
    if v.startswith('"'):
        print(v[1:-1].replace("\\\\", "\\"))
    elif v.startswith("hex(2):"):
        data = bytes(int(b, 16) for b in v[7:].split(",") if b)
        print(data.decode("utf-16-le").rstrip("\0"))
PY
}
user_path() { reg_value 'HKCU\Environment' Path; } # the user's PATH; empty when it has none
path_before=$(user_path)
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
user_path | tr ';' '\n' | grep -qixF 'C:\Tools\'"$product" || fail "pelx's folder is not on the user's PATH: $(user_path)"
echo "PASS the installer installs silently into a folder of its own, pelx on the PATH"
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
[ "$(user_path)" = "$path_before" ] || fail "the uninstaller left the PATH as $(user_path), not $path_before"
# Its temporary copy goes once it has ended.
for _ in $(seq 50); do
    compgen -G "$temp_dir/~nsu*" > /dev/null || break
    sleep 0.2
done
! compgen -G "$temp_dir/~nsu*" > /dev/null || fail "the uninstaller left its temporary copy in $temp_dir"
echo "PASS the uninstaller removes only what it installed, its shortcut, key, PATH entry and copy"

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
PELX_SIGN_PASSWORD=test PELX_DIST_DIR=$run/signed "$here/scripts/build-windows.sh" --sign "$run/sign.pfx" \
    > "$run/sign-build.log" 2>&1 || fail "the signed build failed"
mkdir "$run/signed/unzipped"
python3 -m zipfile -e "$run/signed/pelx-console-$version-win64.zip" "$run/signed/unzipped" ||
    fail "the signed zip does not unpack"
for f in "$run/signed/unzipped/$product/$product.exe" "$run/signed/unzipped/$product/pelx.exe" \
         "$run/signed/pelx-console-$version-win64-setup.exe"; do
    osslsigncode verify -CAfile "$run/sign.crt" -in "$f" > "$run/verify.log" 2>&1 ||
        fail "$(basename "$f") carries no signature of the test certificate"
done
echo "PASS --sign signs both programs and the installer"
echo "All Windows tests passed."
