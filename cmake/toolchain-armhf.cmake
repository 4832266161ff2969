# SPDX-License-Identifier: MIT
# Cross build for the device: 32-bit ARM, hard-float ABI, with Debian's cross
# compiler and the armhf libraries installed through multiarch.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# Programs run for tests go through the user-mode emulator. They load the
# target's C library from its multiarch place (/lib/ld-linux-armhf.so.3,
# package libc6:armhf), the same one the armhf -dev packages were built
# against: with the cross compiler's copy (-L /usr/arm-linux-gnueabihf) every
# program that starts a thread crashes under qemu-arm 7.2.
# The product builds without it; the tests are left out without it.
find_program(DBA_QEMU_ARM qemu-arm)
if(DBA_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DBA_QEMU_ARM})
endif()

# pkg-config must see the target's .pc files only, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
