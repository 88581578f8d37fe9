#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the console for 64-bit Windows with Debian's mingw-w64 and writes
#   dist/pelx-console-<version>-win64.zip        (a folder that runs from anywhere)
#   dist/pelx-console-<version>-win64-setup.exe  (an installer, silent with /S)
# Debian ships no Qt for MinGW, so Qt's base modules are built once from Debian's own qt6-base
# source into ${XDG_CACHE_HOME:-$HOME/.cache}/pelx/, keyed by Qt version and build flags, and
# reused from there. A Qt build that fails is never cached: it is built in a temporary folder and
# moved into place only when it installed whole.
# The Windows build tree is build-win/ (or $PELX_WIN_BUILD_DIR); it also holds the test programs
# that scripts/test-windows.sh runs under Wine.
# The zip and the installer go to dist/ (or $PELX_DIST_DIR).
# Every failure ends with one line "build-windows: <reason>" and a non-zero exit.
# --qt-only stops once Qt for Windows is in the cache (CI builds it beside the Linux tests).
# --sign PFX signs both programs, every library shipped beside them, the installer, its
# uninstaller and their helper with the certificate and key in the PKCS#12 file PFX
# (osslsigncode), its password read from $PELX_SIGN_PASSWORD (kept in a file only the user can
# read, for as long as the build runs, however it ends); a
# time-stamp server in $PELX_SIGN_TIMESTAMP_URL, when set, keeps the signatures valid past the
# certificate's expiry.
set -euo pipefail
qt_only=no
sign_pfx=
while [ $# -gt 0 ]; do
    case "$1" in
    --qt-only) qt_only=yes ;;
    --sign)
        [ $# -ge 2 ] || { echo "build-windows: --sign needs the PKCS#12 file" >&2; exit 2; }
        sign_pfx=$(realpath "$2") || { echo "build-windows: no certificate file $2" >&2; exit 2; }
        shift ;;
    *) echo "build-windows: unknown option $1 (the options are --qt-only and --sign PFX)" >&2; exit 2 ;;
    esac
    shift
done
here=$(cd "$(dirname "$0")/.." && pwd)
build=${PELX_WIN_BUILD_DIR:-$here/build-win}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/pelx

fail() { echo "build-windows: $*" >&2; exit 1; }

# --- What the cross build needs from Debian ---------------------------------------------------
packages=(
    cmake ninja-build perl pkg-config
    qt6-base-dev qt6-base-dev-tools # the host Qt: its moc, rcc, uic and CMake files
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 # the cross compiler, POSIX thread model
    dpkg-dev xz-utils      # apt-get source unpacks with dpkg-source
    fonttools fonts-noto-cjk # the window's faces, cut to its characters and built in
    qt6-translations-l10n  # Qt's own Chinese texts (qtbase_zh_CN.qm), built into the program
    python3 nsis           # the zip (UTF-8 names), the installer, the window icon's pixels
    icoutils               # wrestool and icotool, to check the programs' icons and records
    osslsigncode           # Authenticode signatures (--sign)
)
source "$here/scripts/apt-missing.sh"
install_missing "${packages[@]}" || fail "could not install ${packages[*]} from Debian"

# --- Qt for Windows, from the same Debian source as the host's Qt -----------------------------
host_deb_version=$(dpkg-query -W -f='${Version}' qt6-base-dev) # e.g. 6.4.2+dfsg-10
upstream() { local v=${1#*:}; v=${v%%-*}; echo "${v%%+*}"; } # 1:6.4.2+dfsg-10 -> 6.4.2
qt_version=$(upstream "$host_deb_version")
mingw_version=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)

# Qt is built with only what the console, pelx and their tests use, as that sets the time of a
# build from an empty cache. Off, with nothing of ours needing them:
# - modules and back ends: D-Bus, SQL, network, print support, OpenGL (and dynamicgl, which
#   opengl off needs too), Vulkan, Concurrent, XML, tablets (Debian's source drops the wintab
#   headers), androiddeployqt;
# - images: the GIF, ICO and JPEG plugins (and the bundled libjpeg) and QMovie; the window's icon
#   is a resource of the .exe, and the PNG and XPM readers that styles use are part of QtGui;
# - text: FreeType (the windows platform draws with GDI and DirectWrite; FreeType serves only the
#   offscreen platform and an opt-in font engine), Markdown, PDF, QSyntaxHighlighter;
# - the Direct2D platform plugin (direct2d1_1); Direct2D itself stays on, as it carries the
#   DirectWrite font engine in QtGui;
# - widgets and dialogs that no window shows: graphics view and effects, MDI area, calendar and
#   date-time edit, dial, LCD number, colour, font, progress and error dialogs, wizard, splash
#   screen, key-sequence edit, font combo box, dock widgets, status bar, tool box, text browser,
#   column view, the item widgets (list, tree, table), data-widget mapper, undo framework,
#   What's This, system tray, session management;
# - core: shared memory and system semaphores, the MIME database, the transpose and
#   concatenate-tables proxy models, time zones (local time still comes from the system) and
#   the non-Gregorian calendars, the XML stream reader and writer (and with them the ODF writer);
# - painting: QPicture, the PPM and XBM readers, the 16-bit-per-channel and floating-point
#   raster pipelines (every image here is 8 bits per channel);
# - desktop services (nothing opens a link), gestures and kinetic scrolling, the Fusion style
#   (Windows draws with windowsvista), and Qt Test's model tester.
# Kept: accessibility, style sheets, the windows platform and the windowsvista style, the file,
# message and input dialogs with their item views, menus, tool tips, translations, QProcess,
# QSettings, QLockFile and Qt Test. QToolBar, QTabBar and QTabWidget stay, as Qt's
# own Widgets library and windowsvista style do not build without them. Every third-party
# library is Qt's bundled copy, as there is no Windows build of Debian's.
qt_flags=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF -DFEATURE_tabletevent=OFF -DFEATURE_androiddeployqt=OFF
    -DFEATURE_gif=OFF -DFEATURE_ico=OFF -DFEATURE_jpeg=OFF -DFEATURE_movie=OFF
    -DFEATURE_freetype=OFF -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
    -DFEATURE_pdf=OFF -DFEATURE_syntaxhighlighter=OFF -DFEATURE_direct2d1_1=OFF
    -DFEATURE_graphicsview=OFF -DFEATURE_mdiarea=OFF -DFEATURE_calendarwidget=OFF
    -DFEATURE_dial=OFF -DFEATURE_lcdnumber=OFF -DFEATURE_colordialog=OFF -DFEATURE_fontdialog=OFF
    -DFEATURE_progressdialog=OFF -DFEATURE_errormessage=OFF -DFEATURE_wizard=OFF
    -DFEATURE_splashscreen=OFF -DFEATURE_keysequenceedit=OFF -DFEATURE_fontcombobox=OFF
    -DFEATURE_dockwidget=OFF -DFEATURE_statusbar=OFF -DFEATURE_toolbox=OFF
    -DFEATURE_textbrowser=OFF -DFEATURE_columnview=OFF -DFEATURE_listwidget=OFF
    -DFEATURE_treewidget=OFF -DFEATURE_tablewidget=OFF -DFEATURE_datawidgetmapper=OFF
    -DFEATURE_undocommand=OFF
    -DFEATURE_whatsthis=OFF -DFEATURE_systemtrayicon=OFF -DFEATURE_sessionmanager=OFF
    -DFEATURE_sharedmemory=OFF -DFEATURE_systemsemaphore=OFF -DFEATURE_mimetype=OFF
    -DFEATURE_transposeproxymodel=OFF -DFEATURE_concatenatetablesproxymodel=OFF
    -DFEATURE_timezone=OFF -DFEATURE_hijricalendar=OFF -DFEATURE_jalalicalendar=OFF
    -DFEATURE_islamiccivilcalendar=OFF -DFEATURE_xmlstream=OFF -DFEATURE_textodfwriter=OFF
    -DFEATURE_picture=OFF -DFEATURE_imageformat_ppm=OFF -DFEATURE_imageformat_xbm=OFF
    -DFEATURE_raster_64bit=OFF -DFEATURE_raster_fp=OFF -DFEATURE_desktopservices=OFF
    -DFEATURE_gestures=OFF -DFEATURE_scroller=OFF -DFEATURE_style_fusion=OFF
    -DFEATURE_itemmodeltester=OFF
    -DFEATURE_testlib=ON -DFEATURE_widgets=ON
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_png=OFF -DFEATURE_system_textmarkdownreader=OFF
)
toolchain_text="set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
"
# Some parts of Qt's source are built whatever the features say, although nothing on Windows uses
# them. Their lines are left out of the source before it is configured, each as "file|pattern";
# the key covers them too:
# - the bundled HarfBuzz's font subsetter (Qt shapes text with HarfBuzz but never cuts fonts),
#   about a sixth of that library's build time;
# - the "minimal" platform plugin, which nothing here starts (the tests run on "windows");
# - the frame-buffer and device-discovery helpers, which only Linux's own platforms link.
source_cuts=(
    'src/3rdparty/harfbuzz-ng/CMakeLists.txt|^ *src/hb-subset'
    'src/plugins/platforms/CMakeLists.txt|^ *add_subdirectory(minimal)'
    'src/platformsupport/CMakeLists.txt|^add_subdirectory(devicediscovery)'
    'src/platformsupport/CMakeLists.txt|^add_subdirectory(fbconvenience)'
)
key=$(printf '%s\n' "$host_deb_version" "$mingw_version" "${qt_flags[@]}" "$toolchain_text" \
             "${source_cuts[@]}" |
      sha256sum | cut -c1-12)
qt_prefix=$cache_root/qt-$qt_version-win64-$key
mkdir -p "$cache_root"
# Qt's installed CMake files point back at the toolchain file it was built with, so the file
# lives in the cache beside it and the console's build uses the same one.
toolchain=$cache_root/toolchain-$key.cmake
[ -f "$toolchain" ] || { printf '%s' "$toolchain_text" > "$toolchain.new" && mv "$toolchain.new" "$toolchain"; }
if [ ! -f "$qt_prefix/.complete" ]; then
    work=$(mktemp -d "$cache_root/qt-build.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    keep_log() { tail -20 "$work/qt-build.log" >&2; cp "$work/qt-build.log" "$cache_root/qt-build-failed.log"; }
    echo "Building Qt $qt_version for Windows into $qt_prefix (once)"

    # A private apt configuration, so the machine's own apt setup is not touched.
    apt_dir=$work/apt
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts"
    cat > "$apt_dir/sources.list" <<EOF
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
EOF
    apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
              -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
              -o "APT::Sandbox::User=root")
    apt-get "${apt_opts[@]}" update -qq > "$work/apt.log" 2>&1 ||
        fail "apt-get update for the qt6-base source failed (see $work/apt.log)"
    src_version=$(apt-cache "${apt_opts[@]}" showsrc qt6-base 2>/dev/null |
                  sed -n 's/^Version: //p' | sort -V | tail -1)
    [ -n "$src_version" ] || fail "the qt6-base source package is not served by the package registry"
    [ "$(upstream "$src_version")" = "$qt_version" ] ||
        fail "host Qt is $qt_version (qt6-base-dev $host_deb_version) but the qt6-base source is $src_version"
    (cd "$work" && apt-get "${apt_opts[@]}" source -qq "qt6-base=$src_version") > "$work/source.log" 2>&1 ||
        fail "apt-get source qt6-base=$src_version failed (see $work/source.log)"
    src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
    [ -n "$src" ] && [ -f "$src/CMakeLists.txt" ] || fail "the qt6-base source did not unpack"
    for cut in "${source_cuts[@]}"; do
        file=$src/${cut%%|*} pattern=${cut#*|}
        grep -q "$pattern" "$file" || fail "nothing matches $pattern in $file to leave out"
        sed -i "\#$pattern#d" "$file"
    done

    cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
          -DCMAKE_INSTALL_PREFIX="$qt_prefix" "${qt_flags[@]}" > "$work/qt-build.log" 2>&1 ||
        { keep_log; fail "configuring Qt failed (log: $cache_root/qt-build-failed.log)"; }
    cmake --build "$work/build" --parallel "$jobs" >> "$work/qt-build.log" 2>&1 ||
        { keep_log; fail "building Qt failed (log: $cache_root/qt-build-failed.log)"; }
    DESTDIR=$work/stage cmake --install "$work/build" >> "$work/qt-build.log" 2>&1 ||
        fail "installing Qt into its staging folder failed"
    cp "$work/qt-build.log" "$work/stage$qt_prefix/qt-build.log" # what was built, and how
    touch "$work/stage$qt_prefix/.complete"
    rm -rf "$qt_prefix"
    mv "$work/stage$qt_prefix" "$qt_prefix"
    rm -rf "$work"
    trap - EXIT
fi
echo "Qt for Windows: $qt_prefix"
[ "$qt_only" = no ] || exit 0

# --- The console for Windows -----------------------------------------------------------------
# Qt's own toolchain file chains ours and points Qt at the host's tools (moc, rcc, uic).
# A tree configured against another Qt (the flags, and so the cache key, changed) starts afresh.
if [ -f "$build/CMakeCache.txt" ] &&
   ! grep -qxF "Qt6_DIR:PATH=$qt_prefix/lib/cmake/Qt6" "$build/CMakeCache.txt"; then
    echo "The Windows build tree was configured against another Qt; configuring it again"
    rm -rf "$build"
fi
if [ ! -f "$build/build.ninja" ]; then
    mkdir -p "$build"
    # The "windows" preset, over the Qt just found.
    (cd "$here" && PELX_QT_WIN=$qt_prefix cmake --preset windows -B "$build" "$@") \
        > "$build/configure.log" 2>&1 ||
        { tail -20 "$build/configure.log" >&2; fail "configuring the Windows build failed"; }
fi
cmake --build "$build" --parallel "$jobs" || fail "building the console for Windows failed"

product="PELX-RS485上位机调试软件"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
program="$product.exe"
[ -f "$build/bin/$program" ] || fail "the build made no $program"

# The program folder: the program, Qt's libraries and the platform and style plugins, and the
# compiler's runtime libraries, all stripped. It runs from any folder without installing.
stage=$build/package
folder=$stage/$product
rm -rf "$stage"
mkdir -p "$folder/platforms" "$folder/styles"
cp "$build/bin/$program" "$folder/"
[ -f "$build/bin/pelx.exe" ] && cp "$build/bin/pelx.exe" "$folder/"
for lib in Qt6Core Qt6Gui Qt6Widgets; do
    cp "$qt_prefix/bin/$lib.dll" "$folder/"
done
cp "$qt_prefix/plugins/platforms/qwindows.dll" "$folder/platforms/"
cp "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"
for runtime in libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll; do
    found=$(x86_64-w64-mingw32-g++-posix -print-file-name="$runtime")
    [ -f "$found" ] || found=/usr/x86_64-w64-mingw32/lib/$runtime
    [ -f "$found" ] || fail "the compiler's $runtime was not found"
    cp "$found" "$folder/"
done
find "$folder" -name '*.exe' -o -name '*.dll' | while IFS= read -r f; do
    x86_64-w64-mingw32-strip --strip-unneeded "$f"
done
# Every library a file of the folder loads is in the folder or part of Windows.
shipped=$(cd "$folder" && find . -name '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z')
while IFS= read -r f; do
    for dll in $(x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z'); do
        case "$dll" in
            api-ms-win-*|kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll|\
            oleaut32.dll|comdlg32.dll|imm32.dll|winmm.dll|ws2_32.dll|uxtheme.dll|dwmapi.dll|\
            version.dll|netapi32.dll|userenv.dll|mpr.dll|msvcrt.dll|shlwapi.dll|\
            wtsapi32.dll|setupapi.dll|d3d11.dll|dxgi.dll|d3d9.dll|dwrite.dll|d2d1.dll|shcore.dll|\
            authz.dll|rpcrt4.dll|comctl32.dll|winspool.drv|ntdll.dll|uiautomationcore.dll) ;;
            *) grep -qxF "$dll" <<< "$shipped" || fail "$(basename "$f") needs $dll, which the folder lacks" ;;
        esac
    done
done < <(find "$folder" -name '*.exe' -o -name '*.dll')
cp "$here/packaging/pelx-console.ico" "$stage/"
# The installer's helper (not installed: it runs from the installer's temporary folder).
setup_tool=$stage/pelx-setup.exe
[ -f "$build/bin/pelx-setup.exe" ] || fail "the build made no pelx-setup.exe"
x86_64-w64-mingw32-strip --strip-unneeded -o "$setup_tool" "$build/bin/pelx-setup.exe"

# Signing: the programs and libraries before they are packed, the installer and its uninstaller
# as makensis writes them. sign FILE signs FILE in place. The password goes to osslsigncode in a
# file: mktemp makes it readable by the user alone, and it is removed on any exit.
sign_command=
if [ -n "$sign_pfx" ]; then
    [ -n "${PELX_SIGN_PASSWORD+set}" ] || fail "--sign needs the certificate's password in PELX_SIGN_PASSWORD"
    pass_file=$(mktemp "${TMPDIR:-/tmp}/pelx-sign.XXXXXX") || fail "could not make the password's file"
    trap 'rm -f "$pass_file"' EXIT
    printf '%s' "$PELX_SIGN_PASSWORD" > "$pass_file"
    timestamp=()
    [ -z "${PELX_SIGN_TIMESTAMP_URL:-}" ] || timestamp=(-ts "$PELX_SIGN_TIMESTAMP_URL")
    sign() {
        osslsigncode sign -pkcs12 "$sign_pfx" -readpass "$pass_file" -h sha256 -n "$product" \
            "${timestamp[@]}" -in "$1" -out "$1.signed" > "$stage/sign.log" 2>&1 ||
            { cat "$stage/sign.log" >&2; fail "osslsigncode could not sign $(basename "$1")"; }
        mv "$1.signed" "$1"
    }
    while IFS= read -r -d '' f; do
        sign "$f"
    done < <(find "$folder" \( -name '*.exe' -o -name '*.dll' \) -print0)
    sign "$setup_tool"
    # makensis runs this through the shell for the installer and for the uninstaller inside it.
    printf -v sign_command 'osslsigncode sign -pkcs12 %q -readpass %q -h sha256 -n %q %s -in "%%1" -out "%%1.signed" && mv "%%1.signed" "%%1"' \
        "$sign_pfx" "$pass_file" "$product" "${timestamp[*]}"
fi

# The installer's list of files, by name, for installing and for uninstalling: each file under
# its folder, then the folders, deepest first. The same list as text (files.txt, one path a line)
# is installed beside them, so that the next version's installer knows what this one wrote.
files_list=$stage/files.nsh
files_text=$stage/files.txt
(cd "$folder" && find . -type f -printf '%P\n' | LC_ALL=C sort | tr / '\\') > "$files_text"
(
    cd "$folder"
    find . -type f -printf '%P\n' | LC_ALL=C sort | while IFS= read -r f; do
        d=$(dirname "$f")
        printf '!insertmacro PelxFile "%s" "%s"\n' "${d//\//\\}" "${f//\//\\}"
    done
    find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort -r | while IFS= read -r d; do
        printf '!insertmacro PelxFolder "%s"\n' "${d//\//\\}"
    done
) > "$files_list"

dist=${PELX_DIST_DIR:-$here/dist}
mkdir -p "$dist"
zip_file=$dist/pelx-console-$version-win64.zip
setup_file=$dist/pelx-console-$version-win64-setup.exe
rm -f "$zip_file" "$setup_file"
# Python's zipfile marks the names as UTF-8, which Windows' own unzip honours.
python3 - "$stage" "$product" "$zip_file" <<'PY' || fail "writing $zip_file failed"
import os, sys, zipfile
stage, product, out = sys.argv[1:]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for root, dirs, files in os.walk(os.path.join(stage, product)):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            z.write(path, os.path.relpath(path, stage))
PY

major=${version%%.*}
minor=$((10#${version#*.}))
nsis_sign=()
[ -z "$sign_command" ] || nsis_sign=(-DSIGN="$sign_command")
makensis -V2 -INPUTCHARSET UTF8 -DPRODUCT="$product" -DVERSION="$version" \
         -DVERSION4="$major.$minor.0.0" -DSOURCE="$folder" -DPROGRAM="$program" \
         -DFILES="$files_list" -DFILE_LIST="$files_text" -DSETUP_TOOL="$setup_tool" -DICON="$here/packaging/pelx-console.ico" "${nsis_sign[@]}" \
         -DOUTFILE="$setup_file" "$here/packaging/pelx-console.nsi" ||
    fail "makensis could not write $setup_file"
[ -z "$sign_pfx" ] || { rm -f "$pass_file"; trap - EXIT; }
echo "Wrote $zip_file"
echo "Wrote $setup_file"
