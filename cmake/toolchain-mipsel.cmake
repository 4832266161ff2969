# SPDX-License-Identifier: MIT
# Cross build for MIPS cameras: MIPS32 release 2, little-endian, o32 ABI with
# hardware floating point, with Debian's cross compiler (g++-mipsel-linux-gnu)
# and the mipsel libraries from a sysroot. Tests run on an emulated 24Kf core.
set(CMAKE_SYSTEM_PROCESSOR mips)
set(DBA_TARGET_TRIPLET mipsel-linux-gnu)
set(DBA_SYSROOT_ARCH mipsel)
set(DBA_QEMU qemu-mipsel)
set(DBA_QEMU_CPU 24Kf)
include(${CMAKE_CURRENT_LIST_DIR}/sysroot-target.cmake)
