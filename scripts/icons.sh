#!/usr/bin/env bash
# Draws desktop/icons/NxN/apps/io.github.diskqueue.png, the PNG icons installed beside the SVG, from
# desktop/io.github.diskqueue.svg with Qt's SVG renderer, and writes the pixels of those the
# program's windows show into vcl/internal/WindowIcon.cpp. Run it after changing the SVG and commit
# what it wrote: the build draws nothing. The sizes are those desktop/CMakeLists.txt installs; the
# program that draws them is the test that holds them to the SVG (desktop/Icons_test.cpp), which
# this runs afterwards.
# Usage: scripts/icons.sh
#   BUILD_DIR=dir   the build to make that program in (default build/, with the tests on)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}

scripts/setup.sh run test  # the test group has Qt's SVG plugin
cmake -S . -B "$build" -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target desktop_icons_test -j"$(nproc)" >/dev/null
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime
"$build/desktop/desktop_icons_test" --write desktop/icons
"$build/desktop/desktop_icons_test" --write-window-icon desktop/icons vcl/internal/WindowIcon.cpp
echo vcl/internal/WindowIcon.cpp
"$build/desktop/desktop_icons_test" --gtest_brief=1
