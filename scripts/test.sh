#!/bin/sh
# Checks the include layers of src/, builds the converter and runs every
# test: the converter as scripts/convert.sh builds it, by g++ and by clang;
# the test suite as built for use, the installation and Debian package
# checks, the test suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer and under ThreadSanitizer, and a short run of
# every fuzz target. Every build treats compiler warnings as errors.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/install-deps.sh"

jobs=$(nproc 2>/dev/null || echo 2)

"$repo/scripts/check-layers.py"

# build-release-gcc, build-release-clang: the product alone, optimised.
release_build() {
    CC=$1 CXX=$2 cmake -S "$repo" -B "$repo/build-release-$1" -DCMAKE_BUILD_TYPE=Release \
        -DMURKEN_BUILD_TESTS=OFF -DMURKEN_BUILD_BENCHMARKS=OFF -DMURKEN_WERROR=ON >/dev/null
    cmake --build "$repo/build-release-$1" -j "$jobs" --target murken-convert
}
release_build gcc g++
release_build clang clang++

cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMURKEN_WERROR=ON >/dev/null
cmake --build "$repo/build" -j "$jobs"
ctest --test-dir "$repo/build" -j "$jobs" --output-on-failure
"$repo/scripts/check-install.sh" "$repo/build"

cmake -S "$repo" -B "$repo/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DMURKEN_SANITIZE=ON \
    -DMURKEN_BUILD_BENCHMARKS=OFF -DMURKEN_WERROR=ON >/dev/null
cmake --build "$repo/build-sanitize" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$repo/build-sanitize" -j "$jobs" --output-on-failure

# A conversion runs its stages and encodings on several threads (the test
# executables use one per hardware thread, and the jobs test 1, 2 and 8).
cmake -S "$repo" -B "$repo/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMURKEN_SANITIZE_THREAD=ON \
    -DMURKEN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$repo/build-tsan" -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$repo/build-tsan" -j "$jobs" --output-on-failure

"$repo/scripts/test-windows.sh" "$repo/build"
"$repo/scripts/test-web.sh" "$repo/build"
"$repo/scripts/fuzz.sh" "${MURKEN_FUZZ_SECONDS:-45}"
