#!/bin/sh
# Unpacks Debian's own source packages into a directory, for the libraries
# that Debian does not package for a cross target (Windows, WebAssembly):
#   scripts/debian-source.sh DIRECTORY PACKAGE...
# Each package ends up in DIRECTORY/PACKAGE (the unpacked tree, renamed).
# apt needs a deb-src entry: one is made from the machine's own apt entries,
# the same registry with the type changed, and kept for later runs. The
# newest version's source is not always served (a security update's may be
# missing): the main archive's version is asked for then.
set -eu
if [ $# -lt 2 ]; then
    echo "usage: $0 DIRECTORY PACKAGE..." >&2
    exit 2
fi
target=$1
shift

if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then
    SUDO=sudo
else
    SUDO=
fi

# apt-get source needs dpkg-source.
if ! command -v dpkg-source >/dev/null 2>&1; then
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq dpkg-dev >/dev/null
fi

sources_entry=/etc/apt/sources.list.d/murken-deb-src.sources
if ! apt-cache showsrc "$1" 2>/dev/null | grep -q '^Version:'; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$sources_entry" >/dev/null
    elif [ -f /etc/apt/sources.list ]; then
        grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
            $SUDO tee /etc/apt/sources.list.d/murken-deb-src.list >/dev/null
    fi
    $SUDO apt-get update -qq
fi

mkdir -p "$target"
for package in "$@"; do
    if [ -d "$target/$package" ]; then
        continue
    fi
    work=$(mktemp -d "$target/.fetch-XXXXXX")
    if ! (cd "$work" && apt-get source -qq "$package" >/dev/null 2>&1); then
        # The main archive's version: the last one apt lists for the package.
        version=$(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -V | head -n 1)
        rm -rf "$work"
        work=$(mktemp -d "$target/.fetch-XXXXXX")
        (cd "$work" && apt-get source -qq "$package=$version" >/dev/null)
    fi
    tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    mv "$tree" "$target/$package"
    rm -rf "$work"
done
