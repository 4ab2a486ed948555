#!/bin/sh
# Builds the converter for the browser: the page in web/page with the
# converter compiled to WebAssembly, ready for any static web server.
#   build-web/dist/          the page, accepting the ten known dumps
#   build-web/dist-fixture/  the same page on the test build of the converter,
#                            which also accepts the four fixture images
# zlib and libpng are Debian's own sources (the versions the Linux build links)
# compiled with emcc, so that both builds write the same bytes.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
out=$repo/build-web
jobs=$(nproc 2>/dev/null || echo 2)

"$repo/scripts/install-deps.sh" web
# Debian's emcc finds its JavaScript modules (acorn and others) only here.
export NODE_PATH=/usr/share/nodejs

"$repo/scripts/debian-source.sh" "$out/sources" zlib libpng1.6

# A static library of the given C files, compiled with emcc.
#   static_library LIBRARY FLAGS SOURCE...
static_library() {
    library=$1 flags=$2
    shift 2
    objects=$(dirname "$library")/objects
    rm -rf "$objects" && mkdir -p "$objects"
    for source in "$@"; do
        # shellcheck disable=SC2086
        emcc -O3 $flags -c "$source" -o "$objects/$(basename "$source" .c).o"
    done
    rm -f "$library"
    emar rcs "$library" "$objects"/*.o
}

zlib=$out/sources/zlib
if [ ! -f "$out/zlib/libz.a" ]; then
    mkdir -p "$out/zlib"
    static_library "$out/zlib/libz.a" "-DHAVE_UNISTD_H" \
        "$zlib"/adler32.c "$zlib"/compress.c "$zlib"/crc32.c "$zlib"/deflate.c "$zlib"/gzclose.c "$zlib"/gzlib.c \
        "$zlib"/gzread.c "$zlib"/gzwrite.c "$zlib"/infback.c "$zlib"/inffast.c "$zlib"/inflate.c \
        "$zlib"/inftrees.c "$zlib"/trees.c "$zlib"/uncompr.c "$zlib"/zutil.c
fi

# libpng's configuration header as its sources ship it: the library's
# defaults, which Debian's build keeps.
png=$out/sources/libpng1.6
if [ ! -f "$out/libpng/libpng.a" ]; then
    mkdir -p "$out/libpng/include"
    cp "$png/scripts/pnglibconf.h.prebuilt" "$png/pnglibconf.h"
    static_library "$out/libpng/libpng.a" "-I$zlib -I$png" \
        "$png"/png.c "$png"/pngerror.c "$png"/pngget.c "$png"/pngmem.c "$png"/pngpread.c "$png"/pngread.c \
        "$png"/pngrio.c "$png"/pngrtran.c "$png"/pngrutil.c "$png"/pngset.c "$png"/pngtrans.c "$png"/pngwio.c \
        "$png"/pngwrite.c "$png"/pngwtran.c "$png"/pngwutil.c
    cp "$png/png.h" "$png/pngconf.h" "$png/pnglibconf.h" "$out/libpng/include/"
fi

emcmake cmake -S "$repo" -B "$out/module" -DCMAKE_BUILD_TYPE=Release -DMURKEN_BUILD_TESTS=OFF \
    -DMURKEN_BUILD_BENCHMARKS=OFF -DMURKEN_WERROR=ON \
    -DZLIB_LIBRARY="$out/zlib/libz.a" -DZLIB_INCLUDE_DIR="$zlib" \
    -DPNG_LIBRARY="$out/libpng/libpng.a" -DPNG_PNG_INCLUDE_DIR="$out/libpng/include" >/dev/null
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
