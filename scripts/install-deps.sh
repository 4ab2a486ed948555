#!/bin/sh
# Installs, with apt-get, the Debian packages the build and the tests need,
# when any of them is missing. Run as root (or through sudo).
#   scripts/install-deps.sh          everything the tests need
#   scripts/install-deps.sh build    only what building the converter needs
#   scripts/install-deps.sh web      what building the page and its browser tests
#                                    need (the libraries' sources come from
#                                    scripts/debian-source.sh)
set -eu

packages="cmake make g++ libpng-dev zlib1g-dev gzip"
if [ "${1:-all}" = web ]; then
    packages="cmake make gzip python3 dpkg-dev emscripten nodejs chromium"
elif [ "${1:-all}" != build ]; then
    # The outputs' real consumers: pngcheck, fluidsynth, timidity (whose own
    # configuration, always read, needs fluid-soundfont-gm's), libinstpatch
    # (through a small program built with pkg-config) and deutex.
    packages="$packages clang googletest libgtest-dev libbenchmark-dev pngcheck fluidsynth libclang-rt-dev \
python3 dpkg-dev file groff-base man-db lintian libinstpatch-dev pkg-config timidity fluid-soundfont-gm deutex strace"
fi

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
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing >/dev/null
fi
