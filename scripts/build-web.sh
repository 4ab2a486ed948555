#!/bin/sh
# Builds the converter for the browser: the page in web/page with the
# converter compiled to WebAssembly, all in one file (web/assemble-page.mjs).
#   build-web/dist/          the page, accepting the ten known dumps:
#                            murken-convert.html, which converts opened from
#                            the disk, and beside it what a static web server
#                            needs to serve it for use offline and to install
#                            it (index.html, the same file; a manifest with
#                            its icons inside; a service worker)
#   build-web/dist-fixture/  the same on the test build of the converter,
#                            which also accepts the four fixture images
# zlib and libpng are Debian's own sources (the versions the Linux build links)
# compiled with emcc, so that both builds write the same bytes, once, into
# build-deps/web (MURKEN_DEPS_DIR names another place than build-deps).
set -eu
# shellcheck source=lib/common.sh
. "$(dirname "$0")/lib/common.sh"
out=$repo/build-web

"$repo/scripts/install-deps.sh" web
# Debian's emcc finds its JavaScript modules (acorn and others) only here.
export NODE_PATH=/usr/share/nodejs

# WebAssembly's bulk memory instructions make memcpy and memset single
# instructions (the module copies and clears much); zlib compares two bytes
# at a time where it looks for matches (UNALIGNED_OK), which finds the same
# matches, and so writes the same bytes, in fewer steps. Every current
# browser runs them.
flags="-mbulk-memory"
library_flags="$flags -DUNALIGNED_OK"

deps=${MURKEN_DEPS_DIR:-$repo/build-deps}
if [ ! -f "$deps/web/lib/libpng.a" ] || [ "$(cat "$deps/web/flags" 2>/dev/null)" != "$library_flags" ]; then
    "$repo/scripts/lib/debian-source.sh" "$deps/sources" zlib libpng1.6
    . "$repo/scripts/lib/libraries.sh"
    rm -rf "$deps/web"
    build_libraries emcc emar "$deps/sources" "$deps/web" "$library_flags"
    echo "$library_flags" >"$deps/web/flags"
fi

emcmake cmake -S "$repo" -B "$out/module" -DCMAKE_BUILD_TYPE=Release -DMURKEN_BUILD_TESTS=OFF \
    -DMURKEN_BUILD_BENCHMARKS=OFF -DMURKEN_WERROR=ON \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
    -DZLIB_LIBRARY="$deps/web/lib/libz.a" -DZLIB_INCLUDE_DIR="$deps/web/include" \
    -DPNG_LIBRARY="$deps/web/lib/libpng.a" -DPNG_PNG_INCLUDE_DIR="$deps/web/include" >/dev/null
cmake --build "$out/module" -j "$jobs" --target murken-web murken-web-fixture

for flavour in product:dist fixture:dist-fixture; do
    rm -rf "${out:?}/${flavour#*:}"
    node "$repo/web/assemble-page.mjs" "$out/module/web/${flavour%:*}" "$out/${flavour#*:}"
done
echo "build-web.sh: the page is $out/dist/murken-convert.html (and $out/dist-fixture/ for the tests)"
