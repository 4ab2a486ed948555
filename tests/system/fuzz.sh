#!/bin/sh
# Builds the libFuzzer targets (clang, ASan, UBSan) and runs each for the
# given number of seconds (default 60), starting from seed corpora made with
# the test image builder, as many at a time as there are cores. A finding is
# written to build-fuzz/findings/ and makes the script fail.
#   tests/system/fuzz.sh [seconds] [target...]
set -eu
# shellcheck source=../../scripts/lib/common.sh
. "$(dirname "$0")/../../scripts/lib/common.sh"
seconds=${1:-60}
[ $# -gt 0 ] && shift
"$repo/scripts/install-deps.sh"

build="$repo/build-fuzz"
CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMURKEN_BUILD_FUZZERS=ON -DMURKEN_BUILD_BENCHMARKS=OFF -DMURKEN_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs" --target murken-fuzzers >/dev/null

# The fuzz targets are the executables fuzz_*, with no extension.
built_targets() {
    for path in "$build"/tests/fuzz/fuzz_*; do
        name=${path##*/}
        case $name in *.*) ;; *) echo "$name" ;; esac
    done
}
targets=${*:-$(built_targets)}
rm -rf "$build/seeds"
"$build/tests/fuzz/murken-fuzz-seeds" "$build/seeds"
mkdir -p "$build/findings" "$build/logs"

# Runs one target; its report goes to logs/<target>.log (the converter's own
# progress lines on standard output are dropped).
run_target() {
    corpus="$build/corpus/$1"
    mkdir -p "$corpus"
    "$build/tests/fuzz/$1" "$corpus" "$build/seeds/$1" -max_total_time="$seconds" -rss_limit_mb=4096 \
        -timeout=30 -artifact_prefix="$build/findings/$1-" -print_final_stats=1 \
        >/dev/null 2>"$build/logs/$1.log"
}

# Deal the targets out to one queue per core; each queue runs its targets in turn.
queues=$jobs
# shellcheck disable=SC2086 # the targets, one space between each
echo "fuzzing for ${seconds}s each, $queues at a time:" $targets
pids=""
q=0
while [ "$q" -lt "$queues" ]; do
    (
        i=0
        for target in $targets; do
            if [ $((i % queues)) -eq "$q" ]; then
                run_target "$target" || { echo "$target: FINDING, see $build/findings/" >&2; exit 1; }
            fi
            i=$((i + 1))
        done
    ) &
    pids="$pids $!"
    q=$((q + 1))
done
status=0
for pid in $pids; do
    wait "$pid" || status=1
done

for target in $targets; do
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/logs/$target.log" | grep -o '[0-9]*$' || true)
    echo "$target: ${runs:-?} runs"
done
if [ "$status" -ne 0 ]; then
    for log in "$build"/logs/*.log; do
        grep -q -E 'ERROR: (AddressSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error' "$log" &&
            { echo "== $log"; tail -40 "$log"; }
    done
    exit 1
fi
