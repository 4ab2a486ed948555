# Linux on x86_64 (x86_64-linux-gnu), run under qemu-x86_64: see linux-cross.cmake.
set(MURKEN_CROSS_TRIPLET x86_64-linux-gnu)
set(MURKEN_CROSS_PROCESSOR x86_64)
set(MURKEN_CROSS_QEMU x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
