#!/usr/bin/env bash
# Runs the real-time check under a private Xvfb, so that its editor-open part always runs.
# Usage: run_realtime_check.sh CHECK PLUGIN WORKDIR
set -uo pipefail
check=$1 plugin=$2 work=$3
source "$(dirname "$0")/../editor/window_test_common.sh"
rm -rf "$work" && mkdir -p "$work"
command -v Xvfb > /dev/null || { echo "Xvfb is not installed"; exit 1; }
trap stop_xvfb EXIT
start_xvfb
"$check" "$plugin" --editor required --syscall-filter required
