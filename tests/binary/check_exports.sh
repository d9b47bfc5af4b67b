#!/usr/bin/env bash
# Checks a plug-in binary as a linker sees it: exactly VSTPluginMain and main exported, at one
# address, and only system libraries needed (C library and X11 on Linux, Windows system DLLs).
# Usage: check_exports.sh FILE
set -euo pipefail
file=$1
fail=0
report() { if [ "$1" = ok ]; then echo "ok - $2"; else echo "FAIL - $2${3:+: $3}"; fail=1; fi; }

case "$file" in
*.dll)
    dump=$(objdump -p "$file")
    names=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        awk '/^[[:space:]]+\[ *[0-9]+\]/{print $NF}' | sort | tr '\n' ' ')
    [ "$names" = "VSTPluginMain main " ] && report ok "exports" || report fail "exports" "$names"
    addresses=$(echo "$dump" | awk '/Export RVA/{print $3}' | sort -u | wc -l)
    [ "$addresses" = 1 ] && report ok "one export address" || report fail "one export address"
    # Windows' own DLLs only: no libstdc++, libgcc or winpthread DLL to ship beside the plug-in.
    bad=$(echo "$dump" | awk '/DLL Name:/{print $3}' |
        grep -viE '^(kernel32|user32|gdi32|msvcrt|ole32|oleaut32|advapi32|shell32|comdlg32|comctl32|msimg32|winmm|imm32|uxtheme|ntdll)\.dll$' ||
        true)
    [ -z "$bad" ] && report ok "imports system DLLs only" || report fail "imports" "$bad"
    ;;
*)
    exports=$(nm -D --defined-only "$file" | awk '{print $3}' | sort | tr '\n' ' ')
    [ "$exports" = "VSTPluginMain main " ] && report ok "exports" || report fail "exports" "$exports"
    addresses=$(nm -D --defined-only "$file" | awk '{print $1}' | sort -u | wc -l)
    [ "$addresses" = 1 ] && report ok "one export address" || report fail "one export address"
    bad=$(objdump -p "$file" | awk '/NEEDED/{print $2}' |
        grep -vE '^(libc|libm|libdl|libpthread|librt|ld-linux-x86-64|libX11|libXext|libxcb|libXau|libXdmcp)\.so' ||
        true)
    [ -z "$bad" ] && report ok "needs the C library and X11 only" || report fail "needs" "$bad"
    ;;
esac
exit $fail
