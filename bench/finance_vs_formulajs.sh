#!/bin/sh
# The financial figures beside formulajs (npm, in node) and a plain C loop, in one run: the
# closed forms n, PV, PMT and FV per call, and AMORT of a million payments beside formulajs's
# CUMIPMT over as many payments and the C loop that rounds each payment five times
# (bench/floor/amort_floor.c). Our figures are CPU times from velloran_bench; it checks nothing.
#
#   bench/finance_vs_formulajs.sh [BUILD]
#
# BUILD is a build directory with velloran_bench (Release for figures worth quoting), by
# default build/release. formulajs is installed into bench/js by npm ci when it is missing.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/release}
for tool in node npm cc python3; do
    command -v "$tool" >/dev/null || { echo "finance_vs_formulajs: $tool is missing" >&2; exit 1; }
done
[ -x "$build/velloran_bench" ] || { echo "finance_vs_formulajs: no $build/velloran_bench; build first" >&2; exit 1; }
[ -d bench/js/node_modules/@formulajs/formulajs ] || (cd bench/js && npm ci --no-audit --no-fund >/dev/null)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -ffp-contract=off bench/floor/amort_floor.c -o "$work/amort_floor" -lm

"$build/velloran_bench" --benchmark_filter='ClosedForm|AmortizeMillion' \
    --benchmark_format=json --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    > "$work/ours.json" 2>/dev/null
node bench/js/finance.mjs > "$work/formulajs.json"
"$work/amort_floor" 1000000 > "$work/floor.txt"

python3 - "$work/ours.json" "$work/formulajs.json" "$work/floor.txt" <<'PY'
import json, sys
ours = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        scale = {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]
        ours[b["run_name"]] = b["cpu_time"] * scale  # nanoseconds
peer = json.load(open(sys.argv[2]))
floor_ms = float(open(sys.argv[3]).read().split()[0])
names = [("n", "BM_ClosedForm/nPvPmtFv:0", "NPER"), ("PV", "BM_ClosedForm/nPvPmtFv:1", "PV"),
         ("PMT", "BM_ClosedForm/nPvPmtFv:2", "PMT"), ("FV", "BM_ClosedForm/nPvPmtFv:3", "FV"),
         ("FVsaving", "BM_ClosedForm/nPvPmtFv:4", "FV")]
print("closed forms, ns a call (ours: the key with its display; formulajs: the function in node);")
print("FV is the balance left after the rounded payments (terms that cancel: the exact path),")
print("FVsaving a savings plan's:")
for key, run, function in names:
    mine = ours[run]
    print(f"  {key:8} velloran {mine:7.1f}   formulajs {function:5} {peer[key]:7.1f}   ratio {mine / peer[key]:.2f}")
amort = ours["BM_AmortizeMillionPayments"] / 1e6
print("a million payments, ms:")
print(f"  velloran AMORT        {amort:8.1f}")
print(f"  C loop, 5 roundings   {floor_ms:8.1f}   ratio {amort / floor_ms:.2f}")
print(f"  formulajs CUMIPMT     {peer['cumipmtMs']:8.1f}   ratio {amort / peer['cumipmtMs']:.2f}")
PY
