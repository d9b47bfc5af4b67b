#!/usr/bin/env bash
# The editor in a real X11 window: starts its own Xvfb, opens the plug-in's editor in the editor
# host, drags the Panning knob 50 pixels up with xdotool, and checks that the plug-in took the
# change and reported it to the host, and that the window shows the offscreen picture outside
# the value labels. MODE "idle" has the host call effEditIdle; "no-idle" never does, so the
# editor's own thread must handle the drag and draw. MODE "no-display" opens without $DISPLAY;
# "server-gone" kills the X server under the open editor, and the host must go on unharmed.
# "xft-dpi-192" loads Xft.dpi: 192 with xrdb, as a HiDPI desktop does: the editor must open at
# 2x (1736 x 888), look like the offscreen picture at 2x, and take a drag of 100 screen pixels
# as 50 design pixels.
# Usage: run_x11_window_test.sh MODE HOST SNAPSHOT PLUGIN WORKDIR
set -uo pipefail
mode=$1 host=$2 snapshot=$3 plugin=$4 work=$5
source "$(dirname "$0")/window_test_common.sh"
rm -rf "$work" && mkdir -p "$work"

if [ "$mode" = no-display ]; then
    exec env -u DISPLAY "$host" "$plugin" --no-display
fi

for tool in Xvfb xdotool xrdb; do
    command -v $tool > /dev/null || { echo "$tool is not installed"; exit 1; }
done
host_pid=
trap '[ -n "$host_pid" ] && kill "$host_pid" 2> /dev/null; stop_xvfb' EXIT
start_xvfb
unset TAVORN_UI_SCALE
scale=1
if [ "$mode" = xft-dpi-192 ]; then
    echo "Xft.dpi: 192" | xrdb -nocpp -merge || { echo "xrdb failed"; exit 1; }
    scale=2
fi

host_args=()
[ "$mode" = no-idle ] && host_args+=(--no-idle)
[ "$mode" = server-gone ] && host_args+=(--display-may-vanish)
"$host" "$plugin" "$work" --seconds 60 "${host_args[@]}" > "$work/host.log" 2>&1 &
host_pid=$!
for _ in $(seq 200); do [ -f "$work/ready" ] && break; sleep 0.1; done
[ -f "$work/ready" ] || { echo "the editor did not open"; cat "$work/host.log"; exit 1; }

if [ "$mode" = server-gone ]; then
    stop_xvfb
    sleep 1 # the host idles on; the editor's thread watches a dead connection
    kill -TERM "$host_pid"
    wait "$host_pid"
    status=$?
    host_pid=
    [ $status -eq 0 ] || { echo "the editor host failed ($status)"; cat "$work/host.log"; exit 1; }
    [ -f "$work/values.txt" ] || { echo "the host did not finish"; exit 1; }
    exit 0
fi

expected_size="$((868 * scale)) x $((444 * scale))"
grep -q "editor open, $expected_size" "$work/host.log" ||
    { echo "the editor did not open at $expected_size"; cat "$work/host.log"; exit 1; }

x=$((332 * scale))
xdotool mousemove $x $((64 * scale)) mousedown 1 sleep 0.1 mousemove $x $((40 * scale)) \
    sleep 0.1 mousemove $x $((14 * scale)) sleep 0.1 mouseup 1
sleep 0.5
kill -TERM "$host_pid"
wait "$host_pid"
status=$?
host_pid=
[ $status -eq 0 ] || { echo "the editor host failed ($status)"; cat "$work/host.log"; exit 1; }
check_drag_results "$snapshot" $scale
