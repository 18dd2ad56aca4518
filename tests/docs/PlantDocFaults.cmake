cmake_minimum_required(VERSION 3.25)
# Adds one planted header at a time to the reference's input (DOXYFILE) and runs DOXYGEN on
# it: a fully documented plant must pass, and each fault must fail the build with a message
# that names what is wrong.
set(documented "/// \\file\n/// A planted header.\nnamespace kardovia {\n/// A planted class.\nclass Planted {\n  public:\n    /// Documented.\n    void documented();\n};\n} // namespace kardovia\n")

include(${CMAKE_CURRENT_LIST_DIR}/RunReference.cmake)

function(run_doxygen header out)
  file(WRITE ${WORK_DIR}-plant/Planted.h "${header}")
  run_reference(${WORK_DIR} "INPUT += \"${WORK_DIR}-plant/Planted.h\"\n" run)
  set(${out}_result ${run_result} PARENT_SCOPE)
  set(${out}_output "${run_output}" PARENT_SCOPE)
endfunction()

run_doxygen("${documented}" clean)
if(NOT clean_result EQUAL 0)
  message(FATAL_ERROR "the reference fails with a documented plant:\n${clean_output}")
endif()

# plant(NAME INSIDE AFTER NAMED): the documented header with INSIDE added to its class and
# AFTER after it must fail, with a message about the plant that names NAMED.
function(plant name inside after named)
  string(REPLACE "    void documented();\n" "    void documented();\n    ${inside}\n" header "${documented}")
  string(APPEND header "${after}\n")
  run_doxygen("${header}" planted)
  if(planted_result EQUAL 0 OR NOT planted_output MATCHES "Planted[^\n]*${named}")
    message(FATAL_ERROR "the reference let a planted ${name} through (${planted_result}):\n${planted_output}")
  endif()
  message(STATUS "refused: ${name} (${named})")
endfunction()

plant("member" "void plantedMember();" "" plantedMember)
plant("free function" "" "namespace kardovia {\nvoid plantedFunction();\n}" plantedFunction)
plant("signal" "Q_SIGNALS:\n    void plantedSignal();" "" plantedSignal)
plant("enum value" "/// Documented.\n    enum class Kind { Known, ///< documented\n        plantedValue };" "" plantedValue)
plant("broken reference" "/// See \\ref plantedNowhere.\n    void referring();" "" plantedNowhere)
