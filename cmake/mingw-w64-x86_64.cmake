# Cross builds for 64-bit Windows with Debian's mingw-w64 compilers, in the
# flavour with POSIX threads (std::thread needs them), run under Wine:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DMURKEN_WINDOWS_PREFIX=<where libpng and GoogleTest are installed> ...
# scripts/build-windows.sh builds those two libraries with this same file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries and headers come from the cross compiler's own tree (zlib from
# libz-mingw-w64-dev) and from the prefix the build script fills, never from
# the Linux system; programs run at build time are Linux's.
set(MURKEN_WINDOWS_PREFIX "" CACHE PATH "Where the Windows builds of libpng and GoogleTest are installed")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${MURKEN_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One executable that needs no DLL beside it: the C and C++ runtimes and
# zlib linked in, so that only Windows' own DLLs are imported.
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The tests run under Wine, in a Wine prefix of the build directory's own,
# without Wine's diagnostics on the console.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all /usr/lib/wine/wine64)
