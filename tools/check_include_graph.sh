#!/usr/bin/env bash
# Checks that the include graph keeps its direction: each folder includes only itself and the
# layers below it. units <- engine <- plugin <- the format adapters (vst, lv2);
# resources <- gui <- editor <- the adapters. So nothing in
# engine/ or plugin/ includes vst/, plugin/ includes no gui/, and the editor knows no format.
# Prints every include that points the wrong way and exits 1 if there is one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# The folders a file in a layer may include from, its own first.
allowed_for() {
  case "$1" in
    units) echo "units" ;;
    engine) echo "engine units" ;;
    plugin) echo "plugin engine units" ;;
    resources) echo "resources" ;;
    gui) echo "gui resources" ;;
    editor) echo "editor gui resources" ;;
    vst) echo "vst plugin engine units editor gui resources" ;;
    lv2) echo "lv2 plugin engine units editor gui resources" ;;
  esac
}

faults=0
for folder in units engine plugin resources gui editor vst lv2; do
  [ -d "$folder" ] || continue
  while IFS= read -r file; do
    layer=${file%%/*}
    allowed=" $(allowed_for "$layer") "
    while IFS= read -r included; do
      target=${included%%/*}
      [ "$included" = "$target" ] && continue # a header beside the file, without a folder
      if [ "${allowed/ $target /}" = "$allowed" ]; then
        echo "$file includes $included: $layer may include only$allowed"
        faults=$((faults + 1))
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done < <(find "$folder" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
done

if [ "$faults" -gt 0 ]; then
  echo "include graph: $faults include(s) against the direction"
  exit 1
fi
echo "include graph: every include points down"
