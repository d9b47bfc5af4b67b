#!/usr/bin/env bash
# Ardour 7 (headless, its Lua session tool on the dummy back end) loads the Linux plug-in as a
# Linux VST 2.4 instrument, plays A4 through it and exports a WAV without normalising it. The
# test host then measures its pitch (440 Hz) and its level, which must match tavorn-render's
# render of the same notes through the same plug-in: a fault in the level a host hears shows.
# Then the factory bank's programs, written as Ardour presets by tavorn-render, load in Ardour
# with every parameter of the program.
# Usage: ardour.sh PLUGIN_SO TEST_HOST TAVORN_RENDER TAVORN_SCORE WORK_DIR. Exits 77 (skipped)
# when Ardour is missing.
set -euo pipefail
plugin=$(realpath "$1")
test_host=$2
render=$3
score=$4
work=$5
here=$(cd "$(dirname "$0")" && pwd)
ardour_lib=/usr/lib/ardour7
if ! command -v ardour7-lua > /dev/null || [ ! -x $ardour_lib/ardour-vst-scanner ]; then
    echo "skipped: Ardour 7 (package ardour) is not installed"
    exit 77
fi

rm -rf "$work"
mkdir -p "$work/home/.config/ardour7/scripts" "$work/vst"
# A private home: Ardour's configuration, plug-in cache and our note script live there.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
cp "$here/ardour/tavorn_test_notes.lua" "$HOME/.config/ardour7/scripts/"
# Ardour treats a plug-in as stale if it was modified in the second of the scan.
cp "$plugin" "$work/vst/TavornMicro.so"
touch -d '-10 seconds' "$work/vst/TavornMicro.so"
export LXVST_PATH=$work/vst

LD_LIBRARY_PATH=$ardour_lib timeout 120 $ardour_lib/ardour-vst-scanner "$work/vst/TavornMicro.so"
timeout 300 ardour7-lua "$here/ardour/make_session.lua" "$work/session" tavorn
wav=$(find "$work/session" -name 'tavorn*.wav' | head -n 1)
[ -n "$wav" ] || { echo "FAIL - Ardour exported no WAV"; exit 1; }
"$test_host" pitch "$wav" 440 1.0 2.5

# The reference: the same notes and settings (oscillators 2 and 3 silent) through tavorn-render.
"$score" "$here/ardour/notes_score.txt" "$work/notes.mid"
"$render" -q "$work/notes.mid" --plugin "$plugin" --set 23=0n --set 30=0n --bits 32f \
    -o "$work/reference.wav"
"$test_host" level "$wav" "$work/reference.wav" 1.0 2.5 0.5

# A factory program as an Ardour preset: Ardour loads it with the bank's parameter values.
bank=$here/../../examples/factory.fxb
presets=$HOME/.config/ardour7/presets/vst-1366838626
"$render" --plugin "$plugin" --preset "$bank" --save-ardour-presets "$presets"
"$render" --plugin "$plugin" --preset "$bank" --program 8 --list-params |
    awk 'NR > 1 { printf "param %d %s\n", $1, $NF }' > "$work/expected.txt"
timeout 300 ardour7-lua "$here/ardour/make_session.lua" "$work/preset_session" preset "Saw Lead" |
    grep '^param ' > "$work/loaded.txt" || true
if ! diff -u "$work/expected.txt" "$work/loaded.txt"; then
    echo "FAIL - Ardour did not load the preset Saw Lead with the factory bank's values"
    exit 1
fi
echo "ok - Ardour loads the factory program Saw Lead as a preset"
