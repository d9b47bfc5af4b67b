#!/usr/bin/env bash
# cmake --install puts the plug-in, tavorn-render, tavorn-score and the factory sounds under the
# prefix, and the installed renderer plays the installed plug-in with the installed bank.
# Usage: install.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1
work=$2
rm -rf "$work"
mkdir -p "$work"

check() { # PREFIX VST_DIR
    local prefix=$1 vst=$2
    for file in "$vst/TavornMicro.so" bin/tavorn-render bin/tavorn-score \
        share/tavorn-micro/factory.fxb share/tavorn-micro/demo.mid \
        share/tavorn-micro/factory_bank.txt share/tavorn-micro/demo_score.txt; do
        [ -f "$prefix/$file" ] || { echo "FAIL - $prefix/$file is not installed"; exit 1; }
    done
    local render=$prefix/bin/tavorn-render share=$prefix/share/tavorn-micro
    "$render" --help | grep -qxF "The default instrument here: $(realpath "$prefix/$vst")/TavornMicro.so" \
        || { echo "FAIL - $render does not play the plug-in installed with it"; exit 1; }
    "$render" --preset "$share/factory.fxb" --list-programs | grep -qx '  0  Acid Bass' \
        || { echo "FAIL - the installed bank does not list its programs"; exit 1; }
    "$prefix/bin/tavorn-score" "$share/demo_score.txt" "$work/demo.mid"
    cmp "$work/demo.mid" "$share/demo.mid" || { echo "FAIL - tavorn-score"; exit 1; }
    "$render" -q "$share/demo.mid" --preset "$share/factory.fxb" --program 8 --max-length 600 \
        -o "$work/demo.flac" --bits 16
    [ -s "$work/demo.flac" ] || { echo "FAIL - no render"; exit 1; }
    echo "ok - installed under $prefix"
}

cmake --install "$build" --prefix "$work/usr" > /dev/null
check "$work/usr" lib/vst
# The prefix ~ installs the plug-in into ~/.vst.
HOME=$work/home cmake --install "$build" --prefix "$work/home" > /dev/null
check "$work/home" .vst
