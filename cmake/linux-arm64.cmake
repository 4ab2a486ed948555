# Linux on arm64 (aarch64-linux-gnu), run under qemu-aarch64: see linux-cross.cmake.
set(MURKEN_CROSS_TRIPLET aarch64-linux-gnu)
set(MURKEN_CROSS_PROCESSOR aarch64)
set(MURKEN_CROSS_QEMU aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
