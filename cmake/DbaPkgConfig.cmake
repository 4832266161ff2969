# SPDX-License-Identifier: MIT
# pkg-config for the target. A cross build against a sysroot must read the
# sysroot's .pc files only, with their paths prefixed by the sysroot: the
# PC's own tinyxml.pc would make the program link this machine's library.
# Build systems that set pkg-config's search path in the environment
# (PKG_CONFIG_LIBDIR, as Buildroot and Yocto do) keep theirs; otherwise it is
# made here from CMAKE_SYSROOT, so that a toolchain file that names only the
# sysroot is enough.
find_package(PkgConfig REQUIRED)
# CMake does not find the multiarch name in a sysroot laid out as Debian
# lays out a system (usr/lib/TRIPLET); the compiler's target names it.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSROOT AND NOT CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
    OUTPUT_VARIABLE dba_triplet OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(dba_triplet AND IS_DIRECTORY "${CMAKE_SYSROOT}/usr/lib/${dba_triplet}")
    set(CMAKE_LIBRARY_ARCHITECTURE ${dba_triplet})
  endif()
endif()
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSROOT AND NOT DEFINED ENV{PKG_CONFIG_LIBDIR})
  set(dirs "")
  foreach(dir usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig usr/lib/pkgconfig usr/share/pkgconfig
      lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig lib/pkgconfig)
    if(NOT dir MATCHES "//")
      list(APPEND dirs ${CMAKE_SYSROOT}/${dir})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  string(REPLACE ";" ":" dirs "${dirs}")
  set(ENV{PKG_CONFIG_LIBDIR} "${dirs}")
  set(ENV{PKG_CONFIG_PATH} "")
  if(NOT DEFINED ENV{PKG_CONFIG_SYSROOT_DIR})
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
  endif()
endif()

# dba_find_tinyxml(): the imported target PkgConfig::TINYXML, or a fatal error
# that says where pkg-config looked and how to point it elsewhere.
macro(dba_find_tinyxml)
  pkg_check_modules(TINYXML QUIET IMPORTED_TARGET tinyxml)
  if(NOT TINYXML_FOUND)
    if(DEFINED ENV{PKG_CONFIG_LIBDIR})
      set(dba_where "PKG_CONFIG_LIBDIR=$ENV{PKG_CONFIG_LIBDIR}")
    else()
      execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --variable pc_path pkg-config
        OUTPUT_VARIABLE dba_where OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      set(dba_where "pkg-config's own folders ${dba_where}")
    endif()
    if(DEFINED ENV{PKG_CONFIG_PATH} AND NOT "$ENV{PKG_CONFIG_PATH}" STREQUAL "")
      string(APPEND dba_where " and PKG_CONFIG_PATH=$ENV{PKG_CONFIG_PATH}")
    endif()
    message(FATAL_ERROR "TinyXML: pkg-config (${PKG_CONFIG_EXECUTABLE}) found no tinyxml.pc in ${dba_where}. "
      "Install TinyXML's development files there (Debian: libtinyxml-dev of the target's architecture), "
      "or set PKG_CONFIG_LIBDIR (and PKG_CONFIG_SYSROOT_DIR for a sysroot) in the environment "
      "to the folder that holds its tinyxml.pc.")
  endif()
endmacro()
