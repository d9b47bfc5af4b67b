#!/usr/bin/env bash
# The committed bitmaps and label glyphs are exactly what resources/draw_bitmaps.py draws from
# the editor's layout table: a change of the table without drawing them again fails here.
# Usage: check_bitmaps_drawn.sh SOURCE_DIR WORKDIR
set -uo pipefail
source_dir=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
/usr/bin/python3 "$source_dir/resources/draw_bitmaps.py" --out "$work" || exit 1
fail=0
for file in background{,_150,_200}.bmp knob{,_150,_200}.bmp switch{,_150,_200}.bmp label_font.cpp; do
    cmp -s "$work/$file" "$source_dir/resources/$file" ||
        { echo "resources/$file differs from what draw_bitmaps.py draws"; fail=1; }
done
exit $fail
