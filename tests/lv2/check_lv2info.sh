#!/usr/bin/env bash
# lv2info lists TavornMicro with its 64 control inputs, their ranges, list entries and units,
# and one preset per program that the factory bank's text designs, by name.
# Usage: check_lv2info.sh LV2_PATH FACTORY_BANK_TXT WORK_DIR
set -euo pipefail
export LV2_PATH=$1
bank=$2
work=$3
uri=urn:brumek:TavornMicro
mkdir -p "$work"
info=$(lv2info "$uri")
fail() { echo "FAIL - $1"; exit 1; }
# A here-string, not a pipe: grep -q stops reading early, which pipefail takes for a failure.
port() { awk -v n="$1" '$0 ~ "^\tPort " n ":" {p=1; next} /^\tPort [0-9]+:/ {p=0} p' <<< "$info"; }

grep -q 'Name: *TavornMicro' <<< "$info" || fail "lv2info does not list TavornMicro"
controls=$(grep -c 'lv2core#ControlPort' <<< "$info" || true)
[ "$controls" -eq 64 ] || fail "$controls control ports listed, not 64"
# Port 6, the cutoff: Hz from 20 to 22050 on a logarithmic scale.
grep -q -- 'Minimum: *20.0' <<< "$(port 6)" || fail "cutoff minimum"
grep -q -- 'Maximum: *22050.0' <<< "$(port 6)" || fail "cutoff maximum"
grep -q -- 'port-props#logarithmic' <<< "$(port 6)" || fail "cutoff not logarithmic"
# List ports name their entries: F.Type (4), A.Mode (10), M1 Src. (47).
grep -q -- '2 = "Moog"' <<< "$(port 4)" || fail "F.Type entries"
grep -q -- '-1 = "Off"' <<< "$(port 10)" || fail "A.Mode entries"
grep -q -- '5 = "ME1xL1"' <<< "$(port 47)" || fail "M1 Src. entries"
grep -q -- 'lv2core#toggled' <<< "$(port 8)" || fail "G.Mode is no toggle"
# Units, from lv2info's Turtle of the plug-in: 24 parameters carry one (the table's labels
# Notes, Cents, Hz, sec, ms and %).
rm -f "$work/plugin.ttl"
lv2info -p "$work/plugin.ttl" "$uri" > /dev/null
units=$(grep -c 'units#unit>' "$work/plugin.ttl" || true)
[ "$units" -eq 24 ] || fail "$units ports with units, not 24"
for unit in hz s ms semitone12TET cent pc; do
    grep -q "units#$unit>" "$work/plugin.ttl" || fail "no port in units:$unit"
done
expected=$(grep -c '^Name *=' "$bank")
listed=0
while IFS= read -r name; do
    grep -qxF "	         $name" <<< "$info" || fail "preset \"$name\" not listed"
    listed=$((listed + 1))
done < <(sed -n 's/^Name *= *//p' "$bank")
[ "$listed" -eq "$expected" ] || fail "presets"
echo "lv2info: TavornMicro, 64 controls, $units with units, $expected presets"
