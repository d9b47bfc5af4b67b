#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the native (Linux x86_64) tree in build/ and renders
# the demo song with the factory bank to demo.wav.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
echo "built in $root/build"

# The build regenerates the bank and the song from examples/factory_bank.txt and
# examples/demo_score.txt, so edits to either are heard here.
build/tools/render/tavorn-render build/examples/demo.mid --preset build/examples/factory.fxb \
  -o demo.wav
echo "demo rendered to $root/demo.wav"
echo "the plug-in: $root/build/vst/entry/TavornMicro.so; next: cmake --install build --prefix ~"
echo "(plug-in into ~/.vst, tools into ~/bin, factory bank into ~/share/tavorn-micro; see README.md)"
