cmake_minimum_required(VERSION 3.25)
# The include check (CHECK) passes pages that show <kardovia/Shown.h> and a header found in an
# include folder, and fails a page that shows a Kardovia header without its folder, one that
# is not installed, and a header found nowhere.
file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${WORK_DIR}/include/QShown "")
set(good "<code>#include &lt;<a class=\"el\" href=\"Shown_8h.html\">kardovia/Shown.h</a>&gt;</code>\n<span class=\"preprocessor\">#include &lt;QShown&gt;</span>\n")

function(check name page expect_pass)
  file(REMOVE_RECURSE ${WORK_DIR}/html)
  file(WRITE ${WORK_DIR}/html/page.html "${good}${page}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DHTML_DIR=${WORK_DIR}/html "-DINSTALLED=Shown.h|Other.h"
                          "-DINCLUDE_DIRS=${WORK_DIR}/nowhere|${WORK_DIR}/include" -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expect_pass AND NOT result EQUAL 0)
    message(FATAL_ERROR "the include check refused good pages (${name}):\n${output}")
  elseif(NOT expect_pass AND (result EQUAL 0 OR NOT output MATCHES "page.html"))
    message(FATAL_ERROR "the include check let through ${name}:\n${output}")
  endif()
  message(STATUS "${name}: ${result}")
endfunction()

check("installed and found" "" TRUE)
check("a Kardovia header without its folder" "<code>#include &lt;Shown.h&gt;</code>" FALSE)
check("a header not installed" "<code>#include &lt;kardovia/Shown_p.h&gt;</code>" FALSE)
check("a header found nowhere" "#include &lt;QMissing&gt;" FALSE)
