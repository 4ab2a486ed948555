# zlib and libpng built from Debian's source packages with another compiler
# than the machine's own: for WebAssembly (scripts/build-web.sh) and for other
# Linux architectures (scripts/build-cross.sh). Sourced, not run:
#   . scripts/libraries.sh
#   build_libraries COMPILER ARCHIVER SOURCES OUT [FLAGS]
# SOURCES holds the unpacked zlib and libpng1.6 trees (scripts/debian-source.sh
# puts them there); OUT receives lib/libz.a, lib/libpng.a and their headers in
# include/, once. FLAGS (none by default) are added to every compilation:
# code generation choices that leave what the libraries compute unchanged. Both libraries are compiled from their C files alone, with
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
        cd "$zlib"
        static_library "$compiler" "$archiver" "$out/lib/libz.a" "-DHAVE_UNISTD_H $extra" adler32.c compress.c crc32.c \
            deflate.c gzclose.c gzlib.c gzread.c gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c \
            uncompr.c zutil.c
        cp zlib.h zconf.h "$out/include/"
    fi
    if [ ! -f "$out/lib/libpng.a" ]; then
        cd "$png"
        cp scripts/pnglibconf.h.prebuilt pnglibconf.h
        static_library "$compiler" "$archiver" "$out/lib/libpng.a" "-I$zlib -I$png -DPNG_ARM_NEON_OPT=0 $extra" png.c \
            pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c \
            pngwio.c pngwrite.c pngwtran.c pngwutil.c
        cp png.h pngconf.h pnglibconf.h "$out/include/"
    fi
)
