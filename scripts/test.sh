#!/bin/sh
# Builds the converter and runs every test, step by step; each step's time
# is printed as it ends, and all of them at the end:
#   scripts/test.sh [STEP...]        every step by default, in this order
# layers         the include layers of src/ (scripts/check-layers.py)
# release        the converter as scripts/convert.sh builds it, by g++ and by
#                clang (build-release-gcc/, build-release-clang/), the latter
#                with the tests and benchmarks too, which it compiles alone
# suite          the test suite as built for use (build/), then the
#                installation and Debian package checks
# sanitize       the test suite under AddressSanitizer and
#                UndefinedBehaviorSanitizer (build-sanitize/)
# tsan           the test suite under ThreadSanitizer (build-tsan/): a
#                conversion runs its stages and encodings on several threads
# windows        the Windows build under Wine (scripts/test-windows.sh)
# web            the page in headless Chromium (scripts/test-web.sh)
# cross          static builds for five architectures under qemu
#                (scripts/test-cross.sh)
# other-release  the test suite on the Debian release this machine does not
#                run, in a fresh root of it (scripts/test-other-release.sh)
# reproducible   the release built twice, the same bytes both times
#                (scripts/test-reproducible.sh)
# fuzz           a short run of every fuzz target (scripts/fuzz.sh)
# The steps after suite compare with its build/ and build what they need of
# it when run alone. Every build treats compiler warnings as errors.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
steps=${*:-layers release suite sanitize tsan windows web cross other-release reproducible fuzz}
jobs=$(nproc 2>/dev/null || echo 2)

# build DIRECTORY C_COMPILER CXX_COMPILER CMAKE_OPTION...: configures and
# builds everything in DIRECTORY.
build() {
    directory=$1
    compilers="CC=$2 CXX=$3"
    shift 3
    env $compilers cmake -S "$repo" -B "$directory" -DMURKEN_WERROR=ON "$@" >/dev/null
    cmake --build "$directory" -j "$jobs"
}

# A line of the table of times: a name, and seconds as minutes and seconds.
time_line() {
    printf '%-14s %3d min %2d s' "$1" $(($2 / 60)) $(($2 % 60))
}

run_step() {
    case "$1" in
        layers) "$repo/scripts/check-layers.py" ;;
        release)
            build "$repo/build-release-gcc" gcc g++ -DCMAKE_BUILD_TYPE=Release -DMURKEN_BUILD_TESTS=OFF \
                -DMURKEN_BUILD_BENCHMARKS=OFF
            build "$repo/build-release-clang" clang clang++ -DCMAKE_BUILD_TYPE=Release -DMURKEN_BUILD_TESTS=ON \
                -DMURKEN_BUILD_BENCHMARKS=ON
            ;;
        suite)
            build "$repo/build" gcc g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
            ctest --test-dir "$repo/build" -j "$jobs" --output-on-failure
            "$repo/scripts/check-install.sh" "$repo/build"
            ;;
        sanitize)
            build "$repo/build-sanitize" gcc g++ -DCMAKE_BUILD_TYPE=Debug -DMURKEN_SANITIZE=ON \
                -DMURKEN_BUILD_BENCHMARKS=OFF
            ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
                ctest --test-dir "$repo/build-sanitize" -j "$jobs" --output-on-failure
            ;;
        tsan)
            # The test executables use one thread per hardware thread, and
            # the jobs test 1, 2 and 8.
            build "$repo/build-tsan" gcc g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMURKEN_SANITIZE_THREAD=ON \
                -DMURKEN_BUILD_BENCHMARKS=OFF
            TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$repo/build-tsan" -j "$jobs" --output-on-failure
            ;;
        windows) "$repo/scripts/test-windows.sh" "$repo/build" ;;
        web) "$repo/scripts/test-web.sh" "$repo/build" ;;
        cross) "$repo/scripts/test-cross.sh" "$repo/build" ;;
        other-release)
            wait "$preparing" || { cat "$repo/build-other-release/prepare.log" >&2; exit 1; }
            "$repo/scripts/test-other-release.sh" run
            ;;
        reproducible) "$repo/scripts/test-reproducible.sh" ;;
        fuzz) "$repo/scripts/fuzz.sh" "${MURKEN_FUZZ_SECONDS:-45}" ;;
        *)
            echo "test.sh: no step named '$1'" >&2
            exit 2
            ;;
    esac
}

# Every package the steps need, in one apt-get run.
started=$(date +%s)
sets=tests
for step in $steps; do
    case "$step" in
        windows | web | cross | other-release) sets="$sets $step" ;;
        reproducible) sets="$sets web windows cross other-release" ;;
    esac
done
# shellcheck disable=SC2086
"$repo/scripts/install-deps.sh" $sets
times=$(time_line packages $(($(date +%s) - started)))
# The other release's root is made, and its packages installed, while the
# first steps keep the processors busy.
case " $steps " in
    *" other-release "*)
        mkdir -p "$repo/build-other-release"
        "$repo/scripts/test-other-release.sh" prepare >"$repo/build-other-release/prepare.log" 2>&1 &
        preparing=$!
        ;;
esac
for step in $steps; do
    echo "==== $step"
    begun=$(date +%s)
    run_step "$step"
    took=$(($(date +%s) - begun))
    echo "==== $step: passed in $((took / 60)) min $((took % 60)) s"
    times="$times
$(time_line "$step" "$took")"
done
printf '==== every step passed:\n%s\n%s\n' "$times" "$(time_line total $(($(date +%s) - started)))"
