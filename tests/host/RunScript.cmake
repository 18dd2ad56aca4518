# Runs one script through kardovia-script and compares its standard output with the expected
# file, its exit code with EXIT, and (when given) its standard error with the STDERR regex.
# -DBIN=... -DSCRIPT=... -DEXPECTED=... -DEXIT=n -DWORKDIR=... [-DSTDERR=regex] [-DARGS=a|b]
string(REPLACE "|" ";" ARGS "${ARGS}")
execute_process(
  COMMAND ${BIN} ${SCRIPT} ${ARGS}
  WORKING_DIRECTORY ${WORKDIR}
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE code)
file(READ ${EXPECTED} expected)
set(failed "")
if(NOT out STREQUAL expected)
  string(APPEND failed "standard output differs\n--- expected\n${expected}--- got\n${out}")
endif()
if(NOT code STREQUAL EXIT)
  string(APPEND failed "exit code ${code}, expected ${EXIT}\n")
endif()
if(DEFINED STDERR)
  string(STRIP "${err}" err)
  if(NOT err MATCHES "${STDERR}")
    string(APPEND failed "standard error does not match '${STDERR}':\n${err}\n")
  endif()
elseif(NOT err STREQUAL "")
  string(APPEND failed "unexpected standard error:\n${err}\n")
endif()
if(failed)
  message(FATAL_ERROR "${SCRIPT}\n${failed}")
endif()
