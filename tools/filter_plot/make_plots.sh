#!/usr/bin/env bash
# Builds filter_plot, measures every filter type and draws docs/filters/*.png.
# Usage: bash tools/filter_plot/make_plots.sh [build folder]   (needs python3-matplotlib)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target filter_plot -j6
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$build/tools/filter_plot/filter_plot" "$data"
/usr/bin/python3 "$root/tools/filter_plot/plot_filters.py" "$data" "$root/docs/filters"
