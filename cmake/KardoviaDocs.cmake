# The API reference, made by Doxygen from the installed headers with the README as its front
# page and the example programs as its examples: `cmake --build BUILD --target docs` (or
# kardovia_docs, the name it has in a project that builds Kardovia as a subproject) writes
# BUILD/docs/html, which the install then copies under the documentation folder. The headers
# come from kardovia_public_headers, so a header that is installed is a header that is read.
find_package(Doxygen QUIET)

set(KARDOVIA_DOCS_OUTPUT ${PROJECT_BINARY_DIR}/docs)
get_property(kardovia_public_headers GLOBAL PROPERTY KARDOVIA_PUBLIC_HEADERS)
set(docs_input ${PROJECT_SOURCE_DIR}/README.md ${KARDOVIA_INCLUDE_DIR}/kardovia/Version.h)
set(docs_include_paths ${KARDOVIA_INCLUDE_DIR}/kardovia)
foreach(header IN LISTS kardovia_public_headers)
  list(APPEND docs_input ${PROJECT_SOURCE_DIR}/${header})
  get_filename_component(folder ${PROJECT_SOURCE_DIR}/${header} DIRECTORY)
  list(APPEND docs_include_paths ${folder})
endforeach()
list(REMOVE_DUPLICATES docs_include_paths)

# Every file of every example program is an \example of the reference, listed on its Examples
# page, with the comment a source opens with as its description.
file(GLOB example_files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${PROJECT_SOURCE_DIR}/examples
     ${PROJECT_SOURCE_DIR}/examples/*/*.cpp ${PROJECT_SOURCE_DIR}/examples/*/*.h
     ${PROJECT_SOURCE_DIR}/examples/*/*.ui ${PROJECT_SOURCE_DIR}/examples/*/CMakeLists.txt)
set(examples_text "")
foreach(example IN LISTS example_files)
  get_filename_component(folder ${example} DIRECTORY)
  set(description "")
  if(example MATCHES "[.](cpp|h)$")
    file(STRINGS ${PROJECT_SOURCE_DIR}/examples/${example} lines)
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^//")
        break()
      endif()
      string(REGEX REPLACE "^// ?" "" line "${line}")
      string(APPEND description " ${line}")
    endforeach()
    # Characters Doxygen would read as commands or markup stand for themselves.
    string(REGEX REPLACE "([\\\\@<>&#%$])" "\\\\\\1" description "${description}")
  elseif(example MATCHES "CMakeLists[.]txt$")
    set(description " How ${folder} is built against an installed Kardovia.")
  else()
    set(description " A form of ${folder}.")
  endif()
  string(APPEND examples_text "/** \\example ${example}\n${description}\n */\n")
endforeach()
set(examples_page ${KARDOVIA_DOCS_OUTPUT}/examples.dox)
file(WRITE ${examples_page}.new "${examples_text}")
file(COPY_FILE ${examples_page}.new ${examples_page} ONLY_IF_DIFFERENT)
list(APPEND docs_input ${examples_page})

# Doxygen reads a list separated by blanks, each path quoted.
list(TRANSFORM docs_input REPLACE "(.+)" "\"\\1\"")
list(TRANSFORM docs_include_paths REPLACE "(.+)" "\"\\1\"")
list(JOIN docs_input " " KARDOVIA_DOCS_INPUT)
list(JOIN docs_include_paths " " KARDOVIA_DOCS_INCLUDE_PATHS)

set(KARDOVIA_DOXYFILE ${PROJECT_BINARY_DIR}/Doxyfile)
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${KARDOVIA_DOXYFILE} @ONLY)

if(DOXYGEN_FOUND)
  add_custom_target(kardovia_docs
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${KARDOVIA_DOCS_OUTPUT}/html
    COMMAND Doxygen::doxygen ${KARDOVIA_DOXYFILE}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    COMMENT "Making the API reference in ${KARDOVIA_DOCS_OUTPUT}/html"
    VERBATIM)
  # Built as a subproject, Kardovia leaves the short name to the project around it.
  if(PROJECT_IS_TOP_LEVEL)
    add_custom_target(docs DEPENDS kardovia_docs)
  endif()
else()
  message(STATUS "Kardovia: no docs target (it needs doxygen)")
endif()

install(DIRECTORY ${KARDOVIA_DOCS_OUTPUT}/html/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/html OPTIONAL)
