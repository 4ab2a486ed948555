# Linux on s390x (s390x-linux-gnu), run under qemu-s390x: see linux-cross.cmake.
set(MURKEN_CROSS_TRIPLET s390x-linux-gnu)
set(MURKEN_CROSS_PROCESSOR s390x)
set(MURKEN_CROSS_QEMU s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
