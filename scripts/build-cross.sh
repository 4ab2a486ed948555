#!/bin/sh
# Builds fully static Linux executables of the converter for one
# architecture, with Debian's cross compiler for it:
#   scripts/build-cross.sh ARCH [--tests]
# ARCH is x86_64, arm64, armhf, i386 or s390x. It writes
#   build-cross/ARCH/murken-convert          the converter
#   build-cross/ARCH/murken-convert-fixture  its test build, which also
#                                            accepts the fixture images
# and, for x86_64 and arm64, the tarball a user of any Linux on that
# architecture unpacks and runs,
#   build-cross/dist/murken-convert-<version>-linux-<x86_64|aarch64>.tar.gz
# (the executable, the manual page, README and LICENSE under one
# folder of the tarball's name). With --tests the test suite is built too,
# in build-cross/ARCH/build, where ctest runs it under qemu.
# zlib and libpng come from Debian's source packages (the versions this
# machine has installed, as far as they are served), GoogleTest from the
# googletest package's sources; each is built once per architecture into
# build-deps/linux-ARCH (delete it to rebuild; MURKEN_DEPS_DIR names another
# place than build-deps). Compiler warnings are errors, as in every build.
set -eu
# shellcheck source=lib/common.sh
. "$(dirname "$0")/lib/common.sh"
arch=${1:-}
tests=OFF
[ "${2:-}" = --tests ] && tests=ON
case "$arch" in
    x86_64) triplet=x86_64-linux-gnu tarball_arch=x86_64 ;;
    arm64) triplet=aarch64-linux-gnu tarball_arch=aarch64 ;;
    armhf) triplet=arm-linux-gnueabihf tarball_arch= ;;
    i386) triplet=i686-linux-gnu tarball_arch= ;;
    s390x) triplet=s390x-linux-gnu tarball_arch= ;;
    *)
        echo "usage: $0 x86_64|arm64|armhf|i386|s390x [--tests]" >&2
        exit 2
        ;;
esac
out=$repo/build-cross/$arch
deps_root=${MURKEN_DEPS_DIR:-$repo/build-deps}
deps=$deps_root/linux-$arch
toolchain=$repo/cmake/linux-$arch.cmake

"$repo/scripts/install-deps.sh" cross
. "$repo/scripts/lib/libraries.sh"

if [ ! -f "$deps/lib/libpng.a" ]; then
    echo "== zlib and libpng from Debian's source packages, for $arch"
    "$repo/scripts/lib/debian-source.sh" "$deps_root/sources" zlib libpng1.6
    build_libraries "$triplet-gcc" "$triplet-ar" "$deps_root/sources" "$deps"
fi
if [ "$tests" = ON ]; then
    build_googletest "$toolchain" "$deps"
fi

echo "== the converter for $arch, static"
# The tests check some outputs with programs of this machine's own
# (libinstpatch's through a small program of the native test build in
# build/, when there is one), which an emulated process starts like any
# other.
tests_options=
if [ "$tests" = ON ] && [ -x "$repo/build/tests/murken-instpatch-check" ]; then
    tests_options=-DMURKEN_HOST_INSTPATCH_CHECK=$repo/build/tests/murken-instpatch-check
fi
cmake -S "$repo" -B "$out/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DMURKEN_CROSS_PREFIX="$deps" \
    -DCMAKE_BUILD_TYPE=Release -DMURKEN_STATIC=ON -DMURKEN_WERROR=ON -DMURKEN_BUILD_TESTS="$tests" \
    -DMURKEN_BUILD_BENCHMARKS=OFF $tests_options \
    -DZLIB_LIBRARY="$deps/lib/libz.a" -DZLIB_INCLUDE_DIR="$deps/include" \
    -DPNG_LIBRARY="$deps/lib/libpng.a" -DPNG_PNG_INCLUDE_DIR="$deps/include" >/dev/null
cmake --build "$out/build" -j "$jobs"
for exe in murken-convert murken-convert-fixture; do
    cp "$out/build/$exe" "$out/$exe"
done

if [ -n "$tarball_arch" ]; then
    "$repo/scripts/lib/pack-linux.sh" "$out/build" murken-convert "$tarball_arch" "$repo/build-cross/dist"
fi
