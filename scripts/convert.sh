#!/bin/sh
# Builds and installs murken-convert (binary in /usr/local/bin, Content files
# in /usr/local/share/games/murken/Content), then runs it with the arguments
# given: murken-convert [OPTIONS] ROM. Without -o, MURKEN.WAD and ROVAROD.SF2
# are written to the current directory.
set -eu
if [ $# -lt 1 ]; then
    echo "usage: $0 [OPTIONS] path/to/rom.z64" >&2
    exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/install-deps.sh" build
cmake -S "$repo" -B "$repo/build-release" -DCMAKE_BUILD_TYPE=Release \
    -DMURKEN_BUILD_TESTS=OFF -DMURKEN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$repo/build-release" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
cmake --install "$repo/build-release" --prefix /usr/local >/dev/null
exec /usr/local/bin/murken-convert "$@"
