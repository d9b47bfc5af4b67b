# Shared by the window tests: a private Xvfb, and the checks of the editor host's results after
# an upward drag of 50 design pixels on the Panning knob (parameter 1, centre 332, 64 of the
# window at 1x; everything times the scale on screen).

xvfb_pid=
# Starts Xvfb on a display number it picks itself and exports DISPLAY. $work must exist. The
# screen is large enough for the editor at 2x; like a desktop, the server keeps its state (the
# resources xrdb loads) when its last client goes.
start_xvfb() {
    exec 3> >(cat > "$work/display")
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    export DISPLAY=:$(tr -d '\n' < "$work/display")
}

stop_xvfb() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
    xvfb_pid=
}

# The plug-in holds 0.75 and reported it, inside one begin/end edit, and the window shows the
# offscreen picture at scale SCALE (default 1) outside the value labels. Returns non-zero on any
# failure.
check_drag_results() {
    local snapshot=$1 scale=${2:-1} values=$work/values.txt fail=0
    read -r _ value automations last < <(awk '$1 == 1' "$values" | tr -d '\r')
    echo "Panning: value $value, $automations automations, last $last"
    awk -v v="$value" -v l="$last" -v n="$automations" \
        'BEGIN { exit !(n > 0 && v > 0.74 && v < 0.76 && l > 0.74 && l < 0.76) }' ||
        { echo "the drag did not reach the plug-in as 0.75"; fail=1; }
    for edit in beginEdit endEdit; do
        count=$(awk -v e=$edit '$1 == e { print $2 }' "$values" | tr -d '\r')
        [ "$count" = 1 ] || { echo "$edit sent $count times, expected once"; fail=1; }
    done
    TAVORN_UI_SCALE=$scale "$snapshot" "$values" "$work/offscreen.ppm" --compare "$work/window.ppm" ||
        fail=1
    return $fail
}
