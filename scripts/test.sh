#!/bin/sh
# Builds the converter and runs every test twice: once as built for use, once
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/install-deps.sh"

jobs=$(nproc 2>/dev/null || echo 2)

cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$repo/build" -j "$jobs"
ctest --test-dir "$repo/build" -j "$jobs" --output-on-failure

cmake -S "$repo" -B "$repo/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DMURKEN_SANITIZE=ON \
    -DMURKEN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$repo/build-sanitize" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$repo/build-sanitize" -j "$jobs" --output-on-failure
