#!/bin/sh
# Batch mode beside GNU dc: the same additions from a script on standard input, timed in the
# same run with hyperfine; then the memory of a script five times as long, and the start of a
# batch run that draws nothing. Prints our figures next to dc's; it checks nothing.
#
#   bench/batch_vs_dc.sh [VELLORAN] [ADDITIONS]
#
# VELLORAN defaults to build/ci/velloran, ADDITIONS to 1000000.
set -eu
cd "$(dirname "$0")/.."
velloran=${1:-build/ci/velloran}
additions=${2:-1000000}
for tool in dc hyperfine /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "batch_vs_dc: $tool is missing (tools/deps.sh)" >&2; exit 1; }
done
[ -x "$velloran" ] || { echo "batch_vs_dc: no $velloran; build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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

echo "results of the two, which must agree:"
printf '  velloran: %s\n' "$("$velloran" --batch --value < "$work/add.keys")"
printf '  dc:       %s\n' "$(dc < "$work/add.dc")"

hyperfine --style basic --warmup 1 --runs 5 --export-json "$work/times.json" \
    -n velloran "$velloran --batch < $work/add.keys" \
    -n dc "dc < $work/add.dc" >/dev/null

keys=$((2 * additions + 2))
python3 - "$work/times.json" "$keys" "$additions" <<'EOF'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
keys, additions = int(sys.argv[2]), int(sys.argv[3])
ours, dc = runs["velloran"], runs["dc"]
print(f"{additions} additions from standard input ({keys} keys), mean of 5 runs:")
print(f"  velloran --batch  {ours['mean']:8.3f} s ± {ours['stddev']:.3f}"
      f"   {keys / ours['mean'] / 1e6:6.2f} M keys/s")
print(f"  dc                {dc['mean']:8.3f} s ± {dc['stddev']:.3f}"
      f"   {keys / dc['mean'] / 1e6:6.2f} M keys/s")
print(f"  velloran takes {ours['mean'] / dc['mean']:.2f} of dc's time")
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

hyperfine --style basic --warmup 3 --runs 30 --export-json "$work/start.json" \
    -n start "$velloran --batch 1" >/dev/null
python3 - "$work/start.json" <<'EOF'
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
print(f"velloran --batch 1 (draws nothing): {r['mean'] * 1000:.1f} ms ± {r['stddev'] * 1000:.1f}")
EOF
