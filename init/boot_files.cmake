# SPDX-License-Identifier: MIT
# Makes the boot files from their templates with the places an image gives
# the program. The build includes this file; the tests run it as a script to
# make boot files with places of their own:
#   cmake -D OUT=DIR -D DBA_BOOT_PROGRAM=... -D DBA_PROFILE_DIR=... -D DBA_RUN_DIR=...
#         -D DBA_START_TIMEOUT=... -D DBA_DEFAULTS_FILE=... -D DBA_INIT_SCRIPT_NAME=...
#         [-D DBA_BOOT_RUN=...] [-D DBA_BOOT_ID_FILE=...] -P boot_files.cmake
# Nothing in the files they make can be redirected from the environment of
# whatever runs them.

set(DBA_BOOT_FILES_TEMPLATES ${CMAKE_CURRENT_LIST_DIR})
# Seconds between the init script's TERM at the bound and its KILL.
set(DBA_KILL_AFTER 2)
# The init script's PATH, the system's own commands whatever its caller's;
# the manual page gives it.
set(DBA_INIT_PATH /sbin:/usr/sbin:/bin:/usr/bin)

# Makes, in folder `out`, the init script (named DBA_INIT_SCRIPT_NAME; the
# install puts it at DBA_BOOT_RUN too, which the unit runs), the systemd unit
# do_before_app.service and the defaults file do_before_app.default.
function(dba_make_boot_files out)
  # The kernel's name for the boot; the tests give a file of their own.
  if(NOT DBA_BOOT_ID_FILE)
    set(DBA_BOOT_ID_FILE /proc/sys/kernel/random/boot_id)
  endif()
  # Where the image holds the copy of the script that the unit runs.
  if(NOT DBA_BOOT_RUN)
    set(DBA_BOOT_RUN /usr/libexec/do_before_app/boot-run)
  endif()
  # The values go into a shell script and a unit file as they are.
  foreach(setting DBA_PROFILE_DIR DBA_RUN_DIR DBA_BOOT_PROGRAM DBA_DEFAULTS_FILE DBA_BOOT_ID_FILE DBA_BOOT_RUN)
    if(NOT "${${setting}}" MATCHES "^(/[A-Za-z0-9._+-]+)+$")
      message(FATAL_ERROR "${setting} is '${${setting}}': it must be an absolute path of "
        "letters, digits and . _ + - only")
    endif()
  endforeach()
  if(NOT "${DBA_INIT_SCRIPT_NAME}" MATCHES "^[A-Za-z0-9_][A-Za-z0-9._+-]*$")
    message(FATAL_ERROR "DBA_INIT_SCRIPT_NAME is '${DBA_INIT_SCRIPT_NAME}': it must be a file name of "
      "letters, digits and . _ + - only")
  endif()
  if(NOT "${DBA_START_TIMEOUT}" MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "DBA_START_TIMEOUT is '${DBA_START_TIMEOUT}': it must be a whole number of seconds")
  endif()
  # systemd's own bound on the unit, only for a script that hangs: after the
  # script's, so that the script ends the program first and records that.
  math(EXPR DBA_UNIT_TIMEOUT "${DBA_START_TIMEOUT} + ${DBA_KILL_AFTER} + 5")
  set(DBA_UNIT_TIMEOUT ${DBA_UNIT_TIMEOUT} PARENT_SCOPE)
  configure_file(${DBA_BOOT_FILES_TEMPLATES}/do_before_app.init.in ${out}/${DBA_INIT_SCRIPT_NAME} @ONLY)
  configure_file(${DBA_BOOT_FILES_TEMPLATES}/do_before_app.service.in ${out}/do_before_app.service @ONLY)
  configure_file(${DBA_BOOT_FILES_TEMPLATES}/do_before_app.default.in ${out}/do_before_app.default @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT OUT)
    message(FATAL_ERROR "OUT, the folder for the boot files, is not set")
  endif()
  dba_make_boot_files(${OUT})
endif()
