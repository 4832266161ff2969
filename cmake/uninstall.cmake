# SPDX-License-Identifier: MIT
# Removes from a prefix every file that the install rules of a build tree put
# there for the named components. The rules themselves are run into a scratch
# folder to learn the files' places, so nothing rests on the record of an
# earlier install (another install since, to another prefix, rewrites it).
#   cmake -D BUILD=TREE -D PREFIX=DIR [-D COMPONENTS="a;b"] -P cmake/uninstall.cmake
# Without COMPONENTS: every component but the tests' stand-ins. A stand-in has
# the name of a file the device owns (the base library), and a prefix may be
# an image root that holds the device's own, so it is removed only when named.
# DESTDIR in the environment is put in front of PREFIX, as the install does.
# Folders stay: they may hold what others installed.
cmake_minimum_required(VERSION 3.13)
if(NOT BUILD OR NOT PREFIX)
  message(FATAL_ERROR "usage: cmake -D BUILD=TREE -D PREFIX=DIR [-D COMPONENTS=\"a;b\"] -P uninstall.cmake")
endif()
# Relative to the folder it is run from, as the install takes them.
get_filename_component(BUILD ${BUILD} ABSOLUTE)
get_filename_component(PREFIX ${PREFIX} ABSOLUTE)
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
    COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR
      ${CMAKE_COMMAND} -D CMAKE_INSTALL_PREFIX=${scratch} -D CMAKE_INSTALL_COMPONENT=${component}
      -P ${BUILD}/cmake_install.cmake
    OUTPUT_QUIET
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the install rules of ${component} failed (${status}): is ${BUILD} built?")
  endif()
endforeach()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${scratch} ${scratch}/*)
file(REMOVE_RECURSE ${scratch})
foreach(path IN LISTS installed)
  set(file "$ENV{DESTDIR}${PREFIX}/${path}")
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()
