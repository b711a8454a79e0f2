#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test twice: in the normal build and in an
# AddressSanitizer + UndefinedBehaviorSanitizer build. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

scripts/setup.sh run test

jobs=$(nproc)
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
run_build() {
  local dir=$1; shift
  echo "== Build $dir"
  cmake -S . -B "$dir" -DDQ_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== Tests in $dir"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 600 || status=1
}

run_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_build build-asan -DCMAKE_BUILD_TYPE=Debug -DDQ_SANITIZE=ON -DDQ_BENCH=OFF

if [ $status -ne 0 ]; then
  echo "test.sh: some tests failed" >&2
fi
exit $status
