# run_reference(WORK_DIR EXTRA OUT): runs DOXYGEN on DOXYFILE with its output in WORK_DIR and
# the lines EXTRA added to the configuration. OUT_result is 0 only when Doxygen passed, which
# it does only without a warning, and when no enum value is undocumented, which Doxygen does
# not warn of itself; OUT_output holds what Doxygen said and the enum values found bare.
function(run_reference work_dir extra out)
  file(REMOVE_RECURSE ${work_dir})
  file(MAKE_DIRECTORY ${work_dir})
  file(WRITE ${work_dir}/Doxyfile "@INCLUDE = \"${DOXYFILE}\"\nOUTPUT_DIRECTORY = \"${work_dir}\"\n"
                                  "GENERATE_XML = YES\nXML_PROGRAMLISTING = NO\n${extra}")
  execute_process(COMMAND ${DOXYGEN} ${work_dir}/Doxyfile WORKING_DIRECTORY ${work_dir}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0 AND output MATCHES "warning|error")
    set(result 1)
  endif()
  # An enum value without a description has nothing but blanks in both of its descriptions.
  file(GLOB pages ${work_dir}/xml/*.xml)
  foreach(page IN LISTS pages)
    file(READ ${page} xml)
    string(REGEX MATCHALL
      "<enumvalue [^>]*>[ \n]*<name>[^<]*</name>([ \n]|<initializer>[^<]*</initializer>)*<briefdescription>[ \n]*</briefdescription>[ \n]*<detaileddescription>[ \n]*</detaileddescription>"
      bare "${xml}")
    foreach(value IN LISTS bare)
      string(REGEX REPLACE ".*<name>([^<]*)</name>.*" "\\1" name "${value}")
      get_filename_component(page_name ${page} NAME)
      string(APPEND output "${page_name}: enum value ${name} is not documented\n")
      set(result 1)
    endforeach()
  endforeach()
  set(${out}_result ${result} PARENT_SCOPE)
  set(${out}_output "${output}" PARENT_SCOPE)
endfunction()
