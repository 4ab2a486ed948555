#!/bin/sh
# Builds the static Linux executables for every architecture
# (scripts/build-cross.sh) and checks them under qemu's user-mode emulator
# against the native test build (by default build/, whose fixture executable
# and image tool it builds if needed):
#   tests/system/cross.sh [NATIVE_BUILD_DIR [ARCH...]]
# - each architecture's fixture executable converts the fixture image of
#   every identity in every byte order and a structured image, identifies
#   one, and refuses a trimmed dump and fails on a damaged one, each time
#   with the native build's exit status, console text and files;
# - on s390x, the one big-endian architecture, the whole test suite runs
#   emulated (the tests start the converter through the emulator; a test
#   that cannot run emulated skips, saying why);
# - the x86_64 and aarch64 tarballs, unpacked into an otherwise empty root
#   (with the static emulator for aarch64), identify an image and, packed
#   around the fixture executable, convert one from another directory with
#   nothing but the executable's own Content files.
# At the end a table gives, per architecture, whether the files and the
# console text were the native build's and the time the emulated runs took.
set -eu
# shellcheck source=../../scripts/lib/common.sh
. "$(dirname "$0")/../../scripts/lib/common.sh"
native=${1:-$repo/build}
case "$native" in /*) ;; *) native=$PWD/$native ;; esac
[ $# -gt 0 ] && shift
arches=${*:-x86_64 arm64 armhf i386 s390x}

if [ ! -f "$native/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMURKEN_WERROR=ON >/dev/null
fi
cmake --build "$native" -j "$jobs" --target murken-convert murken-convert-fixture murken-fixture-image \
    murken-instpatch-check

work=$repo/build-cross/test
rm -rf "$work"
mkdir -p "$work"
fail() { echo "test-cross: $*" >&2; exit 1; }

# The images, each in a directory of its own, and what the native fixture
# executable makes of them: native/<case>/{status,out,err,files/}.
# case_arguments CASE: the command line of a case.
case_arguments() {
    case "$1" in
        identify) echo "--identify game.z64" ;;
        *) echo "game.$(cat "$work/images/$1/extension")" ;;
    esac
}
add_image() {
    name=$1 extension=$2
    mkdir -p "$work/images/$name"
    echo "$extension" >"$work/images/$name/extension"
    echo "$work/images/$name/game.$extension"
}
for identity in E0 E1 J0 P0; do
    for stored in cartridge:z64 swapped16:v64 reversed32:n64; do
        "$native/tests/murken-fixture-image" "$(add_image "$identity-${stored%%:*}" "${stored##*:}")" \
            "$identity" "${stored%%:*}"
    done
done
"$native/tests/murken-fixture-image" "$(add_image structured z64)" J0 cartridge structured
mkdir -p "$work/images/identify" && cp "$work/images/structured/"* "$work/images/identify/"
head -c 4096 "$work/images/E0-cartridge/game.z64" >"$(add_image trimmed z64)"
# A damaged image: MAP01's name spoilt, so that the conversion fails late,
# at the maps, after every stage before them ran.
python3 - "$work/images/P0-cartridge/game.z64" "$(add_image damaged z64)" <<'EOF'
import re, sys
image = bytearray(open(sys.argv[1], "rb").read())
found = re.search(rb"[M\xcd]AP01\0\0\0", image)
image[found.start() + 4] = ord("X")
open(sys.argv[2], "wb").write(image)
EOF
cases=$(ls "$work/images")

# run_case DIRECTORY CASE COMMAND...: runs COMMAND with the case's arguments
# in DIRECTORY/files, which holds the image alone: the Content files are the
# executable's own.
run_case() {
    dir=$1 name=$2
    shift 2
    mkdir -p "$dir/files"
    cp "$work/images/$name/game."* "$dir/files/"
    status=0
    # shellcheck disable=SC2046
    (cd "$dir/files" && "$@" $(case_arguments "$name") >"$dir/out" 2>"$dir/err") || status=$?
    echo "$status" >"$dir/status"
}
for name in $cases; do
    run_case "$work/native/$name" "$name" "$native/murken-convert-fixture"
done
[ "$(cat "$work/native/structured/status")" = 0 ] || fail "the native build did not convert the structured image"
[ "$(cat "$work/native/damaged/status")" = 1 ] || fail "the native build converted the damaged image"

milliseconds() { echo $(($(date +%s%N) / 1000000)); }
emulator_of() { sed -n 's/^MURKEN_CROSS_EMULATOR:FILEPATH=//p' "$repo/build-cross/$1/build/CMakeCache.txt"; }

# Runs a program in an otherwise empty root, from its directory /work:
#   in_empty_root ROOT PROGRAM ARGUMENT...
in_empty_root() {
    python3 -c 'import os, sys; os.chroot(sys.argv[1]); os.chdir("/work"); os.execv(sys.argv[2], sys.argv[2:])' "$@"
}

# check_tarball ARCH TARBALL_ARCH: the product's tarball identifies an image
# in an empty root; the same tarball around the fixture executable converts
# one there, from /work, with the Content files built into it.
check_tarball() {
    arch=$1 tarball_arch=$2
    folder=murken-convert-$version-linux-$tarball_arch
    emulator=$(emulator_of "$arch")
    "$repo/scripts/lib/pack-linux.sh" "$repo/build-cross/$arch/build" murken-convert-fixture "$tarball_arch" \
        "$work/fixture-dist" >/dev/null
    for flavour in product fixture; do
        root=$work/root-$arch-$flavour
        mkdir -p "$root/work"
        if [ "$flavour" = product ]; then
            tar -C "$root" -xzf "$repo/build-cross/dist/$folder.tar.gz"
        else
            tar -C "$root" -xzf "$work/fixture-dist/$folder.tar.gz"
        fi
        cp "$work/images/J0-cartridge/game.z64" "$root/work/"
        set -- "/$folder/murken-convert"
        if [ "$(uname -m)" != "$tarball_arch" ]; then
            cp "$emulator" "$root/emulator"
            set -- /emulator "$@"
        fi
        if [ "$flavour" = product ]; then
            in_empty_root "$root" "$@" --identify game.z64 >"$root/identify.out" || true
            (cd "$work/native/J0-cartridge/files" && "$native/murken-convert" --identify game.z64) |
                cmp -s - "$root/identify.out" || fail "$arch: the tarball's --identify differs from the native build's"
        else
            in_empty_root "$root" "$@" game.z64 >"$root/convert.out" ||
                fail "$arch: the unpacked tarball did not convert: $(tail -n 1 "$root/convert.out")"
            cmp -s "$root/work/MURKEN.WAD" "$work/native/J0-cartridge/files/MURKEN.WAD" &&
                cmp -s "$root/work/ROVAROD.SF2" "$work/native/J0-cartridge/files/ROVAROD.SF2" ||
                fail "$arch: the unpacked tarball wrote other files than the native build"
        fi
    done
}

summary=$work/summary
printf '%-8s %-16s %-18s %s\n' architecture "files identical" "console identical" "time emulated" >"$summary"
for arch in $arches; do
    tests=
    [ "$arch" = s390x ] && tests=--tests
    "$repo/scripts/build-cross.sh" "$arch" $tests
    emulator=$(emulator_of "$arch")
    echo "== $arch under $(basename "$emulator"): the native build's files and console text"
    files_same=yes console_same=yes
    start=$(milliseconds)
    for name in $cases; do
        dir=$work/$arch/$name
        run_case "$dir" "$name" "$emulator" "$repo/build-cross/$arch/murken-convert-fixture"
        cmp -s "$dir/status" "$work/native/$name/status" && cmp -s "$dir/out" "$work/native/$name/out" &&
            cmp -s "$dir/err" "$work/native/$name/err" || {
            console_same=no
            echo "$arch $name: the console text or exit status differs:" >&2
            diff "$work/native/$name/out" "$dir/out" | head -5 >&2 || true
        }
        diff -r "$work/native/$name/files" "$dir/files" >/dev/null || {
            files_same=no
            echo "$arch $name: the files differ from the native build's" >&2
        }
    done
    elapsed=$(($(milliseconds) - start))
    printf '%-8s %-16s %-18s %d.%03d s for %d runs\n' "$arch" "$files_same" "$console_same" \
        $((elapsed / 1000)) $((elapsed % 1000)) "$(echo "$cases" | wc -w)" >>"$summary"
    [ "$files_same$console_same" = yesyes ] || fail "$arch: not the native build's files and console text"
    case "$arch" in
        x86_64) check_tarball x86_64 x86_64 ;;
        arm64) check_tarball arm64 aarch64 ;;
        s390x)
            echo "== the test suite on s390x, emulated"
            status=0
            ctest --test-dir "$repo/build-cross/s390x/build" -j "$jobs" --output-on-failure >"$work/s390x-ctest.log" 2>&1 ||
                status=$?
            cat "$work/s390x-ctest.log"
            [ "$status" = 0 ] || fail "s390x: the test suite failed under emulation"
            ;;
    esac
done

echo "== emulated runs against the native build"
cat "$summary"
if [ -f "$work/s390x-ctest.log" ]; then
    grep -E 'tests passed|tests failed' "$work/s390x-ctest.log" | tail -n 1
    echo "skipped on s390x: $(grep -c '(Skipped)$' "$work/s390x-ctest.log" || true)"
fi
