#!/usr/bin/env bash
# Runs tavorn-lv2-ui-check against the built bundle on a private Xvfb.
# Usage: run_lv2_ui_check.sh PROGRAM LV2_PATH WORKDIR
set -uo pipefail
program=$1 bundles=$2 work=$3
source "$(dirname "$0")/../editor/window_test_common.sh"
rm -rf "$work" && mkdir -p "$work"
command -v Xvfb > /dev/null || { echo "Xvfb is not installed"; exit 1; }
trap stop_xvfb EXIT
start_xvfb
"$program" "$bundles"
