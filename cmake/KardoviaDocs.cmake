# The API reference, made by Doxygen from the installed headers with docs/reference.md as its
# front page, docs/groups.dox grouping the classes, and the example programs as its examples: `cmake --build BUILD --target docs` (or
# kardovia_docs, the name it has in a project that builds Kardovia as a subproject) writes
# BUILD/docs/html, which the install then copies under the documentation folder. The headers
# come from kardovia_public_headers, so a header that is installed is a header that is read.
find_package(Doxygen QUIET)

set(KARDOVIA_DOCS_OUTPUT ${PROJECT_BINARY_DIR}/docs)
get_property(kardovia_public_headers GLOBAL PROPERTY KARDOVIA_PUBLIC_HEADERS)
# Doxygen reads a copy of each installed header from BUILD/docs/include/kardovia/, so that a
# class's page shows the include line a user writes, <kardovia/Name.h>. A header that changes
# is copied again as the build starts.
set(docs_headers ${KARDOVIA_DOCS_OUTPUT}/include)
set(docs_input ${PROJECT_SOURCE_DIR}/docs/reference.md ${PROJECT_SOURCE_DIR}/docs/groups.dox)
configure_file(${KARDOVIA_INCLUDE_DIR}/kardovia/Version.h ${docs_headers}/kardovia/Version.h COPYONLY)
list(APPEND docs_input ${docs_headers}/kardovia/Version.h)
foreach(header IN LISTS kardovia_public_headers)
  get_filename_component(name ${header} NAME)
  configure_file(${PROJECT_SOURCE_DIR}/${header} ${docs_headers}/kardovia/${name} COPYONLY)
  list(APPEND docs_input ${docs_headers}/kardovia/${name})
endforeach()
set(docs_include_paths ${docs_headers})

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


# The README's pictures, made by the demo's --screenshot under the offscreen platform:
# `cmake --build BUILD --target pictures` writes docs/demo.png (the form over the example
# contact list) and docs/demo-database.png (the tab "База данных" over the demo's own
# database, made afresh from the same list).
if(TARGET kardovia-demo)
  set(demo_env ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANGUAGE=)
  add_custom_target(kardovia_pictures
    COMMAND ${CMAKE_COMMAND} -E rm -f $<TARGET_FILE_DIR:kardovia-demo>/contacts.sqlite
    COMMAND ${demo_env} $<TARGET_FILE:kardovia-demo> --screenshot ${PROJECT_SOURCE_DIR}/docs/demo.png
            ${PROJECT_SOURCE_DIR}/examples/contacts.txt
    COMMAND ${demo_env} $<TARGET_FILE:kardovia-demo> --db $<TARGET_FILE_DIR:kardovia-demo>/contacts.sqlite
            --screenshot ${PROJECT_SOURCE_DIR}/docs/demo-database.png ${PROJECT_SOURCE_DIR}/examples/contacts.txt
    DEPENDS kardovia-demo
    COMMENT "Making docs/demo.png and docs/demo-database.png with kardovia-demo --screenshot"
    VERBATIM)
  if(PROJECT_IS_TOP_LEVEL)
    add_custom_target(pictures DEPENDS kardovia_pictures)
  endif()
endif()
