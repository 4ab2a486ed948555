#!/bin/sh
# Builds the converter for the browser: the page in web/page with the
# converter compiled to WebAssembly, ready for any static web server.
#   build-web/dist/          the page, accepting the ten known dumps
#   build-web/dist-fixture/  the same page on the test build of the converter,
#                            which also accepts the four fixture images
# zlib and libpng are Debian's own sources (the versions the Linux build links)
# compiled with emcc, so that both builds write the same bytes, once, into
# build-deps/web (MURKEN_DEPS_DIR names another place than build-deps).
set -eu
. "$(dirname "$0")/lib/common.sh"
out=$repo/build-web

"$repo/scripts/install-deps.sh" web
# Debian's emcc finds its JavaScript modules (acorn and others) only here.
export NODE_PATH=/usr/share/nodejs

deps=${MURKEN_DEPS_DIR:-$repo/build-deps}
if [ ! -f "$deps/web/lib/libpng.a" ]; then
    "$repo/scripts/lib/debian-source.sh" "$deps/sources" zlib libpng1.6
    . "$repo/scripts/lib/libraries.sh"
    build_libraries emcc emar "$deps/sources" "$deps/web"
fi

emcmake cmake -S "$repo" -B "$out/module" -DCMAKE_BUILD_TYPE=Release -DMURKEN_BUILD_TESTS=OFF \
    -DMURKEN_BUILD_BENCHMARKS=OFF -DMURKEN_WERROR=ON \
    -DZLIB_LIBRARY="$deps/web/lib/libz.a" -DZLIB_INCLUDE_DIR="$deps/web/include" \
    -DPNG_LIBRARY="$deps/web/lib/libpng.a" -DPNG_PNG_INCLUDE_DIR="$deps/web/include" >/dev/null
cmake --build "$out/module" -j "$jobs" --target murken-web murken-web-fixture

# The page's files and the module beside them; nothing else is served.
assemble() {
    dist=$1 module=$2
    rm -rf "$dist" && mkdir -p "$dist"
    cp "$repo"/web/page/* "$dist/"
    cp "$module/murken-convert.js" "$module/murken-convert.wasm" "$dist/"
}
assemble "$out/dist" "$out/module/web/product"
assemble "$out/dist-fixture" "$out/module/web/fixture"
echo "build-web.sh: the page is in $out/dist (and $out/dist-fixture for the tests)"
