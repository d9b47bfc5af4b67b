#!/usr/bin/env bash
# The editor in a real X11 window: starts its own Xvfb, opens the plug-in's editor in the editor
# host, drags the Panning knob 50 pixels up with xdotool, and checks that the plug-in took the
# change and reported it to the host, and that the window shows the offscreen picture outside
# the value labels. MODE "idle" has the host call effEditIdle; "no-idle" never does, so the
# editor's own thread must handle the drag and draw. MODE "no-display" opens without $DISPLAY.
# Usage: run_x11_window_test.sh MODE HOST SNAPSHOT PLUGIN WORKDIR
set -uo pipefail
mode=$1 host=$2 snapshot=$3 plugin=$4 work=$5
rm -rf "$work" && mkdir -p "$work"

if [ "$mode" = no-display ]; then
    exec env -u DISPLAY "$host" "$plugin" --no-display
fi

for tool in Xvfb xdotool; do
    command -v $tool > /dev/null || { echo "$tool is not installed"; exit 1; }
done
xvfb_pid= host_pid=
cleanup() {
    [ -n "$host_pid" ] && kill "$host_pid" 2> /dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the pipe.
exec 3> >(cat > "$work/display")
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(tr -d '\n' < "$work/display")

host_args=()
[ "$mode" = no-idle ] && host_args+=(--no-idle)
"$host" "$plugin" "$work" --seconds 60 "${host_args[@]}" > "$work/host.log" 2>&1 &
host_pid=$!
for _ in $(seq 200); do [ -f "$work/ready" ] && break; sleep 0.1; done
[ -f "$work/ready" ] || { echo "the editor did not open"; cat "$work/host.log"; exit 1; }

# Panning (parameter 1): knob (308, 40) to (356, 88), centre (332, 64).
xdotool mousemove 332 64 mousedown 1 sleep 0.1 mousemove 332 40 sleep 0.1 mousemove 332 14 \
    sleep 0.1 mouseup 1
sleep 0.5
kill -TERM "$host_pid"
wait "$host_pid"
status=$?
host_pid=
[ $status -eq 0 ] || { echo "the editor host failed ($status)"; cat "$work/host.log"; exit 1; }

fail=0
read -r _ value automations last < <(awk '$1 == 1' "$work/values.txt")
echo "Panning: value $value, $automations automations, last $last"
awk -v v="$value" -v l="$last" -v n="$automations" \
    'BEGIN { exit !(n > 0 && v > 0.74 && v < 0.76 && l > 0.74 && l < 0.76) }' ||
    { echo "the drag did not reach the plug-in as 0.75"; fail=1; }
for edit in beginEdit endEdit; do
    count=$(awk -v e=$edit '$1 == e { print $2 }' "$work/values.txt")
    [ "$count" = 1 ] || { echo "$edit sent $count times, expected once"; fail=1; }
done
"$snapshot" "$work/values.txt" "$work/offscreen.ppm" --compare "$work/window.ppm" || fail=1
exit $fail
