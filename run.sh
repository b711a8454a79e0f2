#!/usr/bin/env bash
# Sets up what is missing, builds the program (optimised) and opens its window.
set -euo pipefail
cd "$(dirname "$0")"

echo "Checking the packages the program needs..."
scripts/setup.sh run

echo "Building build/app/diskqueue..."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target diskqueue -j"$(nproc)"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): run this from a desktop session." >&2
  exit 1
fi
echo "Opening the window..."
exec build/app/diskqueue
