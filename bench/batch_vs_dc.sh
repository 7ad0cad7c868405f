#!/bin/sh
# Batch mode beside GNU dc and the floor: the same additions from a script on standard input,
# timed in the same run with hyperfine, dc's and a plain C loop that does only the work the
# keys ask for (bench/floor/batch_floor.c); then the memory of a script five times as long, and
# the start of a batch run that draws nothing beside dc's start. Prints our figures next to the
# peers'; it checks nothing.
#
#   bench/batch_vs_dc.sh [VELLORAN] [ADDITIONS]
#
# VELLORAN defaults to build/ci/velloran, ADDITIONS to 1000000.
set -eu
cd "$(dirname "$0")/.."
velloran=${1:-build/ci/velloran}
additions=${2:-1000000}
for tool in dc hyperfine /usr/bin/time python3 cc; do
    command -v "$tool" >/dev/null || { echo "batch_vs_dc: $tool is missing (tools/deps.sh)" >&2; exit 1; }
done
[ -x "$velloran" ] || { echo "batch_vs_dc: no $velloran; build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -ffp-contract=off bench/floor/batch_floor.c -o "$work/floor" -lm

# 0 ENTER, then 1 + again and again: two keys per addition. dc pushes 0, then adds 1 each time.
python3 - "$work" "$additions" <<'EOF'
import sys
work, n = sys.argv[1], int(sys.argv[2])
with open(f"{work}/add.keys", "w") as f:
    f.write("0 ENTER\n" + "1 +\n" * n)
with open(f"{work}/add.dc", "w") as f:
    f.write("0\n" + "1+\n" * n + "p\n")
with open(f"{work}/long.keys", "w") as f:  # five times as many keys
    f.write("0 ENTER\n" + "1 +\n" * (5 * n))
EOF

echo "results, which must agree:"
printf '  velloran: %s\n' "$("$velloran" --batch --value < "$work/add.keys")"
printf '  dc:       %s\n' "$(dc < "$work/add.dc")"
printf '  C loop:   %s\n' "$("$work/floor" < "$work/add.keys")"

hyperfine --style basic --warmup 1 --runs 5 --export-json "$work/times.json" \
    -n velloran "$velloran --batch < $work/add.keys" \
    -n dc "dc < $work/add.dc" \
    -n floor "$work/floor < $work/add.keys" >/dev/null

keys=$((2 * additions + 2))
python3 - "$work/times.json" "$keys" "$additions" <<'EOF'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
keys, additions = int(sys.argv[2]), int(sys.argv[3])
ours, dc, floor = runs["velloran"], runs["dc"], runs["floor"]
print(f"{additions} additions from standard input ({keys} keys), mean of 5 runs:")
for name, r in (("velloran --batch", ours), ("dc", dc), ("C loop (floor)", floor)):
    print(f"  {name:16}  {r['mean']:8.3f} s ± {r['stddev']:.3f}"
          f"   {r['mean'] / keys * 1e9:6.1f} ns a key")
print(f"  velloran takes {ours['mean'] / dc['mean']:.2f} of dc's time,"
      f" {ours['mean'] / floor['mean']:.2f} of the floor's")
EOF

measure() {  # peak resident memory in MiB of a command reading its standard input
    /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null
    echo $(( $(cat "$work/rss") / 1024 ))
}
small=$(measure "$velloran" --batch < "$work/add.keys")
large=$(measure "$velloran" --batch < "$work/long.keys")
piped=$(cat "$work/long.keys" | measure "$velloran" --batch)
dcsmall=$(measure dc "$work/add.dc")
echo "peak memory:"
echo "  velloran --batch, $((2 * additions + 2)) keys:         $small MiB"
echo "  velloran --batch, $((10 * additions + 2)) keys:        $large MiB (from a pipe: $piped MiB)"
echo "  dc, $additions additions:                 $dcsmall MiB"

# The start: a batch run of one key that draws nothing, beside dc printing one number. -N runs
# them without a shell, whose own start would be most of the figure.
hyperfine --style basic -N --warmup 10 --runs 200 --export-json "$work/start.json" \
    -n start "$velloran --batch 1" -n dc "dc -e '1 p'" >/dev/null
python3 - "$work/start.json" <<'EOF'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ours, dc = runs["start"], runs["dc"]
print("start-up, mean (best) of 200 runs:")
print(f"  velloran --batch 1  {ours['mean'] * 1000:5.2f} ms ({ours['min'] * 1000:.2f})")
print(f"  dc -e '1 p'         {dc['mean'] * 1000:5.2f} ms ({dc['min'] * 1000:.2f})")
print(f"  velloran takes {ours['mean'] / dc['mean']:.2f} of dc's time"
      f" ({ours['min'] / dc['min']:.2f} best to best)")
EOF
