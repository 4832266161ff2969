# SPDX-License-Identifier: MIT
# The install places beyond GNUInstallDirs', and the rule that an install
# goes to the prefix the build was configured for.

# The systemd unit's folder: relative to the prefix, or absolute. systemd.pc's
# systemdsystemunitdir (of the sysroot in a cross build) only when asked for,
# so that the same options give the same install whatever the sysroot holds.
set(DBA_SYSTEMD_UNITDIR lib/systemd/system CACHE STRING
  "Where the systemd unit is installed: relative to the prefix, or absolute")
option(DBA_SYSTEMD_UNITDIR_FROM_PKGCONFIG
  "Install the systemd unit where pkg-config's systemd.pc says (systemdsystemunitdir)" OFF)
if(DBA_SYSTEMD_UNITDIR_FROM_PKGCONFIG)
  pkg_get_variable(dba_unitdir systemd systemdsystemunitdir)
  if(NOT dba_unitdir)
    message(FATAL_ERROR "DBA_SYSTEMD_UNITDIR_FROM_PKGCONFIG: pkg-config has no systemd.pc with a "
      "systemdsystemunitdir; set DBA_SYSTEMD_UNITDIR instead")
  endif()
  # pkgconf puts PKG_CONFIG_SYSROOT_DIR ahead of a variable's path: the
  # folder on the device is what follows it.
  set(dba_sysroot "$ENV{PKG_CONFIG_SYSROOT_DIR}")
  string(REGEX REPLACE "/+$" "" dba_sysroot "${dba_sysroot}")
  if(dba_sysroot)
    string(LENGTH "${dba_sysroot}" dba_length)
    string(SUBSTRING "${dba_unitdir}" 0 ${dba_length} dba_head)
    if(dba_head STREQUAL dba_sysroot)
      string(SUBSTRING "${dba_unitdir}" ${dba_length} -1 dba_unitdir)
    endif()
  endif()
  # Not into the cache: the setting is the integrator's, and turning the
  # option off gives it back.
  set(DBA_SYSTEMD_UNITDIR ${dba_unitdir})
endif()
if(IS_ABSOLUTE "${DBA_SYSTEMD_UNITDIR}")
  set(DBA_SYSTEMD_FULL_UNITDIR ${DBA_SYSTEMD_UNITDIR})
else()
  set(DBA_SYSTEMD_FULL_UNITDIR ${CMAKE_INSTALL_PREFIX}/${DBA_SYSTEMD_UNITDIR})
endif()

# The boot files name the program by the full path the install gives it,
# and some places (/etc with the prefix /usr) are absolute. An install to
# another prefix than the configured one (cmake --install --prefix) would
# stage boot files that start a program that is not where they say, and
# write the absolute places outside that prefix; so it is refused. A staging
# folder, an image root or a package's tree is given with DESTDIR.
get_filename_component(dba_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(DBA_INSTALL_GUARD "
get_filename_component(dba_prefix \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
if(NOT dba_prefix STREQUAL \"${dba_prefix}\")
  message(FATAL_ERROR \"This build installs to the prefix it was configured with, ${dba_prefix}, \"
    \"not \${CMAKE_INSTALL_PREFIX}: its boot files start ${CMAKE_INSTALL_FULL_BINDIR}/do_before_app. \"
    \"To stage the install in a folder, keep the prefix and set DESTDIR: \"
    \"DESTDIR=FOLDER cmake --install BUILD (or configure again with -DCMAKE_INSTALL_PREFIX=...).\")
endif()
")
# Ahead of every component's files where CMake can say so (3.21); an older
# CMake checks after each component's rules.
if(NOT CMAKE_VERSION VERSION_LESS 3.21)
  install(CODE "${DBA_INSTALL_GUARD}" ALL_COMPONENTS)
endif()
function(dba_install_guard_late)
  if(CMAKE_VERSION VERSION_LESS 3.21)
    get_cmake_property(components COMPONENTS)
    foreach(component IN LISTS components)
      install(CODE "${DBA_INSTALL_GUARD}" COMPONENT ${component})
    endforeach()
  endif()
endfunction()

# dba_install_program(TARGET COMPONENT [EXCLUDE_FROM_ALL]): installs the
# executable TARGET to the bindir with COMPONENT, without a run path. In the
# build tree it finds the base library through one relative to $ORIGIN, the
# same text in every build folder. CMake's own would end in an empty entry
# (the room it keeps for its install-time edit), which the loader reads as
# the current folder: a program run from a profile's folder would load
# libraries from there. So the target is linked with its run path as it
# stands, and the install removes it.
function(dba_install_program target component)
  get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT dir)
    set(dir ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  get_target_property(base_dir base BINARY_DIR)
  file(RELATIVE_PATH runpath ${dir} ${base_dir})
  # A run path ending in "/" is the tail of no symbol name, so the linker
  # shares its bytes with none, and the removal below clears no name.
  set_target_properties(${target} PROPERTIES
    BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN/${runpath}/")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component} ${ARGN})
  if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
    set(file "${CMAKE_INSTALL_BINDIR}/${target}")
  else()
    set(file "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${target}")
  endif()
  # A component left out of the default install has its code run there too.
  install(CODE "
if(EXISTS \"\$ENV{DESTDIR}${file}\")
  file(RPATH_REMOVE FILE \"\$ENV{DESTDIR}${file}\")
endif()" COMPONENT ${component})
endfunction()
