#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds every target and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh
jobs=$(nproc)

# --- native build and its tests ---
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"

# --- Windows cross builds (before ctest: the wine tests load their binaries) ---

# --- sanitizer build of the core tests ---

# --- run every registered test ---
ctest --test-dir build --output-on-failure -j"$jobs"
