#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks what leaves the build: the installation (with its manual page, AppStream metadata,
# copyright and changelog), the Debian package and what lintian says of it, the program file's
# icon and the Windows version record. Run by ctest, one mode per test:
#   tst_packaging.sh install BUILD_DIR SOURCE_DIR
#   tst_packaging.sh deb     BUILD_DIR SOURCE_DIR
#   tst_packaging.sh fonts   FONTS_DIR
#   tst_packaging.sh icon    SOURCE_DIR
#   tst_packaging.sh rc      RC_FILE ICO_FILE
# Exits 0 when every check passes, 1 listing each failed check, 77 (skipped) when a tool is missing.
set -euo pipefail
export LC_ALL=C.UTF-8 # the checks read Chinese text

readonly version=1.00
readonly product="PELX-RS485上位机调试软件"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
skip() {
    echo "SKIP: $*"
    exit 77
}
need() {
    for tool in "$@"; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
}
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The value of KEY in the [Desktop Entry] group of a desktop file, empty when absent.
desktop_value() {
    awk -v key="$2" '/^\[/ { in_entry = ($0 == "[Desktop Entry]") }
        in_entry && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$1"
}

# The manual page, the copyright file, the changelog and the AppStream metadata in PREFIX.
check_documents() {
    local prefix=$1 source=$2
    local doc=$prefix/share/doc/pelx-console
    local page=$prefix/share/man/man1/pelx-console.1.gz

    if [ -f "$page" ]; then
        # Made from the program's --help and --version: its name line, version and options.
        zcat "$page" >"$tmp/page.1"
        grep -q '^pelx-console \\- ' "$tmp/page.1" || fail "$page has no NAME line for pelx-console"
        grep -q "^\.TH PELX-CONSOLE \"1\" .*\"pelx-console $version\"" "$tmp/page.1" ||
            fail "$page does not give version $version"
        grep -q -- '-\\-version' "$tmp/page.1" || fail "$page does not list --version"
        local warnings
        warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "man reports on $page: $warnings"
    else
        fail "no manual page at $page"
    fi

    # The copyright file: machine-readable, its MIT text the project's LICENSE word for word.
    if [ -f "$doc/copyright" ]; then
        head -1 "$doc/copyright" |
            grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
            fail "$doc/copyright is not in the machine-readable format"
        awk '/^License: MIT$/ && ++n == 2 { on = 1; next } on && !/^ / { exit }
             on { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }' "$doc/copyright" >"$tmp/mit.txt"
        sed -n '/^Copyright (c)/,$p' "$source/LICENSE" | diff -u - "$tmp/mit.txt" >&2 ||
            fail "the MIT text in $doc/copyright differs from LICENSE"
    else
        fail "no copyright file at $doc/copyright"
    fi

    # The changelog, in Debian's form, starts with this version.
    if [ -f "$doc/changelog.gz" ]; then
        zcat "$doc/changelog.gz" >"$tmp/changelog"
        [ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Source 2>&1)" = pelx-console ] ||
            fail "$doc/changelog.gz is not pelx-console's"
        [ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Version 2>&1)" = "$version" ] ||
            fail "$doc/changelog.gz does not start with version $version"
    else
        fail "no changelog at $doc/changelog.gz"
    fi

    # The AppStream metadata: valid, launching the installed desktop entry, this version released.
    local metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
    if [ ${#metainfo[@]} -ne 1 ] || [ ! -f "${metainfo[0]}" ]; then
        fail "expected one AppStream file in $prefix/share/metainfo"
        return
    fi
    appstreamcli validate --no-net "${metainfo[0]}" >&2 || fail "appstreamcli rejects ${metainfo[0]}"
    local launched
    launched=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "${metainfo[0]}")
    [ -n "$launched" ] && [ -f "$prefix/share/applications/$launched" ] ||
        fail "the AppStream file launches '$launched', which is not in $prefix/share/applications"
    grep -q "<release version=\"$version\"" "${metainfo[0]}" ||
        fail "the AppStream file lists no release $version"
    grep -q '<name xml:lang="zh_CN">' "${metainfo[0]}" && grep -q '<summary xml:lang="zh_CN">' "${metainfo[0]}" ||
        fail "the AppStream file has no Chinese name and summary"
}

# Checks an installed tree: PREFIX holds bin/ and share/ as GNUInstallDirs lays them out.
check_tree() {
    local prefix=$1 source=$2
    check_documents "$prefix" "$source"
    local exe=$prefix/bin/pelx-console
    local desktop=$prefix/share/applications/pelx-console.desktop
    local png=$prefix/share/icons/hicolor/48x48/apps/pelx-console.png
    local svg=$prefix/share/icons/hicolor/scalable/apps/pelx-console.svg

    if ! [ -x "$exe" ] || ! file -b "$exe" | grep -q '^ELF'; then fail "$exe is not an executable program"; fi
    local cli=$prefix/bin/pelx man=$prefix/share/man/man1/pelx.1.gz
    "$cli" --version 2>/dev/null | grep -qx 'pelx [0-9.]*' || fail "$cli does not run or report its version"
    zcat "$man" 2>/dev/null | grep -q '^\.TH PELX "1"' && zcat "$man" | grep -q '^set\\-id NEW' ||
        fail "$man is not the pelx manual page made from its --help"
    local man_warnings
    man_warnings=$(MANWIDTH=80 man --warnings -l "$man" 2>&1 >/dev/null)
    [ -z "$man_warnings" ] || fail "man reports on $man: $man_warnings"
    cmp -s "$png" "$source/console/icons/pelx-console-48.png" || fail "$png is not the window's icon"
    file -b "$png" 2>/dev/null | grep -q 'PNG image data, 48 x 48' || fail "$png is not a 48 x 48 PNG"
    cmp -s "$svg" "$source/console/icons/pelx-console.svg" || fail "$svg is not the scalable icon"

    if [ ! -f "$desktop" ]; then
        fail "no desktop entry at $desktop"
        return
    fi
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
    local key expected
    while IFS='|' read -r key expected; do
        [ "$(desktop_value "$desktop" "$key")" = "$expected" ] ||
            fail "desktop entry: $key is '$(desktop_value "$desktop" "$key")', expected '$expected'"
    done <<EOF
Type|Application
Name[zh_CN]|$product
Icon|pelx-console
Exec|pelx-console
Terminal|false
EOF
    for key in Name Comment 'Comment[zh_CN]' Categories; do
        [ -n "$(desktop_value "$desktop" "$key")" ] || fail "desktop entry: $key is missing or empty"
    done
    desktop_value "$desktop" 'Comment[zh_CN]' | grep -qP '\p{Han}' ||
        fail "desktop entry: Comment[zh_CN] has no Chinese text"
    # What the entry names must be in the tree: the command in bin/, the icon in the hicolor theme.
    local command
    command=$(desktop_value "$desktop" Exec | awk '{print $1}')
    [ -x "$prefix/bin/$command" ] || fail "desktop entry runs '$command', which is not in $prefix/bin"
}

# python3-pelx: the module for this machine's python3, the virtual board pelx.testing starts, and
# nothing else; unpacked, it imports and finds its own virtual board.
check_python_package() {
    local deb=$1 root=$tmp/python-root
    echo "package: $(basename "$deb")"
    dpkg-deb -f "$deb"
    [ "$(dpkg-deb -f "$deb" Package)" = python3-pelx ] || fail "Package is not python3-pelx"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "python3-pelx: Version is not $version"
    [ "$(dpkg-deb -f "$deb" Section)" = python ] || fail "python3-pelx: Section is not python"
    local python=/usr/bin/python3 minor depends module suffix
    minor=$("$python" -c 'import sys; print(sys.version_info[1])')
    depends=$(dpkg-deb -f "$deb" Depends)
    for needed in "python3 (>= 3.$minor~)" "python3 (<< 3.$((minor + 1)))" libqt6serialport6 libqt6core6; do
        grep -qF -- "$needed" <<<"$depends" || fail "python3-pelx: Depends lacks $needed"
    done
    dpkg-deb -x "$deb" "$root"
    suffix=$("$python" -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
    (cd "$root" && find . -type f | sed 's|^\./||' | sort) >"$tmp/python-files"
    local dist=usr/lib/python3/dist-packages/pelx
    printf '%s\n' "$dist/__init__.py" "$dist/__init__.pyi" "$dist/_board.py" "$dist/_errors.py" \
        "$dist/_locations.py" "$dist/_pelx$suffix" "$dist/_values.py" "$dist/py.typed" \
        "$dist/testing.py" usr/libexec/pelx/pelx-board-sim usr/share/doc/python3-pelx/changelog.gz \
        usr/share/doc/python3-pelx/copyright | sort >"$tmp/python-expected"
    diff -u "$tmp/python-expected" "$tmp/python-files" >&2 ||
        fail "python3-pelx's files differ from the list above"
    ! grep -q '^License: OFL-1.1$' "$root/usr/share/doc/python3-pelx/copyright" ||
        fail "python3-pelx's copyright file lists faces it does not carry"
    # A sanitized build's module needs its sanitizers loaded before the interpreter's libraries.
    local preload=()
    [ -z "${PELX_PYTHON_PRELOAD:-}" ] ||
        preload=(env "LD_PRELOAD=$PELX_PYTHON_PRELOAD" ASAN_OPTIONS=detect_leaks=0)
    module=$(PYTHONPATH=$root/$dist/.. PYTHONDONTWRITEBYTECODE=1 ${preload[@]+"${preload[@]}"} "$python" -c '
import os, pelx, pelx.testing
print(pelx.__version__, os.path.realpath(pelx.testing.board_program()))' 2>&1) ||
        fail "the unpacked module does not import: $module"
    [ "$module" = "$version $root/usr/libexec/pelx/pelx-board-sim" ] ||
        fail "the unpacked module says '$module', expected version $version and its own virtual board"
}

# The page on installing and packaging, which explains each informational tag lintian gives.
packaging_page() {
    cat "$1/docs/packaging.md"
}

mode=${1:-}
case $mode in
install)
    need cmake file desktop-file-validate appstreamcli dpkg-parsechangelog man
    build=$2 source=$3
    cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" || {
        cat "$tmp/install.log" >&2
        fail "cmake --install failed"
        finish
    }
    check_tree "$tmp/prefix" "$source"
    finish
    ;;

deb)
    need cpack dpkg-deb dpkg-query dpkg-architecture readelf file desktop-file-validate \
        appstreamcli dpkg-parsechangelog man lintian
    build=$2 source=$3
    fonts=$(ls "$build"/console/fonts/*.otf 2>/dev/null || true) # embedded in the program
    cpack --config "$build/CPackConfig.cmake" -B "$tmp/cpack" >"$tmp/cpack.log" 2>&1 || {
        cat "$tmp/cpack.log" >&2
        fail "cpack failed"
        finish
    }
    shopt -s nullglob
    debs=("$tmp"/cpack/*.deb)
    deb=$tmp/cpack/pelx-console_${version}_$(dpkg --print-architecture).deb
    python_deb=$tmp/cpack/python3-pelx_${version}_$(dpkg --print-architecture).deb
    if [ ${#debs[@]} -ne 2 ] || [ ! -f "$deb" ] || [ ! -f "$python_deb" ]; then
        fail "cpack made ${debs[*]##*/}, expected $(basename "$deb") and $(basename "$python_deb")"
        finish
    fi
    echo "package: $(basename "$deb")"
    dpkg-deb -f "$deb"

    [ "$(dpkg-deb -f "$deb" Package)" = pelx-console ] || fail "Package is not pelx-console"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not $version"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] ||
        fail "Architecture is not this machine's"
    dpkg-deb -f "$deb" Maintainer | grep -qE '^[^<]+ <[^@> ]+@[^> ]+>$' ||
        fail "Maintainer is not 'Name <address>'"
    description=$(dpkg-deb -f "$deb" Description)
    if [ -z "$(head -1 <<<"$description")" ] || [ "$(wc -l <<<"$description")" -lt 2 ]; then
        fail "Description needs a summary line and a long description"
    fi

    # Depends: every package named must exist, the run-time needs must be there, and so must the
    # package of every library the program links.
    depends=$(dpkg-deb -f "$deb" Depends)
    mapfile -t depended < <(tr -s ',|' '\n' <<<"$depends" | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | grep .)
    for p in "${depended[@]}"; do
        dpkg-query -W "$p" >/dev/null 2>&1 || fail "Depends names '$p', which is not a known package"
    done
    depends_on() { printf '%s\n' "${depended[@]}" | grep -qxF "$1"; }
    for p in libqt6widgets6 libqt6serialport6 qt6-qpa-plugins; do
        depends_on "$p" || fail "Depends lacks $p"
    done
    # The window's characters are embedded: the whole Chinese faces are recommended, not needed.
    if [ -n "$fonts" ]; then
        ! depends_on fonts-noto-cjk || fail "Depends names fonts-noto-cjk, which the embedded faces replace"
        tr -s ', ' '\n' <<<"$(dpkg-deb -f "$deb" Recommends)" | grep -qxF fonts-noto-cjk ||
            fail "Recommends lacks fonts-noto-cjk"
    else
        depends_on fonts-noto-cjk || fail "Depends lacks fonts-noto-cjk"
    fi
    # What the package carries from others is listed with its licence.
    if [ -n "$fonts" ]; then
        dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/pelx-console/copyright >"$tmp/copyright"
        [ "$(grep -c '^License: OFL-1.1$' "$tmp/copyright")" = 2 ] &&
            grep -q '^ SIL OPEN FONT LICENSE Version 1.1' "$tmp/copyright" ||
            fail "the copyright file does not list the embedded faces under the OFL with its text"
    fi

    dpkg-deb -x "$deb" "$tmp/root"
    exe=$tmp/root/usr/bin/pelx-console
    multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
    if [ -f "$exe" ]; then
        for lib in $(readelf -d "$exe" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
            owner=$(dpkg -S "*/$multiarch/$lib" 2>/dev/null | head -1 | cut -d: -f1)
            if [ -z "$owner" ]; then
                fail "no installed package holds $lib"
            elif ! depends_on "$owner"; then
                fail "the program links $lib from $owner, which Depends lacks"
            fi
        done
    fi

    # The package holds these files and nothing else: no tests, no tools, no build leftovers.
    # The AppStream file is named after its component id, which check_documents reads.
    (cd "$tmp/root" && find . -type f | sed 's|^\./||; s|^usr/share/metainfo/.*\.metainfo\.xml$|usr/share/metainfo/ID.metainfo.xml|' | sort) >"$tmp/files"
    sort >"$tmp/expected" <<'EOF'
usr/bin/pelx
usr/bin/pelx-console
usr/share/man/man1/pelx.1.gz
usr/share/applications/pelx-console.desktop
usr/share/bash-completion/completions/pelx
usr/share/doc/pelx-console/changelog.gz
usr/share/doc/pelx-console/copyright
usr/share/icons/hicolor/48x48/apps/pelx-console.png
usr/share/icons/hicolor/scalable/apps/pelx-console.svg
usr/share/man/man1/pelx-console.1.gz
usr/share/metainfo/ID.metainfo.xml
EOF
    diff -u "$tmp/expected" "$tmp/files" >&2 || fail "the package's files differ from the list above"
    check_tree "$tmp/root/usr" "$source"

    check_python_package "$python_deb"

    # lintian: no error and no warning; an informational tag only where docs/packaging.md
    # explains it.
    lintian --display-info --pedantic --fail-on none "$deb" "$python_deb" 2>/dev/null >"$tmp/lintian" || true
    cat "$tmp/lintian"
    while read -r line; do fail "lintian: $line"; done < <(grep -E '^[EW]: ' "$tmp/lintian")
    while read -r tag; do
        packaging_page "$source" | grep -qF -- "$tag" ||
            fail "lintian's tag $tag is not explained in docs/packaging.md"
    done < <(sed -nE 's/^[IP]: [^ ]+ ([a-z0-9-]+).*/\1/p' "$tmp/lintian" | sort -u)
    finish
    ;;

fonts)
    # The faces embedded in the program: renamed apart from the whole faces they were cut from,
    # with the notices of their licence, and small.
    need fc-scan ttx
    fonts_dir=$2
    expected=$(printf '%s\n' 'PELX Console Sans SC|Regular' 'PELX Console Serif SC|Bold' 'PELX Console Serif SC|Regular')
    found=$(for f in "$fonts_dir"/*.otf; do fc-scan --format '%{family}|%{style}\n' "$f"; done | sort)
    [ "$found" = "$expected" ] || fail "the embedded faces are: $(tr '\n' ';' <<<"$found")"
    for f in "$fonts_dir"/*.otf; do
        ttx -q -t name -o "$tmp/name.ttx" "$f"
        names() { awk -v id="$1" '/<namerecord/ { on = ($0 ~ "nameID=\"" id "\"") } on && !/namerecord/' "$tmp/name.ttx"; }
        names 0 | grep -q 'Adobe' || fail "$f lost its copyright notice"
        names 13 | grep -q 'SIL Open Font License, Version 1.1' || fail "$f lost its licence notice"
        names 14 | grep -q 'OFL' || fail "$f lost its licence address"
        if grep -E '(Noto|Source)' <(names 1; names 4; names 6; names 16); then
            fail "$f still carries the whole face's name"
        fi
        [ "$(stat -c %s "$f")" -lt 1000000 ] || fail "$f is $(stat -c %s "$f") bytes: not a subset"
    done
    finish
    ;;

icon)
    need convert compare icotool
    source=$2
    ico=$source/packaging/pelx-console.ico
    png=$source/console/icons/pelx-console-48.png
    # Every size the shell asks for, 32-bit with alpha, the largest stored as PNG.
    sizes=$(icotool -l "$ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\) --bit-depth=32 .*/\1x\2/p' | tr '\n' ' ')
    [ "$sizes" = "16x16 24x24 32x32 48x48 64x64 256x256 " ] || fail "$ico holds the images: $sizes"
    python3 - "$ico" <<'PY' || fail "the 256 px image of $ico is not stored as PNG"
import struct, sys
data = open(sys.argv[1], "rb").read()
count = struct.unpack_from("<H", data, 4)[0]
for i in range(count):
    width, _, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
    if width == 0 and data[offset:offset + 8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(1)
PY
    # The committed icon must be what the script makes from today's PNG.
    "$source/packaging/make-ico.sh" "$png" "$tmp/fresh.ico"
    cmp -s "$tmp/fresh.ico" "$ico" || fail "$ico is stale: rerun packaging/make-ico.sh $png $ico"
    # Its 48 px image is the window's icon, pixel for pixel.
    icotool -x -w 48 -o "$tmp/from-ico.png" "$ico"
    differing=$(compare -metric AE "$tmp/from-ico.png" "$png" null: 2>&1 || true)
    [ "$differing" = 0 ] || fail "the 48 px icon differs from the PNG in $differing pixels"
    finish
    ;;

rc)
    need x86_64-w64-mingw32-windres iconv od
    rc=$2 ico=$3 file=${4:-$product} description=${5:-$product}
    windres=x86_64-w64-mingw32-windres
    # windres preprocesses with the cross compiler; without it, the host's C preprocessor serves,
    # since the resource script includes no Windows headers.
    if command -v x86_64-w64-mingw32-gcc >/dev/null; then
        preprocess=()
    elif command -v cpp >/dev/null; then
        preprocess=(--preprocessor=cpp --preprocessor-arg=-DRC_INVOKED)
    else
        skip "neither x86_64-w64-mingw32-gcc nor cpp is installed to preprocess the resource script"
    fi
    "$windres" "${preprocess[@]}" -i "$rc" -O res -o "$tmp/pelx-console.res" ||
        {
            fail "$windres cannot compile $rc"
            finish
        }
    "$windres" -i "$tmp/pelx-console.res" -O rc -o "$tmp/decompiled.rc"

    # windres writes strings back as L"..." with \x escapes for the characters outside ASCII.
    escaped() {
        iconv -f UTF-8 -t UTF-16BE <<<"$1" | od -An -v -tx1 | tr -s ' \n' '  ' | xargs -n2 |
            while read -r hi lo; do
                if [ "$hi" = 00 ] && [ $((16#$lo)) -lt 128 ]; then
                    [ "$lo" = 0a ] || printf '%b' "\\x$lo"
                else
                    printf '\\x%x' $((16#$hi$lo))
                fi
            done
    }
    expect_line() {
        grep -qxF "$1" <(sed 's/^ *//' "$tmp/decompiled.rc") || fail "the version record lacks: $1"
    }
    expect_line "FILEVERSION 1, 0, 0, 0"
    expect_line "PRODUCTVERSION 1, 0, 0, 0"
    expect_line "VALUE \"FileVersion\", \"$version\""
    expect_line "VALUE \"ProductVersion\", \"$version\""
    if [ "$file" = "$product" ]; then
        expect_line "VALUE \"OriginalFilename\", L\"$(escaped "$file.exe")\""
    else
        expect_line "VALUE \"OriginalFilename\", \"$file.exe\""
    fi
    expect_line "VALUE \"ProductName\", L\"$(escaped "$product")\""
    expect_line "VALUE \"FileDescription\", L\"$(escaped "$description")\""
    expect_line 'VALUE "Translation", 0x804, 1200'
    expect_line "VALUE \"CompanyName\", \"PELX\""
    grep -q 'VALUE "LegalCopyright", L".*PELX' <(sed 's/^ *//' "$tmp/decompiled.rc") ||
        fail "the version record lacks its LegalCopyright"
    # The string block's language and code page are the Translation entry's.
    grep -qix 'BLOCK "080404b0"' <(sed 's/^ *//' "$tmp/decompiled.rc") ||
        fail "the version record's string block is not 080404B0, as its Translation says"
    # The icon resources are the committed icon's images, every one of them.
    python3 - "$ico" "$tmp/pelx-console.res" <<'PY' || fail "the resources do not hold every image of $ico"
import struct, sys
ico = open(sys.argv[1], "rb").read()
res = open(sys.argv[2], "rb").read()
for i in range(struct.unpack_from("<H", ico, 4)[0]):
    size, offset = struct.unpack_from("<II", ico, 6 + 16 * i + 8)
    if ico[offset:offset + size] not in res:
        sys.exit(1)
PY
    finish
    ;;

*)
    echo "usage: $0 install|deb BUILD_DIR SOURCE_DIR | fonts FONTS_DIR | icon SOURCE_DIR | rc RC_FILE ICO_FILE [FILE_NAME DESCRIPTION]" >&2
    exit 2
    ;;
esac
