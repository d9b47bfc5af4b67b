#!/usr/bin/env bash
# Runs one check of tavorn-x11-host-checks against the plug-in on a private Xvfb.
# Usage: run_x11_host_check.sh CHECK PROGRAM PLUGIN WORKDIR
set -uo pipefail
check=$1 program=$2 plugin=$3 work=$4
source "$(dirname "$0")/window_test_common.sh"
rm -rf "$work" && mkdir -p "$work"
command -v Xvfb > /dev/null || { echo "Xvfb is not installed"; exit 1; }
trap stop_xvfb EXIT
start_xvfb
"$program" "$check" "$plugin"
