# Linux on armhf (arm-linux-gnueabihf), run under qemu-arm: see linux-cross.cmake.
set(MURKEN_CROSS_TRIPLET arm-linux-gnueabihf)
set(MURKEN_CROSS_PROCESSOR armv7l)
set(MURKEN_CROSS_QEMU arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
