# SPDX-License-Identifier: MIT
# The part of a cross toolchain file that builds against a sysroot: Debian's
# cross compiler for DBA_TARGET_TRIPLET with every other library of the target
# from a folder, laid out as on the device (lib/TRIPLET, usr/lib/TRIPLET,
# usr/include), the way a vendor SDK ships it. scripts/make-sysroot.sh makes
# one from Debian's packages in build/sysroot/DBA_SYSROOT_ARCH; another one,
# an SDK's say, is named with -DDBA_SYSROOT=FOLDER. Tests run under the
# user-mode emulator DBA_QEMU on core DBA_QEMU_CPU, loading the sysroot's C
# library (qemu -L), never this machine's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_LIBRARY_ARCHITECTURE ${DBA_TARGET_TRIPLET})

set(CMAKE_C_COMPILER ${DBA_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${DBA_TARGET_TRIPLET}-g++)

if(NOT DBA_SYSROOT)
  set(DBA_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build/sysroot/${DBA_SYSROOT_ARCH}")
endif()
get_filename_component(DBA_SYSROOT "${DBA_SYSROOT}" ABSOLUTE)
if(NOT EXISTS "${DBA_SYSROOT}/lib/${DBA_TARGET_TRIPLET}")
  message(FATAL_ERROR "no ${DBA_SYSROOT_ARCH} sysroot in ${DBA_SYSROOT}: "
    "run scripts/install-deps.sh ${DBA_SYSROOT_ARCH}, or name one with -DDBA_SYSROOT=FOLDER")
endif()
# The compiler checks and try_compile projects read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DBA_SYSROOT)
set(CMAKE_SYSROOT "${DBA_SYSROOT}")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the sysroot's .pc files only: the project sets that up
# from CMAKE_SYSROOT (cmake/DbaPkgConfig.cmake).

# The product builds without an emulator; the tests, which run what is built,
# need one, and are left out without it.
find_program(DBA_QEMU_USER ${DBA_QEMU})
if(DBA_QEMU_USER)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DBA_QEMU_USER} -cpu ${DBA_QEMU_CPU} -L ${DBA_SYSROOT})
endif()
