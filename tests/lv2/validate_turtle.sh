#!/usr/bin/env bash
# Validates the bundle's Turtle files with sord_validate against the LV2 schema files Debian's
# lv2-dev installs (the bundles of its LV2 folder that define vocabularies, not plug-ins).
# Usage: validate_turtle.sh BUNDLE_DIR
set -euo pipefail
bundle=$1
lv2dir=$(pkg-config --variable=lv2dir lv2 2>/dev/null || true)
lv2dir=${lv2dir:-/usr/lib/lv2}
schemas=()
for manifest in "$lv2dir"/*.lv2/manifest.ttl; do
    # A vocabulary's bundle declares no binary; plug-in bundles do.
    if ! grep -q 'lv2:binary\|lv2:Plugin\|ui:binary' "$manifest"; then
        schemas+=("$(dirname "$manifest")"/*.ttl)
    fi
done
[ ${#schemas[@]} -gt 20 ] || { echo "FAIL - lv2-dev's schema files not found in $lv2dir"; exit 1; }
report=$(sord_validate "${schemas[@]}" "$bundle"/*.ttl 2>&1)
echo "$report" | tail -n 1
if ! echo "$report" | grep -q '^Found 0 errors'; then
    echo "$report" | grep -A3 '^error\|^warning' | head -n 40
    echo "FAIL - sord_validate reports errors"
    exit 1
fi
