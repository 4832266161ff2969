# SPDX-License-Identifier: MIT
# TinyXML lays out its classes differently with and without TIXML_USE_STL
# (std::string members or its own string type). A program compiled with the
# header one way and run on a library built the other way links, then
# crashes on the device. So the configure step compiles one call against the
# header as the build sees it and links it with the library: the routine
# called takes TinyXML's string type, whichever the header chose, and exists
# in the library only under the same choice, and only with the same C++
# string ABI (_GLIBCXX_USE_CXX11_ABI), which changes that type's name too.
include(CheckCXXSourceCompiles)

# dba_check_tinyxml_stl(INCLUDE_DIRS CFLAGS LIBRARIES): a fatal error when
# the library was not built the way the header says.
function(dba_check_tinyxml_stl include_dirs cflags libraries)
  set(CMAKE_REQUIRED_INCLUDES ${include_dirs})
  string(REPLACE ";" " " CMAKE_REQUIRED_FLAGS "${cflags}")
  set(CMAKE_REQUIRED_QUIET ON)
  # Checked at every configure: the library found may change under the cache.
  unset(DBA_TINYXML_HEADER_STL CACHE)
  unset(DBA_TINYXML_LIBRARY_MATCHES CACHE)
  check_cxx_source_compiles("
#include <tinyxml.h>
#ifndef TIXML_USE_STL
#error the header leaves TIXML_USE_STL off
#endif
int main() { return 0; }" DBA_TINYXML_HEADER_STL)
  set(CMAKE_REQUIRED_LIBRARIES ${libraries})
  check_cxx_source_compiles("
#include <tinyxml.h>
int main()
{
    TIXML_STRING in(\"<\");
    TIXML_STRING out;
    TiXmlBase::EncodeString(in, &out);
    return out.length() == 4 ? 0 : 1;
}" DBA_TINYXML_LIBRARY_MATCHES)
  if(DBA_TINYXML_HEADER_STL)
    set(setting "on")
  else()
    set(setting "off")
  endif()
  if(NOT DBA_TINYXML_LIBRARY_MATCHES)
    unset(DBA_TINYXML_LIBRARY_MATCHES CACHE)
    message(FATAL_ERROR
      "TinyXML: the library (${libraries}) was not built with the TIXML_USE_STL "
      "setting or the C++ string ABI of the header tinyxml.h as this build compiles it "
      "(TIXML_USE_STL ${setting} there): TinyXML's classes would differ between the "
      "program and the library, and the program would crash on the device. Use a "
      "TinyXML whose header and library agree, as Debian's libtinyxml-dev (TIXML_USE_STL "
      "on, the C++11 string ABI) does with the compiler's default flags.")
  endif()
  message(STATUS "TinyXML: header and library agree on TIXML_USE_STL (${setting})")
endfunction()
