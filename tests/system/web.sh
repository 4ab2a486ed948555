#!/bin/sh
# Builds the page (scripts/build-web.sh) and tests it in headless Chromium
# and Firefox against the native test build of the converter in BUILD_DIR
# (default build/, whose murken-convert-fixture and murken-fixture-image it
# builds if needed):
#   tests/system/web.sh [BUILD_DIR]
# puppeteer-core and axe-core come from npm as package-lock.json pins them;
# puppeteer-core drives Debian's Chromium and Firefox ESR and downloads no
# browser. The screenshots (the single file after a conversion, its gallery
# at desktop and phone widths, the refused and error states, a converter
# that cannot start, and Firefox after a conversion) are left in
# build-web/test/.
set -eu
# shellcheck source=../../scripts/lib/common.sh
. "$(dirname "$0")/../../scripts/lib/common.sh"
native=${1:-$repo/build}

"$repo/scripts/build-web.sh"

if [ ! -f "$native/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMURKEN_WERROR=ON >/dev/null
fi
cmake --build "$native" -j "$jobs" --target murken-convert-fixture murken-fixture-image

(cd "$repo/tests/browser" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)

work=$repo/build-web/test
mkdir -p "$work"
node "$repo/tests/browser/page_test.mjs" "$repo/build-web/dist-fixture" "$native/murken-convert-fixture" \
    "$native/tests/murken-fixture-image" "$work"
