#!/bin/sh
# Builds the libFuzzer targets (clang, ASan, UBSan) and runs each for the
# given number of seconds (default 60), starting from seed corpora made with
# the test image builder. Findings are written to build-fuzz/findings/.
#   scripts/fuzz.sh [seconds] [target...]
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
"$repo/scripts/install-deps.sh"

build="$repo/build-fuzz"
CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMURKEN_BUILD_FUZZERS=ON -DMURKEN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target murken-fuzzers >/dev/null

targets=${*:-$(cd "$build/tests/fuzz" && ls fuzz_* | grep -v '\.' )}
"$build/tests/fuzz/murken-fuzz-seeds" "$build/seeds"
mkdir -p "$build/findings"
for target in $targets; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    echo "== $target: ${seconds}s"
    # The converter prints its progress on standard output; keep the fuzzer's own report.
    (cd "$build" && "$build/tests/fuzz/$target" "$corpus" "$build/seeds/$target" \
        -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=30 \
        -artifact_prefix="$build/findings/$target-" -print_final_stats=1 >/dev/null 2>"$build/$target.log") || {
        tail -40 "$build/$target.log"
        echo "$target: finding written to $build/findings/" >&2
        exit 1
    }
    grep -E 'stat::number_of_executed_units|Done' "$build/$target.log" | tail -2
done
