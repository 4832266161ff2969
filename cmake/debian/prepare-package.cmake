# SPDX-License-Identifier: MIT
# Run by CPack on the staged files of a Debian package, before it is made:
# marks the files under etc/ as conffiles; adds the copyright file, the
# changelog of this native package and the package's lintian overrides; keeps
# only the manual pages of the programs the package carries, compressed as
# Debian ships manual pages.
file(GLOB roots LIST_DIRECTORIES true ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
foreach(root IN LISTS roots)
  if(NOT IS_DIRECTORY ${root})
    continue()
  endif()
  file(GLOB pages ${root}/usr/share/man/man*/*)
  foreach(page IN LISTS pages)
    get_filename_component(name ${page} NAME)
    # NAME.SECTION, or NAME.SECTION.gz when the install compressed it.
    string(REGEX REPLACE "\\.gz$" "" plain ${name})
    string(REGEX REPLACE "\\.[^.]+$" "" program ${plain})
    if(NOT EXISTS ${root}/usr/bin/${program} AND NOT EXISTS ${root}/usr/sbin/${program})
      file(REMOVE ${page})
      get_filename_component(section ${page} DIRECTORY)
      file(GLOB left ${section}/*)
      if(NOT left)
        file(REMOVE_RECURSE ${section})
      endif()
    elseif(plain STREQUAL name)
      execute_process(COMMAND gzip -9n ${page} RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip ${page}: ${status}")
      endif()
    endif()
  endforeach()
  # Every file under etc/ is the administrator's to change: a conffile.
  file(GLOB_RECURSE etc LIST_DIRECTORIES false RELATIVE ${root} ${root}/etc/*)
  set(conffiles "")
  foreach(path IN LISTS etc)
    string(APPEND conffiles "/${path}\n")
  endforeach()
  file(REMOVE ${CPACK_DBA_CONTROL}/conffiles)
  if(conffiles)
    file(WRITE ${CPACK_DBA_CONTROL}/conffiles "${conffiles}")
  endif()
  set(overrides ${CPACK_DBA_DEBIAN}/${CPACK_DEBIAN_PACKAGE_NAME}.lintian-overrides)
  if(EXISTS ${overrides})
    configure_file(${overrides} ${root}/usr/share/lintian/overrides/${CPACK_DEBIAN_PACKAGE_NAME} COPYONLY)
  endif()
  set(doc ${root}/usr/share/doc/${CPACK_DEBIAN_PACKAGE_NAME})
  file(MAKE_DIRECTORY ${doc})
  configure_file(${CPACK_DBA_DEBIAN}/copyright ${doc}/copyright COPYONLY)
  string(TIMESTAMP made "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(WRITE ${doc}/changelog "${CPACK_DEBIAN_PACKAGE_NAME} (${CPACK_DEBIAN_PACKAGE_VERSION}) unstable; urgency=medium

  * Made by the project's build from its version ${CPACK_DEBIAN_PACKAGE_VERSION}.

 -- ${CPACK_PACKAGE_CONTACT}  ${made}
")
  execute_process(COMMAND gzip -9n ${doc}/changelog RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${doc}/changelog: ${status}")
  endif()
endforeach()
