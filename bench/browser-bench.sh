#!/bin/sh
# The page's conversion against the native converter on one thread, on the
# full-size benchmark image (bench/browser_bench.mjs says what is timed):
#   bench/browser-bench.sh [BUILD_DIR [RUNS]]
# BUILD_DIR (default build/) is a native build with the benchmarks, whose
# murken-convert-fixture converts the image: it has a fixture identity, so
# the page is the test flavour's one file,
# build-web/dist-fixture/murken-convert.html.
set -eu
. "$(dirname "$0")/../scripts/lib/common.sh"
native=${1:-$repo/build}
runs=${2:-5}

"$repo/scripts/build-web.sh" >/dev/null
cmake --build "$native" -j "$jobs" --target murken-convert-fixture murken-bench-image \
    murken-bench-convert >/dev/null
(cd "$repo/tests/browser" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)

# Made anew every run (a few seconds), so that it is never an older
# generator's image.
image=$repo/build-web/bench/full.z64
mkdir -p "$(dirname "$image")"
"$native/bench/murken-bench-image" full "$image" >/dev/null
node "$repo/bench/browser_bench.mjs" "$repo/build-web/dist-fixture/murken-convert.html" "$image" \
    "$native/murken-convert-fixture" "$native/bench/murken-bench-convert" "$runs"
