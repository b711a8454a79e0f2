#!/usr/bin/env bash
# Runs one fuzzer for a while on a scratch copy of its committed seeds, so that a run never writes
# into the repository. A crash or a broken property is written to SCRATCH/artifacts and fails the
# run; the fuzzer's output is kept in SCRATCH/fuzz.log.
# Usage: run_fuzzer.sh FUZZER SEEDS SCRATCH SECONDS [more libFuzzer flags]
set -euo pipefail
fuzzer=$1 seeds=$2 scratch=$3 seconds=$4
shift 4
rm -rf "$scratch"
mkdir -p "$scratch/corpus" "$scratch/artifacts"
cp "$seeds"/* "$scratch/corpus/"
"$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$scratch/artifacts/" "$@" "$scratch/corpus" 2>&1 | tee "$scratch/fuzz.log"
