cmake_minimum_required(VERSION 3.25)
# Plants one wrong include at a time into a small tree under WORK_DIR and requires the header
# check (CHECK) to fail on it and name the file; the same tree without a plant must pass.
set(cases
  "control/Planted.cpp|#include <QString>"
  "host/Planted.h|#include <QtCore/QObject>"
  "store/Planted.cpp|#include <unistd.h>"
  "ui/Planted.cpp|#include <sys/stat.h>"
  "store/RecordTable.cpp|#include <immintrin.h>"
  "ground/Planted.cpp|#include <x86intrin.h>"
  "ground/Public.h|#include \"ground/Integer.h\""
  "ground/Public.h|#include <kardovia/Internal.h>")

function(make_tree)
  file(REMOVE_RECURSE ${WORK_DIR})
  file(WRITE ${WORK_DIR}/ground/Integer.h "#pragma once\n#include <cstdint>\n")
  file(WRITE ${WORK_DIR}/ground/Internal.h "#pragma once\n")
  file(WRITE ${WORK_DIR}/ground/Public.h "#pragma once\n#include <kardovia/Integer.h>\n")
  file(WRITE ${WORK_DIR}/control/Kardo.h "#pragma once\n#include <kardovia/Integer.h>\n#include \"ground/Internal.h\"\n")
  file(WRITE ${WORK_DIR}/ui/Widget.cpp "#include \"control/Kardo.h\"\n#include <QWidget>\n")
  file(WRITE ${WORK_DIR}/platform/File.cpp "#include <unistd.h>\n#include \"ground/Integer.h\"\n")
  file(WRITE ${WORK_DIR}/store/TextScan.cpp "#include <immintrin.h>\n")
  file(WRITE ${WORK_DIR}/store/RecordTable.cpp "#include \"store/TextScan_p.h\"\n")
endfunction()

function(run_check out)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK_DIR} "-DPUBLIC_HEADERS=ground/Integer.h|ground/Public.h"
                          -P ${CHECK} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out}_result ${result} PARENT_SCOPE)
  set(${out}_output "${output}" PARENT_SCOPE)
endfunction()

make_tree()
run_check(clean)
if(NOT clean_result EQUAL 0)
  message(FATAL_ERROR "the check fails a tree without plants:\n${clean_output}")
endif()

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" pieces "${case}")
  list(GET pieces 0 file)
  list(GET pieces 1 line)
  make_tree()
  file(APPEND ${WORK_DIR}/${file} "${line}\n")
  run_check(planted)
  if(planted_result EQUAL 0 OR NOT planted_output MATCHES "${file}")
    message(FATAL_ERROR "the check let `${line}` in ${file} through:\n${planted_output}")
  endif()
  message(STATUS "refused: ${line} in ${file}")
endforeach()
