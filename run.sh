#!/usr/bin/env bash
# Sets up what is missing, builds the program (optimised) and opens its window.
set -euo pipefail
cd "$(dirname "$0")"

echo "Checking the packages the program needs..."
scripts/setup.sh run

echo "Building build/app/diskqueue..."
# build/ is test.sh's normal build too, with the same compile options (warnings are errors), so that
# whichever of the two runs second reuses what the first compiled. Made here first, it leaves out the
# tests and benchmarks, which need the test packages; test.sh turns them on.
if [ -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDQ_WERROR=ON -DBUILD_TESTING=OFF -DDQ_BENCH=OFF >/dev/null
fi
cmake --build build --target diskqueue -j"$(nproc)"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): run this from a desktop session." >&2
  exit 1
fi
echo "Opening the window..."
exec build/app/diskqueue
