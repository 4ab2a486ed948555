# Linux builds for one architecture with Debian's cross compiler for it
# (g++-<triplet>), run under the user-mode emulator qemu: each
# cmake/linux-<arch>.cmake names its triplet, its processor and its emulator,
# then includes this file:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/linux-arm64.cmake \
#         -DMURKEN_CROSS_PREFIX=<where zlib, libpng and GoogleTest are installed> ...
# scripts/build-cross.sh builds those libraries with the same file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${MURKEN_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${MURKEN_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${MURKEN_CROSS_TRIPLET}-g++)

# Libraries and headers come from the cross compiler's own tree and from the
# prefix the build script fills, never from the build machine's system;
# programs run at build time are the build machine's.
set(MURKEN_CROSS_PREFIX "" CACHE PATH "Where this architecture's builds of zlib, libpng and GoogleTest are installed")
set(CMAKE_FIND_ROOT_PATH /usr/${MURKEN_CROSS_TRIPLET} ${MURKEN_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The executables and the tests run under qemu's user-mode emulator, which
# the build machine runs like any program (no binfmt_misc needed): ctest
# starts the tests through it, and the tests start the converter through it.
find_program(MURKEN_CROSS_EMULATOR NAMES qemu-${MURKEN_CROSS_QEMU}-static qemu-${MURKEN_CROSS_QEMU} REQUIRED
  NO_CMAKE_FIND_ROOT_PATH)
set(CMAKE_CROSSCOMPILING_EMULATOR ${MURKEN_CROSS_EMULATOR})
