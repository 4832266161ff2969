# SPDX-License-Identifier: MIT
# Checks the manual pages: mandoc's lint and groff's warnings must say
# nothing of any, and the tool's page must name every option its --help
# names.
#   cmake -D PAGES="a.8;b.1" -D MANDOC=... -D GROFF=... -D TOOL=... -D TOOL_PAGE=... -P check-pages.cmake
foreach(formatter MANDOC GROFF)
  if(NOT ${formatter} OR NOT EXISTS "${${formatter}}")
    string(TOLOWER ${formatter} package)
    message(FATAL_ERROR "${package} not found (Debian package ${package})")
  endif()
endforeach()

set(failed "")
foreach(page IN LISTS PAGES)
  execute_process(COMMAND ${MANDOC} -T lint -W warning ${page}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    string(APPEND failed "mandoc -T lint -W warning ${page} (status ${status}):\n${out}${err}\n")
  endif()
  execute_process(COMMAND ${GROFF} -man -ww -z ${page}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    string(APPEND failed "groff -man -ww -z ${page} (status ${status}):\n${out}${err}\n")
  endif()
endforeach()

execute_process(COMMAND ${TOOL} --help RESULT_VARIABLE status OUTPUT_VARIABLE help)
if(NOT status EQUAL 0)
  string(APPEND failed "${TOOL} --help: status ${status}\n")
endif()
file(READ ${TOOL_PAGE} page)
# A hyphen in a name the reader types is roff's minus, \-: a bare one
# typesets as a hyphen, which a copy from a typeset page gets wrong: every
# check's name in CHECKS (generated from the tool's table), and every option
# of --help, as the page writes it.
string(REGEX MATCHALL "\n\\.BR [^ \n]+ \" \\([a-z]+\\)\"" check_lines "${page}")
if(check_lines STREQUAL "")
  string(APPEND failed "${TOOL_PAGE} lists no check\n")
endif()
foreach(line IN LISTS check_lines)
  string(REGEX REPLACE "\\\\-" "" bare "${line}")
  if(bare MATCHES "-")
    string(APPEND failed "${TOOL_PAGE}: a check's name with a bare hyphen (write \\-):${line}\n")
  endif()
endforeach()
string(REGEX MATCHALL "--[a-z][a-z-]*" options "${help}")
list(REMOVE_DUPLICATES options)
foreach(option IN LISTS options)
  string(REPLACE "-" "\\-" written "${option}")
  string(FIND "${page}" "${written}" at)
  if(at LESS 0)
    string(APPEND failed "${TOOL_PAGE} does not name ${option} (as ${written}), which --help names\n")
  endif()
endforeach()

if(NOT failed STREQUAL "")
  message(FATAL_ERROR "${failed}")
endif()
message(STATUS "${PAGES}: no warning; ${TOOL_PAGE} names ${options}")
