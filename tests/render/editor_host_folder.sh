#!/usr/bin/env bash
# tavorn-editor-host creates a missing output folder (with its parents) and writes its results
# there; its --help names every option it takes.
# Usage: editor_host_folder.sh HOST PLUGIN WORKDIR
set -uo pipefail
host=$1 plugin=$2 work=$3
source "$(dirname "$0")/../editor/window_test_common.sh"
rm -rf "$work" && mkdir -p "$work"

help=$("$host" --help) || { echo "FAIL - --help exits non-zero"; exit 1; }
for option in --no-idle --seconds --drag --display-may-vanish --no-display --help; do
    grep -q -- "$option" <<< "$help" || { echo "FAIL - --help does not name $option"; exit 1; }
done

command -v Xvfb > /dev/null || { echo "Xvfb is not installed"; exit 1; }
trap stop_xvfb EXIT
start_xvfb
out=$work/not/yet/there
"$host" "$plugin" "$out" --seconds 0.5 > "$work/host.log" 2>&1 \
    || { echo "FAIL - the editor host failed"; cat "$work/host.log"; exit 1; }
for file in ready window.ppm values.txt; do
    [ -f "$out/$file" ] || { echo "FAIL - no $out/$file"; exit 1; }
done
echo "ok - results in a new folder"
