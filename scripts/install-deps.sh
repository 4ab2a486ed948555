#!/bin/sh
# Installs, with apt-get, the Debian packages that the build and the tests
# need, when any of them is missing; each package is named, so recommended
# ones stay out. Run as root (or through sudo).
#   scripts/install-deps.sh [SET...]          the sets named (default:
#                                             tests), in one apt-get run
#   scripts/install-deps.sh --steps STEP...   the sets that those steps of
#                                             the test command need
#                                             (tests/system/steps)
# build          what building the converter needs
# tests          what the test suite needs besides: clang, GoogleTest, Google
#                Benchmark, and the outputs' real consumers (pngcheck,
#                fluidsynth, timidity, libinstpatch through a small program
#                built with pkg-config, deutex), lintian and strace
# web            what building the page and its browser tests need (the
#                libraries' sources come from scripts/lib/debian-source.sh)
# windows        what the Windows build and its checks need: the cross
#                compiler, zlib for it, Wine, zip and unzip, and a virtual
#                display, xdotool and ImageMagick for the Open dialog's check
#                (libpng and GoogleTest are built from Debian's sources)
# cross          what the static Linux builds for other architectures need:
#                Debian's cross compilers for arm64, armhf, i386, s390x and
#                x86_64 (the machine's own compiler serves its own
#                architecture) and qemu's user-mode emulators
# other-release  what making a root of another Debian release needs, and git,
#                which the release builds clone with
# diffoscope     Debian's diffoscope, which shows how two builds differ
# all            every set that a step of the test command needs
set -eu
# shellcheck source=lib/common.sh
. "$(dirname "$0")/lib/common.sh"

# The cross compiler packages for the architectures other than this one.
cross_compilers() {
    native=$(dpkg --print-architecture)
    for arch in amd64:x86-64 arm64:aarch64 armhf:arm i386:i686 s390x:s390x; do
        [ "${arch%%:*}" = "$native" ] && continue
        case "$arch" in
            armhf:*) echo g++-arm-linux-gnueabihf ;;
            *) echo "g++-${arch##*:}-linux-gnu" ;;
        esac
    done
}

packages_of() {
    case "$1" in
        build) echo cmake make g++ libpng-dev zlib1g-dev gzip ;;
        tests)
            # timidity reads its own configuration always, which needs
            # fluid-soundfont-gm's.
            echo cmake make g++ libpng-dev zlib1g-dev gzip clang googletest libgtest-dev libbenchmark-dev pngcheck \
                fluidsynth libclang-rt-dev python3 dpkg-dev file groff-base man-db lintian libinstpatch-dev \
                pkg-config timidity fluid-soundfont-gm deutex strace shellcheck
            ;;
        web)
            echo cmake make gzip python3 dpkg-dev emscripten nodejs chromium firefox-esr
            # Debian ships npm on its own; a nodejs package that brings its
            # own npm conflicts with it.
            command -v npm >/dev/null 2>&1 || echo npm
            ;;
        windows)
            echo cmake make gzip dpkg-dev googletest g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
                libz-mingw-w64-dev wine64 wine zip unzip xvfb xdotool imagemagick
            ;;
        cross) echo cmake make gzip dpkg-dev googletest qemu-user-static g++ "$(cross_compilers)" ;;
        other-release) echo debootstrap git ;;
        diffoscope) echo diffoscope-minimal ;;
        all)
            for set in $(sets_of_steps); do
                packages_of "$set"
            done
            ;;
        *)
            echo "install-deps.sh: no set of packages named '$1'" >&2
            exit 2
            ;;
    esac
}

# The sets that the steps named (every step when none is) need, as the
# test command's table of steps lists them.
sets_of_steps() {
    grep -v '^#' "$repo/tests/system/steps" |
        awk -F'|' -v steps=" $* " '{ name = $1; gsub(/ /, "", name) } steps == "  " || index(steps, " " name " ") { print $2 }'
}

if [ "${1:-}" = --steps ]; then
    shift
    sets=$(sets_of_steps "$@")
else
    sets=${*:-tests}
fi
packages=""
for set in $sets; do
    packages="$packages $(packages_of "$set")"
done

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        case " $missing " in
            *" $package "*) ;;
            *) missing="$missing $package" ;;
        esac
    fi
done

if [ -n "$missing" ]; then
    echo "Installing:$missing"
    if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then
        SUDO=sudo
    else
        SUDO=
    fi
    $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
