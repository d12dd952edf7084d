#!/usr/bin/env bash
# Runs one libFuzzer target for QUORVEL_FUZZ_SECONDS (60 unless set) from its seed corpus, and
# prints its number of runs and any finding (an input taking over 20 s is one). New inputs go
# to BUILD/corpus/NAME, findings (the input that failed) to BUILD/; the whole output to
# BUILD/NAME.log.
# Usage: run_fuzz_target.sh TARGET SEEDS BUILD
set -uo pipefail
target=$1 seeds=$2 build=$3
name=$(basename "$target")
seconds=${QUORVEL_FUZZ_SECONDS:-60}
mkdir -p "$build/corpus/$name"
echo "== $name for $seconds s"
"$target" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 -artifact_prefix="$build/" \
  "$build/corpus/$name" "$seeds" >"$build/$name.log" 2>&1
status=$?
grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Test unit' "$build/$name.log"
exit $status
