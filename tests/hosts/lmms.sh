#!/usr/bin/env bash
# LMMS for i386 loads the 32-bit Windows DLL through its wine-based VST host (VeSTige), renders a
# project holding one long A4 (default program), and the test host checks the rendered WAV's pitch (LMMS exits 0
# even when it rendered silence, so the audio is what counts).
# Usage: lmms.sh PLUGIN_DLL TEST_HOST WORK_DIR. Exits 77 (skipped) when LMMS, wine or the DLL is
# missing.
set -euo pipefail
test_host=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -f "$1" ]; then
    echo "skipped: no 32-bit DLL at $1 (tools/test.sh cross-builds it)"
    exit 77
fi
plugin=$(realpath "$1")
for tool in lmms wine xvfb-run; do
    if ! command -v $tool > /dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
if [ ! -e /usr/lib/i386-linux-gnu/lmms/RemoteVstPlugin.exe.so ]; then
    echo "skipped: LMMS's VST host (package lmms-vst-server:i386) is not installed"
    exit 77
fi

rm -rf "$work"
mkdir -p "$work/home"
export HOME=$work/home WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEARCH=win32
export WINEDLLOVERRIDES="mscoree,mshtml="
cp "$plugin" "$work/TavornMicro.dll"
sed "s|@PLUGIN@|$work/TavornMicro.dll|" "$here/lmms/tavorn.mmp.in" > "$work/tavorn.mmp"
# Create the wine prefix first and wait until wine has settled, so LMMS's helper finds it ready.
timeout 180 wineboot -i > /dev/null 2>&1 || true
timeout 60 wineserver -w || true
# Without a display LMMS's wine helper spins forever: give it Xvfb and a time limit.
timeout 240 xvfb-run -a lmms --allowroot render "$work/tavorn.mmp" -f wav -o "$work/tavorn.wav" \
    < /dev/null || echo "lmms exited with $?"
[ -f "$work/tavorn.wav" ] || { echo "FAIL - LMMS rendered no WAV"; exit 1; }
# LMMS sends its key 69 as MIDI key 69 (A4). The default program's third oscillator sounds an
# octave below the note, so the waveform repeats at 220 Hz.
"$test_host" pitch "$work/tavorn.wav" 220 0.5 3.0
