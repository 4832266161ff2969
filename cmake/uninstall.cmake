# SPDX-License-Identifier: MIT
# Removes from an install's root (DESTDIR, or / without one) every file that
# the install rules of a build tree put there for the named components. The
# rules themselves are run into a scratch root to learn the files' places, so
# nothing rests on the record of an earlier install (another install since
# rewrites it).
#   [DESTDIR=ROOT] cmake -D BUILD=TREE [-D COMPONENTS="a;b"] -P cmake/uninstall.cmake
# Without COMPONENTS: every component but the tests' stand-ins. A stand-in has
# the name of a file the device owns (the base library), and a root may be
# an image that holds the device's own, so it is removed only when named.
# Folders stay: they may hold what others installed.
cmake_minimum_required(VERSION 3.13)
if(NOT BUILD)
  message(FATAL_ERROR "usage: [DESTDIR=ROOT] cmake -D BUILD=TREE [-D COMPONENTS=\"a;b\"] -P uninstall.cmake")
endif()
# Relative to the folder it is run from, as the install takes them.
get_filename_component(BUILD ${BUILD} ABSOLUTE)
set(root "")
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  get_filename_component(root "$ENV{DESTDIR}" ABSOLUTE)
endif()
file(STRINGS ${BUILD}/install-components.txt known)
file(STRINGS ${BUILD}/install-test-stand-ins.txt stand_ins)
if(NOT DEFINED COMPONENTS OR COMPONENTS STREQUAL "")
  set(COMPONENTS ${known})
  if(stand_ins)
    list(REMOVE_ITEM COMPONENTS ${stand_ins})
  endif()
endif()
foreach(component IN LISTS COMPONENTS)
  if(NOT component IN_LIST known)
    message(FATAL_ERROR "${BUILD} has no install component '${component}'; it has: ${known}")
  endif()
endforeach()
set(scratch ${BUILD}/uninstall-scratch)
file(REMOVE_RECURSE ${scratch})
foreach(component IN LISTS COMPONENTS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${scratch}
      ${CMAKE_COMMAND} -D CMAKE_INSTALL_COMPONENT=${component} -P ${BUILD}/cmake_install.cmake
    OUTPUT_QUIET
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the install rules of ${component} failed (${status}): is ${BUILD} built?")
  endif()
endforeach()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${scratch} ${scratch}/*)
file(REMOVE_RECURSE ${scratch})
foreach(path IN LISTS installed)
  set(file "${root}/${path}")
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()
