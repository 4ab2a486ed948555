#!/bin/sh
# Installs, with apt-get, the Debian packages the build and the tests need,
# when any of them is missing. Run as root (or through sudo).
#   scripts/install-deps.sh          everything the tests need
#   scripts/install-deps.sh build    only what building the converter needs
#   scripts/install-deps.sh web      what building the page and its browser tests
#                                    need (the libraries' sources come from
#                                    scripts/debian-source.sh)
#   scripts/install-deps.sh windows  what the Windows build and its checks
#                                    need: the cross compiler, zlib for it,
#                                    Wine, zip and unzip (libpng and
#                                    GoogleTest are built from Debian's
#                                    sources, see scripts/build-windows.sh)
#   scripts/install-deps.sh cross TRIPLET
#                                    what a static Linux build for another
#                                    architecture needs: Debian's cross
#                                    compiler for TRIPLET (the machine's own
#                                    compiler serves its own triplet) and
#                                    qemu's user-mode emulators (zlib, libpng
#                                    and GoogleTest are built from Debian's
#                                    sources, see scripts/build-cross.sh)
#   scripts/install-deps.sh other-release
#                                    what making a root of another Debian
#                                    release needs (debootstrap)
#   scripts/install-deps.sh diffoscope
#                                    Debian's diffoscope, which shows how two
#                                    builds of a release differ
set -eu

options=""
case "${1:-all}" in
    build) packages="cmake make g++ libpng-dev zlib1g-dev gzip" ;;
    web)
        packages="cmake make gzip python3 dpkg-dev emscripten nodejs chromium"
        # Debian ships npm on its own; a nodejs package that brings its own
        # npm conflicts with it.
        command -v npm >/dev/null 2>&1 || packages="$packages npm"
        ;;
    windows)
        # Wine's recommended packages (fonts, sound, printing) serve no
        # console program.
        packages="cmake make gzip dpkg-dev googletest g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
libz-mingw-w64-dev wine64 wine zip unzip"
        options="--no-install-recommends"
        ;;
    cross)
        triplet=${2:?usage: $0 cross TRIPLET}
        case "$(dpkg --print-architecture)" in
            amd64) native=x86_64-linux-gnu ;;
            arm64) native=aarch64-linux-gnu ;;
            armhf) native=arm-linux-gnueabihf ;;
            i386) native=i686-linux-gnu ;;
            *) native="$(dpkg --print-architecture)-linux-gnu" ;;
        esac
        if [ "$triplet" = "$native" ]; then
            compiler=g++
        else
            compiler=g++-$(echo "$triplet" | tr _ -)
        fi
        packages="cmake make gzip dpkg-dev googletest qemu-user-static $compiler"
        options="--no-install-recommends"
        ;;
    other-release) packages="debootstrap" ;;
    diffoscope)
        packages="diffoscope-minimal"
        options="--no-install-recommends"
        ;;
    *)
        # The outputs' real consumers: pngcheck, fluidsynth, timidity (whose
        # own configuration, always read, needs fluid-soundfont-gm's),
        # libinstpatch (through a small program built with pkg-config) and
        # deutex.
        packages="cmake make g++ libpng-dev zlib1g-dev gzip clang googletest libgtest-dev libbenchmark-dev pngcheck \
fluidsynth libclang-rt-dev python3 dpkg-dev file groff-base man-db lintian libinstpatch-dev pkg-config timidity \
fluid-soundfont-gm deutex strace"
        ;;
esac

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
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
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $options $missing >/dev/null
fi
