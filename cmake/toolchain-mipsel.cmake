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
# Debian links what it packages with -z relro (dpkg-buildflags), which the
# ARM linkers do by default and the MIPS one does not; the device package is
# linked the same way.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-z,relro")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-z,relro")
