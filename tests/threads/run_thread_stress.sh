#!/usr/bin/env bash
# Runs one scenario of the thread stress test under a private Xvfb with ThreadSanitizer's
# reports made fatal to the test (exit status 66) and the accepted ones suppressed.
# Usage: run_thread_stress.sh STRESS PLUGIN SCENARIO WORKDIR [STRESS OPTIONS...]
set -uo pipefail
stress=$1 plugin=$2 scenario=$3 work=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../editor/window_test_common.sh"
rm -rf "$work" && mkdir -p "$work"
command -v Xvfb > /dev/null || { echo "Xvfb is not installed"; exit 1; }
trap stop_xvfb EXIT
start_xvfb
export TSAN_OPTIONS="suppressions=$here/tsan.supp exitcode=66 second_deadlock_stack=1 history_size=7"
"$stress" "$plugin" "$scenario" "$@"
