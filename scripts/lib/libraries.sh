# shellcheck shell=sh disable=SC2154 # jobs comes from scripts/lib/common.sh
# The libraries the converter and its tests link, built from Debian's sources
# with another compiler than the machine's own: zlib and libpng for
# WebAssembly (scripts/build-web.sh) and for other Linux architectures
# (scripts/build-cross.sh), GoogleTest for those architectures and for
# Windows (scripts/build-windows.sh). Sourced, not run, after
# scripts/lib/common.sh:
#   . scripts/lib/libraries.sh
#   build_libraries COMPILER ARCHIVER SOURCES OUT [FLAGS]
#   build_googletest TOOLCHAIN PREFIX [CMAKE_OPTION...]
# SOURCES holds the unpacked zlib and libpng1.6 trees (scripts/lib/debian-source.sh
# puts them there); OUT receives lib/libz.a, lib/libpng.a and their headers in
# include/, once. FLAGS (none by default) are added to every compilation:
# code generation choices that leave what the libraries compute unchanged.
# Both libraries are compiled from their C files alone, with
# the configuration their sources ship (libpng's pnglibconf.h.prebuilt: the
# library's defaults, which Debian's build keeps), so that every build writes
# the bytes the Linux build writes. libpng's hand-written ARM code serves only
# the reading of images and stays out. Each function runs in a subshell of
# its own, so that its variables do not reach the caller's.

# A static library of C files in the current directory:
#   static_library COMPILER ARCHIVER LIBRARY FLAGS SOURCE...
static_library() (
    compiler=$1 archiver=$2 library=$3 flags=$4
    shift 4
    objects=$library.objects
    rm -rf "$objects" "$library" && mkdir -p "$objects"
    for source in "$@"; do
        # shellcheck disable=SC2086
        $compiler -O3 $flags -c "$source" -o "$objects/${source%.c}.o"
    done
    $archiver rcs "$library" "$objects"/*.o
    rm -rf "$objects"
)

build_libraries() (
    compiler=$1 archiver=$2 zlib=$3/zlib png=$3/libpng1.6 out=$4 extra=${5:-}
    mkdir -p "$out/lib" "$out/include"
    if [ ! -f "$out/lib/libz.a" ]; then
        cd "$zlib" || exit
        static_library "$compiler" "$archiver" "$out/lib/libz.a" "-DHAVE_UNISTD_H $extra" adler32.c compress.c crc32.c \
            deflate.c gzclose.c gzlib.c gzread.c gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c \
            uncompr.c zutil.c
        cp zlib.h zconf.h "$out/include/"
    fi
    if [ ! -f "$out/lib/libpng.a" ]; then
        cd "$png" || exit
        cp scripts/pnglibconf.h.prebuilt pnglibconf.h
        static_library "$compiler" "$archiver" "$out/lib/libpng.a" "-I$zlib -I$png -DPNG_ARM_NEON_OPT=0 $extra" png.c \
            pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c \
            pngwio.c pngwrite.c pngwtran.c pngwutil.c
        cp png.h pngconf.h pnglibconf.h "$out/include/"
    fi
)

# GoogleTest from Debian's googletest package, built with the CMake toolchain
# file TOOLCHAIN (and the options given) and installed into PREFIX, once.
build_googletest() (
    toolchain=$1 prefix=$2
    shift 2
    [ ! -f "$prefix/lib/libgtest.a" ] || exit 0
    echo "== GoogleTest from Debian's googletest package, with $(basename "$toolchain")"
    cmake -S /usr/src/googletest -B "$prefix/build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF "$@" >/dev/null
    cmake --build "$prefix/build/googletest" -j "$jobs" >/dev/null
    cmake --install "$prefix/build/googletest" >/dev/null
)
