#!/usr/bin/env bash
# The editor in a real Win32 window under wine: the cross-built editor host opens the DLL's
# editor, sends itself a 50-pixel upward drag on the Panning knob as mouse messages, and the
# test checks that the plug-in took the change, reported it to the host, and that the window
# shows the offscreen picture outside the value labels. Exits 77 (skipped) without the cross
# build or wine.
# Usage: run_win32_window_test.sh BUILD_DIR SNAPSHOT WORKDIR PREFIX
# PREFIX is a wine prefix of this test's own: its wineserver then serves this display only, and
# wine runs of other tests (without a display) cannot get in its way.
set -uo pipefail
build=$1 snapshot=$2 work=$3 prefix=$4
exe=$build/tools/editor_host/tavorn-editor-host.exe
dll=$build/plugin/entry/TavornMicro.dll
if [ ! -f "$exe" ] || [ ! -f "$dll" ]; then
    echo "skipped: no cross build in $build (tools/test.sh builds it)"
    exit 77
fi
for tool in wine Xvfb; do
    command -v $tool > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work"
xvfb_pid=
cleanup() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2> /dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
}
trap cleanup EXIT

exec 3> >(cat > "$work/display")
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(tr -d '\n' < "$work/display")
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# Panning (parameter 1): centre (332, 64) of the editor window.
timeout 300 wine "$exe" "$dll" "$work" --drag 332 64 0 -50 > "$work/host.log" 2>&1
status=$?
[ $status -eq 0 ] || { echo "the editor host failed ($status)"; cat "$work/host.log"; exit 1; }

fail=0
read -r _ value automations last < <(awk '$1 == 1' "$work/values.txt" | tr -d '\r')
echo "Panning: value $value, $automations automations, last $last"
awk -v v="$value" -v l="$last" -v n="$automations" \
    'BEGIN { exit !(n > 0 && v > 0.74 && v < 0.76 && l > 0.74 && l < 0.76) }' ||
    { echo "the drag did not reach the plug-in as 0.75"; fail=1; }
for edit in beginEdit endEdit; do
    count=$(awk -v e=$edit '$1 == e { print $2 }' "$work/values.txt" | tr -d '\r')
    [ "$count" = 1 ] || { echo "$edit sent $count times, expected once"; fail=1; }
done
"$snapshot" "$work/values.txt" "$work/offscreen.ppm" --compare "$work/window.ppm" || fail=1
exit $fail
