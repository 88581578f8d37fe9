#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the console needs to build, run and test on Debian 12, if it is missing.
# Uses apt-get, through sudo when not run as root, and waits for apt's lock while another apt-get
# holds it (scripts/apt-missing.sh). Safe to run again: it installs nothing twice.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-serialport-dev qt6-qpa-plugins libgl-dev
    fonts-noto-cjk        # Simplified Chinese serif and sans faces for the window's texts
    xvfb xauth x11-utils imagemagick xdotool # screenshots under a virtual X display
    libbenchmark-dev      # micro-benchmarks
    libxcb1-dev libxcb-damage0-dev # the start-up benchmark watches the X server for the first frame
    clang-14 libclang-rt-14-dev llvm-14 # sanitizers and fuzzing
    desktop-file-utils dpkg-dev binutils-mingw-w64-x86-64 icoutils # packaging checks
    lintian help2man appstream man-db python3 # package lint, manual pages, AppStream metadata,
                          # the window icon's pixels
    fonttools fontconfig  # the window's faces cut to its characters, and their check
    qt6-tools-dev qt6-l10n-tools # the window's translations: lupdate, lrelease
    qt6-translations-l10n # Qt's own texts (file dialogs, context menus) in Chinese
    at-spi2-core python3-pyatspi gir1.2-atspi-2.0 dbus # the screen-reader check, through AT-SPI
    pybind11-dev python3-dev python3-pytest # the Python module pelx and its tests
    python3-matplotlib    # the plot of the inputs in docs/python.md
    qemu-system-x86 linux-image-amd64 busybox-static cpio kmod # the real serial drivers in a guest
)

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=apt-missing.sh
source "$here/apt-missing.sh"
install_missing "${packages[@]}"
