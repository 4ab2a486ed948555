#!/bin/sh
# The builds of the test command's first steps, each configured and built
# with every compiler warning an error, then tested:
#   tests/system/builds.sh release    the converter as scripts/convert.sh
#                                     builds it, by g++ and by clang
#                                     (build-release-gcc/, build-release-clang/),
#                                     the latter with the tests and benchmarks,
#                                     which it compiles alone
#   tests/system/builds.sh suite      the test suite as built for use
#                                     (build/), then the installation and the
#                                     Debian package (tests/system/install.sh)
#   tests/system/builds.sh sanitize   the test suite under AddressSanitizer and
#                                     UndefinedBehaviorSanitizer (build-sanitize/)
#   tests/system/builds.sh tsan       the test suite under ThreadSanitizer
#                                     (build-tsan/): a conversion runs its
#                                     stages and encodings on several threads
set -eu
# shellcheck source=../../scripts/lib/common.sh
. "$(dirname "$0")/../../scripts/lib/common.sh"

# build DIRECTORY C_COMPILER CXX_COMPILER CMAKE_OPTION...: configures and
# builds everything in DIRECTORY.
build() {
    directory=$1
    compilers="CC=$2 CXX=$3"
    shift 3
    env $compilers cmake -S "$repo" -B "$directory" -DMURKEN_WERROR=ON "$@" >/dev/null
    cmake --build "$directory" -j "$jobs"
}

case "${1:-}" in
    release)
        build "$repo/build-release-gcc" gcc g++ -DCMAKE_BUILD_TYPE=Release -DMURKEN_BUILD_TESTS=OFF \
            -DMURKEN_BUILD_BENCHMARKS=OFF
        build "$repo/build-release-clang" clang clang++ -DCMAKE_BUILD_TYPE=Release -DMURKEN_BUILD_TESTS=ON \
            -DMURKEN_BUILD_BENCHMARKS=ON
        ;;
    suite)
        build "$repo/build" gcc g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
        ctest --test-dir "$repo/build" -j "$jobs" --output-on-failure
        "$repo/tests/system/install.sh" "$repo/build"
        ;;
    sanitize)
        build "$repo/build-sanitize" gcc g++ -DCMAKE_BUILD_TYPE=Debug -DMURKEN_SANITIZE=ON -DMURKEN_BUILD_BENCHMARKS=OFF
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            ctest --test-dir "$repo/build-sanitize" -j "$jobs" --output-on-failure
        ;;
    tsan)
        # The test executables use one thread per hardware thread, and the
        # jobs test 1, 2 and 8.
        build "$repo/build-tsan" gcc g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMURKEN_SANITIZE_THREAD=ON \
            -DMURKEN_BUILD_BENCHMARKS=OFF
        TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$repo/build-tsan" -j "$jobs" --output-on-failure
        ;;
    *)
        echo "usage: $0 release|suite|sanitize|tsan" >&2
        exit 2
        ;;
esac
