# SPDX-License-Identifier: MIT
# Every library that goes into the executable compiles its symbols hidden.
# The executable's export list alone does not keep them in: a MIPS linker
# puts every global symbol that the code reaches through the GOT in the
# dynamic table. The few routines the base library calls are marked visible
# where they are declared. Each product library (and the executable) calls
# this on itself, so a new library is hidden from its first line.
function(dba_product_target target)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden)
endfunction()
