#!/usr/bin/env bash
# Whole-binary benchmark: the test host loads the built plug-in and Nekobi (Debian's
# dpf-plugins-vst) through the VST 2.4 interface and times rendering (every scenario against
# Nekobi holding one note, in the same process), start-up (entry point to the end of the first
# block, first and second instance, in fresh processes) and heap per instance. When the cross
# builds exist, both DLLs render the same scenarios under wine in the same run, alternating with
# the .so, and their ratio to it is printed.
#
#   bash bench/whole_binary.sh [PASSES]      after the native build (and the cross builds)
#
# Runs pinned to one core (BENCH_CPU, default 2); medians over PASSES passes (default 3) of 41
# rounds each. Prints markdown tables. Figures only: nothing passes or fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
passes=${1:-3}
cpu=${BENCH_CPU:-2}
peer=${BENCH_PEER:-/usr/lib/vst/Nekobi-vst.so}
host=build/tools/test_host/tavorn-test-host
plugin=build/vst/entry/TavornMicro.so
bank=examples/factory.fxb
programs=$(grep -c '^Name = ' examples/factory_bank.txt)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

pinned() { taskset -c "$cpu" "$@"; }
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); pinned to cpu $cpu; $passes passes"

dlls=()
for arch in win32 win64; do
  [[ -f build-$arch/vst/entry/TavornMicro.dll ]] && dlls+=("$arch")
done
for pass in $(seq "$passes"); do
  pinned "$host" bench "$plugin" --peer "$peer" --bank "$bank" --programs "$programs" \
    > "$out/so.$pass"
  # The DLLs' ratios are to the .so timed as they are, without rounds of the peer between.
  [[ ${#dlls[@]} -gt 0 ]] && pinned "$host" bench "$plugin" --bank "$bank" --programs "$programs" \
    > "$out/alone.$pass"
  for arch in "${dlls[@]}"; do
    WINEDEBUG=-all pinned wine "build-$arch/tools/test_host/tavorn-test-host.exe" bench \
      "build-$arch/vst/entry/TavornMicro.dll" --bank "$bank" --programs "$programs" \
      > "$out/$arch.$pass" 2>/dev/null
  done
done

for rate in 44100 48000 96000; do
  for pass in $(seq 9); do
    pinned "$host" startup "$plugin" "$rate" >> "$out/startup.so.$rate"
    pinned "$host" startup "$peer" "$rate" >> "$out/startup.peer.$rate"
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$out" "$passes" "${dlls[@]}" <<'EOF'
import re, statistics, sys
out, passes, dlls = sys.argv[1], int(sys.argv[2]), sys.argv[3:]

def table(name):
    rows = {}
    for p in range(1, passes + 1):
        for line in open(f"{out}/{name}.{p}"):
            if line.startswith("#"):
                continue
            f = line.rstrip("\n").split("\t")
            rows.setdefault(f[0], {"ns": [], "ratio": [], "program": f[3]})
            rows[f[0]]["ns"].append(float(f[1]))
            if f[2]:
                rows[f[0]]["ratio"].append(float(f[2]))
    return rows

so = table("so")
alone = table("alone") if dlls else {}
wine = {arch: table(arch) for arch in dlls}
head = "| scenario | ns/frame | ratio to Nekobi |" + "".join(f" {a} / .so |" for a in dlls)
print("\n" + head + "\n|" + "---|" * (3 + len(dlls)))
factory = []
for name, row in so.items():
    ns, ratio = statistics.median(row["ns"]), statistics.median(row["ratio"])
    label = name + (f" ({row['program']})" if name.startswith("program") else "")
    cells = "".join(
        f" {statistics.median(wine[a][name]['ns']) / statistics.median(alone[name]['ns']):.2f} |"
        for a in dlls)
    print(f"| {label} | {ns:.1f} | {ratio:.2f} |{cells}")
    if name.startswith("program"):
        factory.append(ratio)
if factory:
    print(f"\nfactory programs: ratio to Nekobi median {statistics.median(factory):.2f}, "
          f"range {min(factory):.2f} to {max(factory):.2f}, "
          f"{sum(r <= 1.5 for r in factory)} of {len(factory)} at most 1.5")

print("\n| start-up | first instance | second instance | heap per instance |\n|---|---|---|---|")
for who in ("so", "peer"):
    for rate in (44100, 48000, 96000):
        lines = open(f"{out}/startup.{who}.{rate}").read().splitlines()
        nums = [list(map(float, re.findall(r"([\d.]+) (?:ms|KiB)", l))) for l in lines]
        first, second, heap = (statistics.median(n[i] for n in nums) for i in range(3))
        label = ("TavornMicro" if who == "so" else "Nekobi") + f" {rate} Hz"
        print(f"| {label} | {first:.3f} ms | {second:.4f} ms | {heap:.1f} KiB |")
EOF
