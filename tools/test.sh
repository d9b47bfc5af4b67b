#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds every target and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh
jobs=$(nproc)

# --- the include graph keeps its direction (units <- engine <- plugin <- adapters) ---
bash tools/check_include_graph.sh

# --- native build and its tests ---
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"

# --- Windows cross builds (before ctest: the wine tests load their binaries) ---
for arch in win32:i686 win64:x86_64; do
  dir=build-${arch%%:*}
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-mingw-${arch##*:}.cmake"
  cmake --build "$dir" -j"$jobs"
done
# The native build registers the wine tests only for DLLs that exist: configure it again.
cmake -S . -B build > /dev/null

# --- sanitizer build of the core tests ---
# AddressSanitizer and UndefinedBehaviorSanitizer over the core library's tests, among them the
# ones that feed the plug-in hostile chunks and parameter values. Only those programs are built.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTAVORN_SANITIZE=ON
cmake --build build-sanitize -j"$jobs" --target tavorn_plugin_tests engine_tests units_tests filter_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -R '^(plugin|engine|units|filters)\.'

# --- ThreadSanitizer build of the plug-in and the thread stress test ---
# Only the plug-in and the stress host are built; their tests run the plug-in from several
# threads with its editor under Xvfb.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVORN_TSAN=ON
cmake --build build-tsan -j"$jobs" --target tavorn_plugin tavorn-thread-stress
ctest --test-dir build-tsan --output-on-failure -j"$jobs" -R '^threads\.'

# --- fuzz targets: libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer (clang) ---
# Chunks, event lists, and parameter, program and opcode sequences, about a minute each, at once.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVORN_FUZZ=ON \
  -DTAVORN_SANITIZE=ON
cmake --build build-fuzz -j"$jobs" --target fuzz_chunks fuzz_events fuzz_parameters fuzz_lv2
bash fuzz/run_fuzzers.sh build-fuzz 2000

# --- run every registered test ---
ctest --test-dir build --output-on-failure -j"$jobs"
