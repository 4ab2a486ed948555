#!/bin/sh
# Builds the converter for 64-bit Windows on Linux, with Debian's mingw-w64
# cross compiler, into build-windows/: murken-convert.exe, the test-only
# murken-convert-fixture.exe, the tests (run under Wine by
# tests/system/windows.sh; not with --product) and the zip for Windows users,
# build-windows/dist/murken-convert-<version>-win64.zip:
#   scripts/build-windows.sh [--product]
# Everything comes from Debian packages: zlib from libz-mingw-w64-dev,
# libpng from Debian's source package and GoogleTest from the googletest
# package's sources, both built here with the same toolchain and installed
# into build-deps/windows (once; delete it to rebuild them; MURKEN_DEPS_DIR
# names another place than build-deps). Compiler warnings are errors, as in
# every build.
set -eu
# shellcheck source=lib/common.sh
. "$(dirname "$0")/lib/common.sh"
build=$repo/build-windows
deps=${MURKEN_DEPS_DIR:-$repo/build-deps}
prefix=$deps/windows
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
tests=ON
[ "${1:-}" = --product ] && tests=OFF

"$repo/scripts/install-deps.sh" windows
. "$repo/scripts/lib/libraries.sh"
# The linker and strip stamp the executable, and the zip its files, with the
# sources' time, so that the same sources make the same zip.
SOURCE_DATE_EPOCH=$("$repo/scripts/lib/source-date.sh")
export SOURCE_DATE_EPOCH

# Configures, builds and installs a library's sources into the prefix.
install_library() {
    source=$1
    name=$2
    shift 2
    cmake -S "$source" -B "$prefix/build/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DMURKEN_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
    cmake --build "$prefix/build/$name" -j "$jobs" >/dev/null
    cmake --install "$prefix/build/$name" >/dev/null
}

if [ ! -f "$prefix/lib/libpng16.a" ]; then
    echo "== libpng from Debian's source package, for Windows"
    "$repo/scripts/lib/debian-source.sh" "$deps/sources" libpng1.6
    install_library "$deps/sources/libpng1.6" libpng \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
fi
if [ "$tests" = ON ]; then
    build_googletest "$toolchain" "$prefix" -DMURKEN_WINDOWS_PREFIX="$prefix"
fi

echo "== the converter for Windows"
cmake -S "$repo" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DMURKEN_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DMURKEN_WERROR=ON -DMURKEN_BUILD_TESTS="$tests" -DMURKEN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$jobs"
ls "$build"/dist/*.zip
