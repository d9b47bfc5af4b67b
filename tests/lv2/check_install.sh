#!/usr/bin/env bash
# cmake --install puts the LV2 bundle into ~/.lv2 when the prefix is the home folder and into
# <prefix>/lib/lv2 otherwise, whole: both libraries and the Turtle files, loadable from there.
# Usage: check_install.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1
work=$2
rm -rf "$work" && mkdir -p "$work/home"
fail() { echo "FAIL - $1"; exit 1; }
HOME=$work/home cmake --install "$build" --prefix "$work/home" > "$work/home.log"
cmake --install "$build" --prefix "$work/usr" > "$work/usr.log"
for folder in "$work/home/.lv2" "$work/usr/lib/lv2"; do
    for file in manifest.ttl TavornMicro.ttl presets.ttl TavornMicro.so TavornMicro_ui.so; do
        [ -f "$folder/TavornMicro.lv2/$file" ] || fail "$folder/TavornMicro.lv2/$file missing"
    done
    LV2_PATH=$folder lv2info urn:brumek:TavornMicro > "$work/lv2info.txt" ||
        fail "lv2info does not find the bundle installed in $folder"
    grep -q "Binary: *file://$folder/TavornMicro.lv2/TavornMicro.so" "$work/lv2info.txt" ||
        fail "the installed bundle in $folder names another binary"
done
[ ! -e "$work/home/lib/lv2" ] || fail "--prefix ~ also installed into ~/lib/lv2"
echo "ok - the bundle installs into ~/.lv2 and <prefix>/lib/lv2"
