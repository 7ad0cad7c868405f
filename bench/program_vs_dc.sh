#!/bin/sh
# A program run beside GNU dc: the countdown 1 - x=0 GTO 000 GTO 001 started with COUNT in X
# (four program lines a turn: 1, -, the test, GTO 001), and the same countdown as a dc macro,
# timed in the same run with hyperfine, and beside the floor: a plain C loop that steps through
# the same four lines (bench/floor/program_floor.c, its CPU time). Prints our figures next to the
# peers'; it checks nothing.
#
#   bench/program_vs_dc.sh [VELLORAN] [COUNT]
#
# VELLORAN defaults to build/ci/velloran, COUNT to 1000000.
set -eu
cd "$(dirname "$0")/.."
velloran=${1:-build/ci/velloran}
count=${2:-1000000}
for tool in dc hyperfine python3 cc; do
    command -v "$tool" >/dev/null || { echo "program_vs_dc: $tool is missing (tools/deps.sh)" >&2; exit 1; }
done
[ -x "$velloran" ] || { echo "program_vs_dc: no $velloran; build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -ffp-contract=off bench/floor/program_floor.c -o "$work/floor" -lm

# The program keyed in program mode, then COUNT R/S; a run this long needs a higher --max-run.
echo "f R/S 1 - g BSP g RDN 000 g RDN 001 f R/S $count R/S" > "$work/countdown.keys"
echo "$count [1-d0<a]dsax p" > "$work/countdown.dc"

echo "results of the two, which must agree:"
printf '  velloran: %s\n' "$("$velloran" --batch --max-run 3600 --value < "$work/countdown.keys")"
printf '  dc:       %s\n' "$(dc < "$work/countdown.dc")"

hyperfine --style basic --warmup 1 --runs 10 --export-json "$work/times.json" \
    -n velloran "$velloran --batch --max-run 3600 < $work/countdown.keys" \
    -n dc "dc < $work/countdown.dc" >/dev/null
"$work/floor" "$count" > "$work/floor.txt"

python3 - "$work/times.json" "$count" "$work/floor.txt" <<'PY'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
count = int(sys.argv[2])
floor_ms = float(open(sys.argv[3]).read().split()[0])
lines = 4 * count
ours, dc = runs["velloran"], runs["dc"]
print(f"countdown from {count} ({lines} program lines), mean of 10 runs (best):")
print(f"  velloran program  {ours['mean']:8.3f} s ± {ours['stddev']:.3f} ({ours['min']:.3f})"
      f"   {lines / ours['mean'] / 1e6:6.2f} M lines/s ({lines / ours['min'] / 1e6:.2f})")
print(f"  dc macro          {dc['mean']:8.3f} s ± {dc['stddev']:.3f} ({dc['min']:.3f})")
print(f"  C loop (floor)    {floor_ms / 1000:8.3f} s (CPU, best of 5)")
print(f"  velloran takes {ours['mean'] / dc['mean']:.2f} of dc's time;"
      f" {ours['mean'] / lines * 1e9:.1f} ns a line against the floor's"
      f" {floor_ms * 1e6 / lines:.1f} ({ours['mean'] * 1000 / floor_ms:.1f} times)")
PY
