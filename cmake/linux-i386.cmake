# Linux on i386 (i686-linux-gnu), run under qemu-i386: see linux-cross.cmake.
set(MURKEN_CROSS_TRIPLET i686-linux-gnu)
set(MURKEN_CROSS_PROCESSOR i686)
set(MURKEN_CROSS_QEMU i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
