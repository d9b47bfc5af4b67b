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
port() { echo "$info" | awk -v n="$1" '$0 ~ "^\tPort " n ":" {p=1; next} /^\tPort [0-9]+:/ {p=0} p'; }

echo "$info" | grep -q 'Name: *TavornMicro' || fail "lv2info does not list TavornMicro"
controls=$(echo "$info" | grep -c 'lv2core#ControlPort' || true)
[ "$controls" -eq 64 ] || fail "$controls control ports listed, not 64"
# Port 6, the cutoff: Hz from 20 to 22050 on a logarithmic scale.
port 6 | grep -q 'Minimum: *20.0' || fail "cutoff minimum"
port 6 | grep -q 'Maximum: *22050.0' || fail "cutoff maximum"
port 6 | grep -q 'port-props#logarithmic' || fail "cutoff not logarithmic"
# List ports name their entries: F.Type (4), A.Mode (10), M1 Src. (47).
port 4 | grep -q '2 = "Moog"' || fail "F.Type entries"
port 10 | grep -q -- '-1 = "Off"' || fail "A.Mode entries"
port 47 | grep -q '5 = "ME1xL1"' || fail "M1 Src. entries"
port 8 | grep -q 'lv2core#toggled' || fail "G.Mode is no toggle"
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
    echo "$info" | grep -qxF "	         $name" || fail "preset \"$name\" not listed"
    listed=$((listed + 1))
done < <(sed -n 's/^Name *= *//p' "$bank")
[ "$listed" -eq "$expected" ] || fail "presets"
echo "lv2info: TavornMicro, 64 controls, $units with units, $expected presets"
