#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test twice: in the normal build and in an
# AddressSanitizer + UndefinedBehaviorSanitizer build. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

fuzz_seconds=${DQ_FUZZ_SECONDS:-60}
case "$fuzz_seconds" in
  ''|*[!0-9]*|0) echo "test.sh: DQ_FUZZ_SECONDS must be a whole number of seconds, not '$fuzz_seconds'" >&2; exit 2 ;;
esac

scripts/setup.sh run test

jobs=$(nproc)
# How each test runs (the sanitizers' options, the runtime folder, the platform, its time limit)
# is a property of the test (cmake/TestEnvironment.cmake): a plain ctest runs it the same way.

status=0
run_build() {
  local dir=$1; shift
  echo "== Build $dir"
  cmake -S . -B "$dir" -DDQ_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== Tests in $dir"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" || status=1
}

# build/ is also run.sh's, which may have made it without the tests.
run_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DDQ_BENCH=ON
run_build build-asan -DCMAKE_BUILD_TYPE=Debug -DDQ_SANITIZE=ON -DBUILD_TESTING=ON -DDQ_BENCH=OFF

# ---- Fuzzing -------------------------------------------------------------------------------------
# The parts that need no toolkit (queue, StrToInt, the record's text fields) under libFuzzer with
# ASan + UBSan, built by clang++ in a build of their own. Each fuzzer is a CTest test that runs for
# DQ_FUZZ_SECONDS (60 unless set) from a scratch copy of fuzz/corpus/<fuzzer>; all run at once. A
# crash or a broken property is written to build-fuzz/fuzz/runs/<fuzzer>/artifacts and fails the run.
echo "== Build build-fuzz"
cmake -S . -B build-fuzz -DDQ_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ -DDQ_FUZZ=ON -DBUILD_TESTING=OFF \
  -DDQ_BENCH=OFF -DDQ_FUZZ_SECONDS="$fuzz_seconds" >/dev/null
cmake --build build-fuzz --target fuzzers -j"$jobs"
echo "== Fuzzers in build-fuzz"
ctest --test-dir build-fuzz/fuzz --output-on-failure -j"$jobs" || status=1
for log in build-fuzz/fuzz/runs/*/fuzz.log; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "$(basename "$(dirname "$log")"): ${runs:-?} inputs tried"
done
# ---- end of fuzzing ------------------------------------------------------------------------------

if [ $status -ne 0 ]; then
  echo "test.sh: some tests failed" >&2
fi
exit $status
