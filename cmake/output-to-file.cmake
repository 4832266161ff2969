# SPDX-License-Identifier: MIT
# Writes what a program prints to a file, for build steps whose output is a
# file of the install:
#   cmake -D OUTPUT=FILE -D COMMAND="PROGRAM;ARG..." -P output-to-file.cmake
# The file is replaced only by a complete output of a successful run.
execute_process(COMMAND ${COMMAND} OUTPUT_FILE ${OUTPUT}.part RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "${COMMAND}: ${status}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
