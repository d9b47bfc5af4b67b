#!/usr/bin/env bash
# The editor in a real Win32 window under wine: the cross-built editor host opens the DLL's
# editor, sends itself a 50-pixel upward drag on the Panning knob as mouse messages, and the
# test checks that the plug-in took the change, reported it to the host, and that the window
# shows the offscreen picture outside the value labels. With SCALE (1.5 or 2) the editor opens at
# that scale through TAVORN_UI_SCALE, with GDI's text at the scale, and the drag is as many
# screen pixels more; with "dpi-192" the prefix's system DPI is 192 (LogPixels) and the editor
# must take 2x from the DPI of the host's window. Every run sets the prefix's DPI it needs (96
# otherwise), so runs of either kind can share a prefix. Exits 77 (skipped) without the cross
# build or wine.
# Usage: run_win32_window_test.sh BUILD_DIR SNAPSHOT WORKDIR PREFIX [SCALE | dpi-192]
# PREFIX is a wine prefix of this test's own: its wineserver then serves this display only, and
# wine runs of other tests (without a display) cannot get in its way.
set -uo pipefail
build=$1 snapshot=$2 work=$3 prefix=$4 scale=${5:-1} ui_scale=${5:-1}
source "$(dirname "$0")/window_test_common.sh"
exe=$build/tools/editor_host/tavorn-editor-host.exe
dll=$build/vst/entry/TavornMicro.dll
if [ ! -f "$exe" ] || [ ! -f "$dll" ]; then
    echo "skipped: no cross build in $build (tools/test.sh builds it)"
    exit 77
fi
for tool in wine Xvfb; do
    command -v $tool > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work"
trap '[ -n "${WINEPREFIX:-}" ] && wineserver -k 2> /dev/null; stop_xvfb' EXIT
start_xvfb
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

unset TAVORN_UI_SCALE
dpi=96
if [ "$scale" = dpi-192 ]; then
    scale=2 ui_scale= dpi=192
fi
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f \
    > "$work/reg.log" 2>&1 || { echo "cannot set the prefix's DPI"; cat "$work/reg.log"; exit 1; }
at() { awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d", v * s }'; }
env ${ui_scale:+TAVORN_UI_SCALE=$ui_scale} timeout 300 wine "$exe" "$dll" "$work" --drag "$(at 332)" "$(at 64)" 0 \
    "$(at -50)" > "$work/host.log" 2>&1
status=$?
[ $status -eq 0 ] || { echo "the editor host failed ($status)"; cat "$work/host.log"; exit 1; }
grep -q "editor open, $(at 868) x $(at 444)" "$work/host.log" ||
    { echo "the editor did not open at scale $scale"; cat "$work/host.log"; exit 1; }
check_drag_results "$snapshot" "$scale"
