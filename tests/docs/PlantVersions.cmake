cmake_minimum_required(VERSION 3.25)
# Runs the version check (CHECK) on small made-up sets of a project version, a Version.h and a
# changelog in WORK_DIR: the set in step must pass, and each set out of step must fail.
set(header_1_2_0 "#define KARDOVIA_VERSION_STRING \"1.2.0\"\n#define KARDOVIA_VERSION_MAJOR 1\n#define KARDOVIA_VERSION_MINOR 2\n#define KARDOVIA_VERSION_PATCH 0\n")
set(log_1_2_0 "# Changelog\n\n## Unreleased\n\n- x\n\n## 1.2.0 - 2026-12-24\n\n- y\n\n## 1.0 - 2026-12-22\n\n- z\n")

function(run_check version header log out)
  file(WRITE ${WORK_DIR}/Version.h "${header}")
  file(WRITE ${WORK_DIR}/CHANGELOG.md "${log}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DVERSION=${version} -DVERSION_HEADER=${WORK_DIR}/Version.h
                          -DCHANGELOG=${WORK_DIR}/CHANGELOG.md -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out}_result ${result} PARENT_SCOPE)
  set(${out}_output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
run_check(1.2.0 "${header_1_2_0}" "${log_1_2_0}" clean)
if(NOT clean_result EQUAL 0)
  message(FATAL_ERROR "the check fails a set in step:\n${clean_output}")
endif()

string(REPLACE "1.2.0 -" "1.1.0 -" log_behind "${log_1_2_0}")
string(REPLACE "MINOR 2" "MINOR 3" header_minor "${header_1_2_0}")
string(REPLACE "## 1.0 -" "## 1.3.0 -" log_unordered "${log_1_2_0}")
string(REPLACE "## 1.2.0 -" "## Version 1.2.0 -" log_unparsed "${log_1_2_0}")
foreach(case
    "the project ahead of both|1.3.0|header_1_2_0|log_1_2_0"
    "the changelog behind|1.2.0|header_1_2_0|log_behind"
    "a part of Version.h|1.2.0|header_minor|log_1_2_0"
    "an older section above a newer|1.2.0|header_1_2_0|log_unordered"
    "a heading without a version|1.2.0|header_1_2_0|log_unparsed")
  string(REPLACE "|" ";" pieces "${case}")
  list(GET pieces 0 name)
  list(GET pieces 1 version)
  list(GET pieces 2 header)
  list(GET pieces 3 log)
  run_check(${version} "${${header}}" "${${log}}" planted)
  if(planted_result EQUAL 0 OR NOT planted_output MATCHES "out of step")
    message(FATAL_ERROR "the check let ${name} through:\n${planted_output}")
  endif()
  message(STATUS "refused: ${name}")
endforeach()
