#!/usr/bin/env bash
# Runs the Windows test host of a cross build under wine, in a wine prefix of that build.
# Usage: run_windows_host.sh BUILD_DIR ARGS...   (ARGS name files relative to BUILD_DIR as
# @plugin for the DLL). Exits 77 (skipped) when the cross build or wine is missing.
set -uo pipefail
build=$1
shift
exe=$build/tools/test_host/tavorn-test-host.exe
dll=$build/vst/entry/TavornMicro.dll
if [ ! -f "$exe" ] || [ ! -f "$dll" ]; then
    echo "skipped: no cross build in $build (tools/test.sh builds it)"
    exit 77
fi
if ! command -v wine > /dev/null; then
    echo "skipped: wine is not installed"
    exit 77
fi
args=()
for arg in "$@"; do
    [ "$arg" = @plugin ] && arg=$dll
    args+=("$arg")
done
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
exec timeout 300 wine "$exe" "${args[@]}"
