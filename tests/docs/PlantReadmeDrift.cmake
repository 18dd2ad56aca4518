cmake_minimum_required(VERSION 3.25)
# The README check (CHECK) passes a README whose blocks are their examples' regions, and fails
# one whose block drifted by a character, one whose block names no example, and one that names
# a region its file lacks.
set(example "#include <cstdio>\n//! [body]\nint main() { return [] { return 0; }(); }\n//! [body]\n#! [tail]\n// the end\n#! [tail]\n")
file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/examples/planted/main.cpp "${example}")

function(check name readme expect_pass)
  file(WRITE ${WORK_DIR}/README.md "${readme}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DREADME=${WORK_DIR}/README.md -DROOT=${WORK_DIR} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expect_pass AND NOT result EQUAL 0)
    message(FATAL_ERROR "the README check refused a README in step (${name}):\n${output}")
  elseif(NOT expect_pass AND result EQUAL 0)
    message(FATAL_ERROR "the README check let through ${name}:\n${output}")
  endif()
  message(STATUS "${name}: ${result}")
endfunction()

set(named "<!-- from examples/planted/main.cpp: body tail -->\n")
set(block "```cpp\nint main() { return [] { return 0; }(); }\n// the end\n```\n")
check("in step" "# A\n\n${named}${block}\n```sh\nanything at all\n```\n" TRUE)
string(REPLACE "return 0" "return 1" drifted "${block}")
check("a drifted block" "${named}${drifted}" FALSE)
check("a block naming no example" "Text.\n\n${block}" FALSE)
check("a region the file lacks" "<!-- from examples/planted/main.cpp: body missing -->\n${block}" FALSE)
check("a file that is not there" "<!-- from examples/gone/main.cpp: body -->\n${block}" FALSE)
