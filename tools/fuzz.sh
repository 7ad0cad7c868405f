#!/bin/sh
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each for SECONDS (default 10) from its seed corpus (fuzz/corpus/TARGET) and what
# earlier runs added to it (build/fuzz/corpus/TARGET), one line per target with its number of
# runs. Fails on any crash, leak, timeout or sanitizer report; the input that caused
# it is left in build/fuzz/findings/TARGET/ to be kept as a regression case.
set -e
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-10}
# A fixed seed makes a run repeatable (the keys target's threads aside); VELLORAN_FUZZ_SEED=0
# lets libFuzzer choose one.
SEED=${VELLORAN_FUZZ_SEED:-1}
DIR=build/fuzz
mkdir -p build
CC=clang CXX=clang++ cmake -S . -B "$DIR" -G Ninja -DVELLORAN_FUZZ=ON -DVELLORAN_WERROR=ON \
    -DVELLORAN_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >"$DIR.log" 2>&1 || { cat "$DIR.log"; exit 1; }
# The targets the configuration made (a target whose code the tree lacks is left out there).
TARGETS=$(ninja -C "$DIR" -t targets all | sed -n 's/^\(fuzz_[a-z_]*\): .*/\1/p' | sort -u)
cmake --build "$DIR" -j "$(nproc)" --target $TARGETS >>"$DIR.log" 2>&1 || { tail -50 "$DIR.log"; exit 1; }

failed=0
for target in $TARGETS; do
    name=${target#fuzz_}
    work="$DIR/corpus/$name"
    findings="$DIR/findings/$name"
    rm -rf "$findings"
    mkdir -p "$work" "$findings"
    log="$DIR/$name.log"
    # A fresh working corpus grows from the seeds in the repository; only the seeds are kept.
    if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
        LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$DIR/$target" -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=4096 \
            -print_final_stats=1 -seed="$SEED" -artifact_prefix="$findings/" "$work" "fuzz/corpus/$name" \
            >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
        echo "$name: ${runs:-?} runs, clean"
    else
        echo "$name: FAILED after $(grep -c '^#' "$log" || true) reports; see $log and $findings"
        grep -E "ERROR|invariant broken|runtime error|SUMMARY" "$log" | head -5
        failed=1
    fi
done
exit $failed
