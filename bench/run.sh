#!/usr/bin/env bash
# Builds the benchmarks in build/ (RelWithDebInfo) and runs all of them: the queue beside std
# containers, the clicks of the main form beside the floor, the first paint after a click, start-up
# beside a bare Qt window (offscreen and under Xvfb), and peak memory at a million records.
# Everything lands in build/bench-results/; summary.md there is the table bench/README.md shows.
#
# This machine's cores run slower at times, whenever something else shares them, so the listing
# benchmarks run DQ_BENCH_RUNS times (3 unless set) and each figure is kept from its least
# disturbed run; how long a run takes is in bench/README.md.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${DQ_BENCH_RUNS:-3}
# The listing benchmarks run pinned to one core (the last unless DQ_BENCH_CORE names another), so
# that the scheduler never moves them between samples.
core=${DQ_BENCH_CORE:-$(($(nproc) - 1))}

scripts/setup.sh run test bench

echo "== Building the benchmarks in build/"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDQ_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)" --target queue_bench listing_bench bare_window plain_form startup_driver \
  memory_driver_0 memory_driver_1000000

out=build/bench-results
rm -rf "$out"
mkdir -p "$out"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
# The environment the build's tests run in (cmake/TestEnvironment.cmake): the offscreen platform
# and the build's private runtime folder, made as CTest makes it for them.
ctest --test-dir build -R '^dq_test_runtime$' >/dev/null
while IFS= read -r setting; do export "$setting"; done <build/test-environment
bin=build/bench

{
  echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "nproc: $(nproc)"
  echo "cpu: $(lscpu | sed -n 's/^Model name: *//p' | head -1)"
  echo "g++: $(g++ --version | head -1)"
  echo "qt: $(dpkg-query -W -f='${Version}' libqt6widgets6 2>/dev/null || echo '?')"
  echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "core: $core"
} >"$out/machine.txt"
cat "$out/machine.txt"

echo "== The queue beside std::deque and std::list"
taskset -c "$core" "$bin/queue_bench" --benchmark_out="$out/queue_bench.csv" --benchmark_out_format=csv | tee "$out/queue_bench.txt"

for i in $(seq "$runs"); do
  echo "== The floor, the cell writes, the peer and the clicks, run $i of $runs"
  taskset -c "$core" "$bin/listing_bench" --benchmark_filter='^(Floor|Cells|Peer|Click)/' --benchmark_out="$out/clicks-$i.csv" \
    --benchmark_out_format=csv | tee "$out/clicks-$i.txt"
  echo "== First paint after a click, run $i of $runs"
  taskset -c "$core" "$bin/listing_bench" --benchmark_filter='^FirstPaint/' --benchmark_out="$out/paint-$i.csv" \
    --benchmark_out_format=csv | tee "$out/paint-$i.txt"
done

echo "== Start-up to the first painted frame and exit"
commands=()
for platform in offscreen xcb; do
  for program in bare_window plain_form startup_driver; do
    commands+=(-n "$program $platform" "env QT_QPA_PLATFORM=$platform $root/$bin/$program")
  done
done
# In an X server of its own (DISPLAY), started as the end-to-end tests start theirs.
PYTHONPATH=scripts /usr/bin/python3 -m xsession xvfb -- hyperfine -N --warmup 5 --runs 40 --export-csv "$out/startup.csv" --export-json "$out/startup.json" \
  "${commands[@]}" | tee "$out/startup.txt"

echo "== Memory, none and a million records: at rest after an add click, and the peak"
for records in 0 1000000; do
  for i in 1 2 3; do
    /usr/bin/time -v -o "$runtime/time.txt" "$bin/memory_driver_$records" >>"$out/memory-rest-$records.txt"
    sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$runtime/time.txt" >>"$out/memory-$records.txt"
  done
done

echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$out/machine.txt"
bench/summary.sh "$out" | tee "$out/summary.md"
