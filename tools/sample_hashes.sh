#!/usr/bin/env bash
# Prints a hash of the samples every factory program renders through a plug-in binary: the
# levelling phrase (short and long notes, legato, held notes, velocity, a modulation-wheel sweep)
# at several rates and block lengths, as headerless 32-bit float (a WAV file's header holds the
# time it was written). Two builds render the same samples when their outputs are identical:
#
#   bash tools/sample_hashes.sh BUILD_DIR > before.txt      (then after the change)
#   diff before.txt after.txt
#
# BUILD_DIR is a native build tree (default build); PLUGIN overrides the binary it plays.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
plugin=${PLUGIN:-$build/vst/entry/TavornMicro.so}
render=$build/tools/render/tavorn-render
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/render/tavorn-score" "$root/examples/level_phrase.txt" "$work/phrase.mid" > /dev/null
programs=$(grep -c '^Name = ' "$root/examples/factory_bank.txt")
for setting in "44100 512" "48000 97" "96000 1024" "22050 1"; do
  read -r rate block <<< "$setting"
  for ((p = 0; p < programs; ++p)); do
    "$render" -q "$work/phrase.mid" --plugin "$plugin" --preset "$root/examples/factory.fxb" \
      --program "$p" --rate "$rate" --block "$block" --bits 32f --tail 1 -o "$work/out.raw"
    echo "$rate $block $p $(md5sum < "$work/out.raw" | cut -c1-32)"
  done
done
