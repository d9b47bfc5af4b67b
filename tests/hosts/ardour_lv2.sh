#!/usr/bin/env bash
# Ardour 7 (headless, its Lua session tool on the dummy back end) loads the LV2 bundle on a MIDI
# track, plays A4 through it and exports a WAV, whose pitch the test host measures (440 Hz).
# A second session loads the factory preset "Acid Bass" through Ardour's preset list, which
# must show in the parameters Ardour reads and in the sound, which differs from the default's;
# that session, loaded again, gives Ardour the very state it saved.
# Usage: ardour_lv2.sh LV2_PATH TEST_HOST WORK_DIR. Exits 77 (skipped) when Ardour is missing.
set -euo pipefail
bundles=$(realpath "$1")
test_host=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v ardour7-lua > /dev/null; then
    echo "skipped: Ardour 7 (package ardour) is not installed"
    exit 77
fi

rm -rf "$work"
mkdir -p "$work/home/.config/ardour7/scripts"
# A private home for Ardour's configuration and our note script; only our bundle is scanned
# besides the system's.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export LV2_PATH=$bundles
cp "$here/ardour/tavorn_test_notes.lua" "$HOME/.config/ardour7/scripts/"

session=$here/ardour/make_session.lua
timeout 300 ardour7-lua "$session" "$work/default" plain "" lv2 > "$work/default.log"
wav=$(find "$work/default" -name 'plain*.wav' | head -n 1)
[ -n "$wav" ] || { cat "$work/default.log"; echo "FAIL - Ardour exported no WAV"; exit 1; }
"$test_host" pitch "$wav" 440 1.0 2.5

timeout 300 ardour7-lua "$session" "$work/preset" acid "Acid Bass" lv2 > "$work/preset.log"
preset_wav=$(find "$work/preset" -name 'acid*.wav' | head -n 1)
[ -n "$preset_wav" ] || { cat "$work/preset.log"; echo "FAIL - no WAV with the preset"; exit 1; }
# The preset's filter type x0x (5) and cutoff reach the ports Ardour shows.
grep -qx 'param 4 5.000000' "$work/preset.log" ||
    { grep '^param' "$work/preset.log" | head -n 8; echo "FAIL - F.Type is not x0x"; exit 1; }
python3 - "$wav" "$preset_wav" <<'PY'
import array, sys, wave
def samples(path):
    with wave.open(path) as f:
        assert f.getsampwidth() == 2, path
        data = array.array("h", f.readframes(f.getnframes()))
    return data
a, b = samples(sys.argv[1]), samples(sys.argv[2])
n = min(len(a), len(b))
diff = sum((a[i] - b[i]) ** 2 for i in range(n)) / n
level = sum(x * x for x in b[:n]) / n
print(f"preset: mean square {level:.0f}, difference from the default {diff:.0f}")
sys.exit(0 if level > 1e4 and diff > 0.1 * level else 1)
PY
# The session with the preset, loaded and saved again: Ardour finds the plug-in's state the
# same as the one it saved (the bank's bytes and the port values) and writes no new one.
timeout 300 ardour7-lua "$here/ardour/reload_session.lua" "$work/preset" acid > "$work/reload.log"
[ -f "$work/preset/reloaded.ardour" ] || { cat "$work/reload.log"; echo "FAIL - no reload"; exit 1; }
states=$(find "$work/preset/plugins" -mindepth 2 -maxdepth 2 -type d -name 'state*' | wc -l)
[ "$states" -eq 1 ] || { echo "FAIL - the reloaded session's plug-in state changed"; exit 1; }
echo "ok - Ardour plays the LV2 plug-in at pitch, hears the factory preset Acid Bass and reloads"
echo "     its session with the same plug-in state"
