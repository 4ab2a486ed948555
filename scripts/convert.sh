#!/bin/sh
# Builds and installs murken-convert (binary in /usr/local/bin, Content files
# in /usr/local/share/games/murken/Content), then runs it in the current
# directory with the arguments given, murken-convert [OPTIONS] ROM, and ends
# with its exit status. Without -o, MURKEN.WAD and ROVAROD.SF2 are written to
# the current directory.
# Run by a user, it builds and converts as that user, and only installing
# packages and the converter goes through sudo. Run through sudo, it builds
# and converts as the user who ran sudo, so that the build tree and the
# outputs are theirs, not root's. Run by root itself, all of it runs as root.
set -eu
if [ $# -lt 1 ]; then
    echo "usage: $0 [OPTIONS] path/to/rom.z64" >&2
    exit 2
fi
# shellcheck source=lib/common.sh
. "$(dirname "$0")/lib/common.sh"
build=$repo/build-release

player="" # the user to build and convert as, when it is not whoever runs this
as_root=""
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "convert.sh: run by a user other than root, it needs sudo to install packages and the converter, and sudo is not installed." >&2
        exit 1
    fi
    as_root=sudo
elif [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    player=$SUDO_USER
fi
as_player() {
    if [ -n "$player" ]; then runuser -u "$player" -- "$@"; else "$@"; fi
}

if [ -e "$build" ] && ! as_player test -w "$build"; then
    echo "convert.sh: $build belongs to another user, from an earlier run as root; remove it, then run this again." >&2
    exit 1
fi

"$repo/scripts/install-deps.sh" build
as_player cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DMURKEN_BUILD_TESTS=OFF -DMURKEN_BUILD_BENCHMARKS=OFF >/dev/null
as_player cmake --build "$build" -j "$jobs" >/dev/null
# cmake --install writes the list of the files it installed into the build
# tree; made by the builder first, the list stays theirs though root fills it.
as_player touch "$build/install_manifest.txt"
$as_root cmake --install "$build" --prefix /usr/local >/dev/null
as_player /usr/local/bin/murken-convert "$@"
