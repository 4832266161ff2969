# SPDX-License-Identifier: MIT
# Cross build for ARM926-class recorders: 32-bit ARM, ARMv5TE, soft-float
# EABI, with Debian's cross compiler (g++-arm-linux-gnueabi, whose default
# is that core) and the armel libraries from a sysroot. Tests run on an
# emulated ARM926EJ-S, so an instruction newer than ARMv5TE fails them.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(DBA_TARGET_TRIPLET arm-linux-gnueabi)
set(DBA_SYSROOT_ARCH armel)
set(DBA_QEMU qemu-arm)
set(DBA_QEMU_CPU arm926)
include(${CMAKE_CURRENT_LIST_DIR}/sysroot-target.cmake)
