# Installs BUILD_DIR into WORK_DIR/prefix, configures and builds each consumer project of
# SOURCE_DIR named in CONSUMERS against it, and runs it.
file(REMOVE_RECURSE ${WORK_DIR})
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
# One consumer of the core alone, one of the widgets; both report the same control state.
foreach(consumer ${CONSUMERS})
  set(build ${WORK_DIR}/build-${consumer})
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/${consumer} -B ${build} -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix)
  run(${CMAKE_COMMAND} --build ${build})
  run(${build}/consumer)
  if(NOT last_output MATCHES "Count 2, caption Запись № 2")
    message(FATAL_ERROR "unexpected output from ${consumer}: ${last_output}")
  endif()
  message(STATUS "${consumer} said: ${last_output}")
endforeach()
