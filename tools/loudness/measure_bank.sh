#!/usr/bin/env bash
# Plays every designed program of the factory bank on the levelling phrase and prints its
# integrated loudness, its sample peak and the factor for its Volume that brings it to the target,
# or as near as a sample peak of -1.5 dBFS allows (the tests accept 3 LU off and -1 dBFS).
# usage: bash tools/loudness/measure_bank.sh [BUILD_DIR] [BANK.fxb]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
bank=${2:-$root/examples/factory.fxb}
target=-18     # LUFS, as the sound tests require
peakLimit=-1.5 # dBFS, half a dB inside the tests' limit
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/tools/render/tavorn-score" "$root/examples/level_phrase.txt" "$work/phrase.mid"
printf '%-4s %-18s %8s %8s %8s\n' prog name LUFS peak factor
program=0
sed -n 's/^Name = //p' "$root/examples/factory_bank.txt" | while read -r name; do
  "$build/tools/render/tavorn-render" -q --bits 32f --tail 2 --preset "$bank" \
    --program "$program" -o "$work/program.wav" "$work/phrase.mid"
  read -r lufs _ peak _ < <("$build/tools/loudness/tavorn-loudness" "$work/program.wav")
  factor=$(awk -v l="$lufs" -v t="$target" -v p="$peak" -v m="$peakLimit" \
    'BEGIN { d = t - l; if (p + d > m) d = m - p; printf "%.3f", 10 ^ (d / 20) }')
  printf '%-4s %-18s %8s %8s %8s\n' "$program" "$name" "$lufs" "$peak" "$factor"
  program=$((program + 1))
done
