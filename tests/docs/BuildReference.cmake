cmake_minimum_required(VERSION 3.25)
# Makes the reference of DOXYFILE in WORK_DIR and requires it to pass (any warning or bare enum
# value fails it) and to have a page for each of HEADERS (names separated by |), so that no
# installed header is left out.
include(${CMAKE_CURRENT_LIST_DIR}/RunReference.cmake)

run_reference(${WORK_DIR} "" reference)
if(NOT reference_result EQUAL 0)
  message(FATAL_ERROR "the API reference failed (${reference_result}):\n${reference_output}")
endif()

string(REPLACE "|" ";" headers "${HEADERS}")
foreach(page index.html examples.html)
  if(NOT EXISTS ${WORK_DIR}/html/${page})
    message(FATAL_ERROR "the reference has no ${page}")
  endif()
endforeach()
foreach(header IN LISTS headers)
  get_filename_component(name ${header} NAME_WE)
  if(NOT EXISTS ${WORK_DIR}/html/${name}_8h.html)
    message(FATAL_ERROR "the reference has no page for ${header}: does it open with a \\file comment?")
  endif()
endforeach()
list(LENGTH headers count)
message(STATUS "the reference covers ${count} headers")
