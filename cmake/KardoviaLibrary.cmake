# How the libraries are made. Each is compiled once, as an object library; its objects go into
# the library hosts link (shared unless BUILD_SHARED_LIBS is off, position independent either
# way) and straight into the tests and benchmarks, which reach what the library keeps hidden.
include(GenerateExportHeader)

# Generated headers, and a forwarding header for each public one, so that the build sees
# <kardovia/Name.h> as an install does.
set(KARDOVIA_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)

function(kardovia_objects name)
  add_library(${name} OBJECT)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${KARDOVIA_INCLUDE_DIR})
endfunction()

# kardovia_library(name Component objects): Kardovia::Component made of those objects, with
# the macro KARDOVIA_COMPONENT_EXPORT in <kardovia/ComponentExport.h>.
function(kardovia_library name component objects)
  add_library(${name} $<TARGET_OBJECTS:${objects}>)
  add_library(Kardovia::${component} ALIAS ${name})
  string(TOUPPER ${component} upper)
  set(header ${KARDOVIA_INCLUDE_DIR}/kardovia/${component}Export.h)
  generate_export_header(${name} BASE_NAME KARDOVIA_${upper} EXPORT_FILE_NAME ${header})
  # Installed, the widgets library finds the core beside it, wherever the prefix lies.
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} EXPORT_NAME ${component} INSTALL_RPATH "$ORIGIN")
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${KARDOVIA_INCLUDE_DIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  # The public headers are C++20: a consumer that links the target compiles as C++20 at least.
  target_compile_features(${name} PUBLIC cxx_std_20)
  if(NOT BUILD_SHARED_LIBS)
    target_compile_definitions(${name} PUBLIC KARDOVIA_${upper}_STATIC_DEFINE)
    target_compile_definitions(${objects} PUBLIC KARDOVIA_${upper}_STATIC_DEFINE)
  endif()
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kardovia COMPONENT development)
endfunction()

# kardovia_public_headers(Header.h ...): headers of the current folder that consumers include
# as <kardovia/Header.h>; the only headers installed.
function(kardovia_public_headers)
  foreach(header ${ARGN})
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    file(RELATIVE_PATH inTree ${PROJECT_SOURCE_DIR} ${source})
    file(CONFIGURE OUTPUT ${KARDOVIA_INCLUDE_DIR}/kardovia/${header} CONTENT "#include \"${source}\"\n")
    install(FILES ${source} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kardovia COMPONENT development)
    set_property(GLOBAL APPEND PROPERTY KARDOVIA_PUBLIC_HEADERS ${inTree})
  endforeach()
endfunction()
