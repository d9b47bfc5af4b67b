#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds TavornMicro and renders a demo to demo.wav.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
echo "built in $root/build"
