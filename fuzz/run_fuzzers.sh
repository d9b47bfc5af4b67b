#!/usr/bin/env bash
# Runs every fuzz target of a libFuzzer build, all at once, each from its corpus in the repo (new
# inputs go to a scratch folder, so the repo stays as it is). The seed is fixed and the number of
# inputs bounded, so a run repeats exactly and a fault it finds shows again on the next run; the
# time limit only caps a slow machine. A target that finds a fault leaves the input in
# BUILD/fuzz/ and this script fails with its log. For a longer search, run a target by hand.
# Usage: run_fuzzers.sh BUILD RUNS [SECONDS]
set -uo pipefail
build=$1
runs=$2
seconds=${3:-120}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
pids=()
targets=(chunks events parameters lv2)
for target in "${targets[@]}"; do
    mkdir -p "$scratch/$target"
    "$build/fuzz/fuzz_$target" -seed=1 -runs="$runs" -max_total_time="$seconds" \
        -print_final_stats=1 -artifact_prefix="$build/fuzz/$target-" "$scratch/$target" "$here/corpus/$target" \
        > "$scratch/$target.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
    if wait "${pids[$i]}"; then
        echo "ok - fuzz target ${targets[$i]}: $(grep -m1 'stat::number_of_executed_units' \
            "$scratch/${targets[$i]}.log" | awk '{print $2}') inputs without a fault"
    else
        echo "FAIL - fuzz target ${targets[$i]}"
        tail -n 60 "$scratch/${targets[$i]}.log"
        failed=1
    fi
done
exit $failed
