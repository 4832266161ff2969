# SPDX-License-Identifier: MIT
# Debian packages through CPack (`cpack` in the build tree, or the target
# `package`): in the host build the desk tool for the PC, in a cross build
# the device's parts (the program and its boot files) for the target. The
# version is the project's, the dependencies what scripts/
# device-requirements.py finds the packaged program needs, read when the
# package is made.
if(CMAKE_VERSION VERSION_LESS 3.19)
  message(FATAL_ERROR "DBA_PACKAGING needs CMake 3.19 or later (CPACK_PRE_BUILD_SCRIPTS)")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# Debian's name of the target's architecture (Debian package dpkg-dev).
find_program(DBA_DPKG_ARCHITECTURE dpkg-architecture)
set(DBA_DEB_ARCH "")
if(DBA_DPKG_ARCHITECTURE AND CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(
    COMMAND ${DBA_DPKG_ARCHITECTURE} -t ${CMAKE_LIBRARY_ARCHITECTURE} -q DEB_HOST_ARCH
    OUTPUT_VARIABLE DBA_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT DBA_DEB_ARCH)
  message(STATUS "No Debian package: no Debian architecture for '${CMAKE_LIBRARY_ARCHITECTURE}' "
    "(dpkg-architecture: ${DBA_DPKG_ARCHITECTURE})")
  return()
endif()

if(CMAKE_CROSSCOMPILING)
  set(default_package device)
else()
  set(default_package desk-tool)
endif()
set(DBA_DEB_PACKAGE ${default_package} CACHE STRING
  "The Debian package this build makes: device (program and boot files) or desk-tool")
set_property(CACHE DBA_DEB_PACKAGE PROPERTY STRINGS device desk-tool)

# Each package: its name, the install components it carries, the program its
# dependencies are read from, and what it says of itself.
if(DBA_DEB_PACKAGE STREQUAL "device")
  set(CPACK_DEBIAN_PACKAGE_NAME do-before-app)
  set(components program boot-files man-pages)
  set(program do_before_app)
  set(CPACK_DEBIAN_PACKAGE_SECTION admin)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "start-up utility that sets the clock of a video recorder")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "do_before_app runs once at boot, before the device's main application: it
loads the device profile /etc/dvr/dvr.xml and sets the system clock from the
RTC, never earlier than a fixed minimum time. Comes with its init script and
systemd unit. The device's own base library libbase.so must be present.")
elseif(DBA_DEB_PACKAGE STREQUAL "desk-tool")
  set(CPACK_DEBIAN_PACKAGE_NAME do-before-app-desk-tool)
  set(components desk-tool man-pages)
  set(program sc_dump)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "checker of device profiles for do_before_app")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "sc_dump loads a device profile (dvr.xml) exactly as do_before_app does on
the device, and prints the record, the problems it finds and the board it
identifies. Comes with the profile's XML Schema.")
else()
  message(FATAL_ERROR "DBA_DEB_PACKAGE: '${DBA_DEB_PACKAGE}' is neither device nor desk-tool")
endif()
# sysv-rc's update-rc.d orders a script by its LSB header, and systemd's
# generator leaves /etc/init.d/NAME to the unit NAME.service: an rcS name
# (S05...) would be ordered twice and run beside the unit.
if(DBA_DEB_PACKAGE STREQUAL "device" AND NOT DBA_INIT_SCRIPT_NAME STREQUAL "do_before_app")
  message(STATUS "No Debian package: its init script is /etc/init.d/do_before_app, "
    "and this build names it ${DBA_INIT_SCRIPT_NAME} (DBA_INIT_SCRIPT_NAME)")
  return()
endif()
if(NOT TARGET ${program})
  message(STATUS "No Debian package: this build has no ${program}")
  return()
endif()
# For the package's test.
set(DBA_DEB_NAME ${CPACK_DEBIAN_PACKAGE_NAME})
set(DBA_DEB_PROGRAM ${program})
# A component that this build does not have (no tools, no manual pages) is
# left out rather than packaged empty.
get_cmake_property(known COMPONENTS)
set(CPACK_COMPONENTS_ALL "")
foreach(component IN LISTS components)
  if(component IN_LIST known)
    list(APPEND CPACK_COMPONENTS_ALL ${component})
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
# The package's tree is the install with the build's own prefix, staged with
# DESTDIR: an install to another prefix is refused (cmake/DbaInstall.cmake).
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_NAME ${CPACK_DEBIAN_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${DBA_DEB_ARCH})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Whoever makes the packages for a device answers for them: an integrator
# sets their own name and address.
set(DBA_PACKAGE_MAINTAINER "Placeholder Maintainer <maintainer@example.invalid>" CACHE STRING
  "The packages' maintainer, \"Name <address>\" (the default is a placeholder: set your own)")
if(NOT DBA_PACKAGE_MAINTAINER MATCHES "^[^<>\n]+ <[^<>@ \n]+@[^<>@ \n]+>$")
  message(FATAL_ERROR "DBA_PACKAGE_MAINTAINER is '${DBA_PACKAGE_MAINTAINER}': it must read \"Name <address>\"")
endif()
set(CPACK_PACKAGE_CONTACT "${DBA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The packages' dates: SOURCE_DATE_EPOCH from the environment, as a
# reproducible build gives it, or else the date of the release notes' newest
# entry, so that the same sources make the same packages whenever they are
# built. The changelog is made from those notes (CHANGELOG.md).
#
# dba_debian_changelog(NOTES OUTPUT): the changelog of the package
# CPACK_DEBIAN_PACKAGE_NAME, one entry per release in NOTES, whose headings
# read "## VERSION (YYYY-MM-DD)" newest first, the newest the project's
# version; each "- " item (its lines indented by two) or paragraph becomes
# one of the entry's items. Sets DBA_SOURCE_DATE_EPOCH.
function(dba_debian_changelog notes output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${notes})
  file(STRINGS ${notes} lines)
  set(text "")
  set(entry "")
  set(item "")
  set(newest "")
  # The list's end closes the last entry.
  foreach(line IN LISTS lines ITEMS "## END")
    if(line MATCHES "^## " OR line MATCHES "^- " OR line STREQUAL "")
      if(item)
        string(APPEND entry "  * ${item}\n")
        set(item "")
      endif()
    endif()
    if(line MATCHES "^## ")
      if(entry)
        string(APPEND text "${CPACK_DEBIAN_PACKAGE_NAME} (${version}) unstable; urgency=medium\n\n"
          "${entry}\n -- ${CPACK_PACKAGE_CONTACT}  ${date}\n\n")
      elseif(version)
        message(FATAL_ERROR "${notes}: the release ${version} has no notes")
      endif()
      set(entry "")
      if(line STREQUAL "## END")
        break()
      endif()
      if(NOT line MATCHES "^## ([0-9][0-9A-Za-z.+~]*) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
        message(FATAL_ERROR "${notes}: '${line}' is no release heading \"## VERSION (YYYY-MM-DD)\"")
      endif()
      set(version ${CMAKE_MATCH_1})
      execute_process(
        COMMAND ${Python3_EXECUTABLE} -c "import calendar, sys, time
t = calendar.timegm(time.strptime(sys.argv[1], '%Y-%m-%d'))
print(t, time.strftime('%a, %d %b %Y %H:%M:%S +0000', time.gmtime(t)), sep=';')" ${CMAKE_MATCH_2}
        OUTPUT_VARIABLE seconds_date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "${notes}: '${line}': no such date")
      endif()
      list(GET seconds_date 1 date)
      if(NOT newest)
        set(newest ${version})
        list(GET seconds_date 0 newest_seconds)
      endif()
    elseif(line MATCHES "^- (.*)")
      set(item "${CMAKE_MATCH_1}")
    elseif(version AND NOT line STREQUAL "")
      string(STRIP "${line}" line)
      if(item)
        string(APPEND item "\n    ${line}")
      else()
        set(item "${line}")
      endif()
    endif()
  endforeach()
  if(NOT newest STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${notes}: the newest release is '${newest}', the project's version ${PROJECT_VERSION}: "
      "write the notes of ${PROJECT_VERSION} under \"## ${PROJECT_VERSION} (YYYY-MM-DD)\"")
  endif()
  string(REPLACE "`" "" text "${text}")
  file(WRITE ${output} "${text}")
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(DBA_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH} PARENT_SCOPE)
  else()
    set(DBA_SOURCE_DATE_EPOCH ${newest_seconds} PARENT_SCOPE)
  endif()
endfunction()
dba_debian_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_BINARY_DIR}/packages/changelog)

# Read when the package is made: the dependencies, from the program as
# built; the date of the files in the package.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/dba-cpack-project.cmake)
set(readelf ${CMAKE_READELF})
if(NOT readelf)
  set(readelf readelf)
endif()
# A build against a sysroot takes the target's packages from it.
set(packages_from "")
if(CMAKE_SYSROOT)
  set(packages_from "--sysroot ${CMAKE_SYSROOT}")
endif()
file(GENERATE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT "
set(ENV{SOURCE_DATE_EPOCH} ${DBA_SOURCE_DATE_EPOCH})
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/device-requirements.py
    --debian-depends --multiarch ${CMAKE_LIBRARY_ARCHITECTURE} ${packages_from} --readelf ${readelf} $<TARGET_FILE:${program}>
  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_DEPENDS OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR \"device-requirements.py failed on $<TARGET_FILE:${program}>\")
endif()
")
# What Debian ships beside the files (cmake/prepare-package.cmake): the
# conffiles, the copyright, the changelog, the manual pages compressed, and of
# those only the pages of programs the package carries; the device package's
# example profiles.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/prepare-package.cmake)
set(CPACK_DBA_DEBIAN ${PROJECT_SOURCE_DIR}/cmake/debian)
set(CPACK_DBA_CHANGELOG ${PROJECT_BINARY_DIR}/packages/changelog)
set(CPACK_DBA_CONTROL ${PROJECT_BINARY_DIR}/packages/control)
set(CPACK_DBA_EXAMPLES "")
if(DBA_DEB_PACKAGE STREQUAL "device")
  file(GLOB CPACK_DBA_EXAMPLES ${PROJECT_SOURCE_DIR}/examples/*.xml)
  # The boot files under etc/ are conffiles. The maintainer scripts enable
  # them on install and never start the program (cmake/debian/*.in).
  set(DBA_DEB_UNIT do_before_app.service)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CPACK_DBA_CONTROL}/conffiles)
  foreach(script postinst postrm)
    configure_file(${CPACK_DBA_DEBIAN}/${script}.in ${CPACK_DBA_CONTROL}/${script} @ONLY)
    list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CPACK_DBA_CONTROL}/${script})
  endforeach()
endif()
include(CPack)
