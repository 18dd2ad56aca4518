# How the libraries are made. Each layer is an object library of its own (kardovia_ground,
# kardovia_platform, ...), compiled once; the libraries hosts link are composed of those objects
# (shared unless BUILD_SHARED_LIBS is off, position independent either way), and the tests and
# benchmarks link the objects straight, so that they reach what the libraries keep hidden.
include(GenerateExportHeader)

# The generated headers and a forwarding header for each public one, so that the build sees
# <kardovia/Name.h> as an install does: what the libraries hand whoever links them in the build.
set(KARDOVIA_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)

# Each layer's include folders: BINARY_DIR/layers/LAYER holds LAYER, a link to the layer's
# source folder, and BINARY_DIR/layers/LAYER-public holds kardovia/ with the layer's own public
# headers. A layer target sees the
# folders of the layers it links and no other, and the source root is on no include path, so
# "store/RecordTable_p.h" from below the store, or <kardovia/Kardo.h> from below the control,
# does not build.
set(KARDOVIA_LAYERS_DIR ${PROJECT_BINARY_DIR}/layers)

# kardovia_drop_stale_forwards(folder): removes the forwarding headers in `folder` whose header is
# gone from the source tree (moved to another layer, say), so that a build folder configured
# before the move does not go on including a file that no longer exists.
function(kardovia_drop_stale_forwards folder)
  file(GLOB forwards ${folder}/*.h)
  foreach(forward ${forwards})
    file(STRINGS ${forward} line LIMIT_COUNT 1 REGEX "^#include \"")
    if(line MATCHES "^#include \"(.+)\"$")
      if(NOT EXISTS "${CMAKE_MATCH_1}")
        file(REMOVE ${forward})
      endif()
    endif()
  endforeach()
endfunction()
kardovia_drop_stale_forwards(${KARDOVIA_INCLUDE_DIR}/kardovia)

# The warnings and the instrumentation of Kardovia's own targets, never of a host that builds
# Kardovia as a subproject. Linked privately, and only in the build.
add_library(kardovia_build_options INTERFACE)
option(KARDOVIA_WERROR "Treat the compiler's warnings on Kardovia's own targets as errors" OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(kardovia_build_options INTERFACE -Wall -Wextra -Wpedantic $<$<BOOL:${KARDOVIA_WERROR}>:-Werror>)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports moved-from std::variant storage as maybe uninitialized; it is not.
  target_compile_options(kardovia_build_options INTERFACE -Wno-maybe-uninitialized)
endif()
if(KARDOVIA_SANITIZE)
  target_compile_options(kardovia_build_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kardovia_build_options INTERFACE -fsanitize=address,undefined)
endif()
if(KARDOVIA_BUILD_FUZZ)
  # Everything the fuzzer reaches is instrumented; only the fuzzer itself links libFuzzer's main.
  target_compile_options(kardovia_build_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kardovia_build_options INTERFACE -fsanitize=address,undefined)
endif()

# kardovia_own_target(target ...): Kardovia's warnings and instrumentation for those targets.
function(kardovia_own_target)
  foreach(target ${ARGN})
    target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:kardovia_build_options>)
  endforeach()
endfunction()

# A layer that must never see a widget (NO_WIDGETS below) compiles with this folder ahead of
# Qt's: every header of Qt Gui and Qt Widgets includes its module's global header first, and
# here that header stops the build. <QWidget> alone is not found at all, as the layer does not
# link Qt Widgets; <QtWidgets/QLabel> would be, through Qt's include folder.
set(KARDOVIA_NO_WIDGETS_DIR ${KARDOVIA_LAYERS_DIR}/no-widgets)
foreach(module QtGui/qtguiglobal.h QtWidgets/qtwidgetsglobal.h)
  file(CONFIGURE OUTPUT ${KARDOVIA_NO_WIDGETS_DIR}/${module} CONTENT
       "#error \"${module}: a layer without widgets includes a header of Qt Gui or Qt Widgets\"\n")
endforeach()

# kardovia_layer(layer [NO_WIDGETS] [BELOW lower ...] [HIDING lower ...] [SOURCES file ...]):
# the object library kardovia_LAYER of the current folder's sources, over the layers it names as
# below it. Those it hides are its own to use: the layers above it see nothing of them. A layer
# with NO_WIDGETS fails to build on any header of Qt Gui or Qt Widgets.
function(kardovia_layer layer)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_WIDGETS" "" "BELOW;HIDING;SOURCES")
  set(target kardovia_${layer})
  add_library(${target} OBJECT ${arg_SOURCES})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  set(folder ${KARDOVIA_LAYERS_DIR}/${layer})
  file(MAKE_DIRECTORY ${folder} ${folder}-public/kardovia)
  kardovia_drop_stale_forwards(${folder}-public/kardovia)
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${folder}/${layer} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${folder} ${folder}-public)
  if(arg_NO_WIDGETS)
    target_include_directories(${target} BEFORE PRIVATE ${KARDOVIA_NO_WIDGETS_DIR})
  endif()
  kardovia_own_target(${target})
  # The layers whose objects a program of this layer's objects needs: its own and all below.
  set(layers ${target})
  foreach(lower ${arg_BELOW} ${arg_HIDING})
    if(lower IN_LIST arg_HIDING)
      # Its public headers stay in sight, as they are to any host.
      target_link_libraries(${target} PRIVATE kardovia_${lower})
      target_include_directories(${target} PUBLIC ${KARDOVIA_LAYERS_DIR}/${lower}-public)
    else()
      target_link_libraries(${target} PUBLIC kardovia_${lower})
    endif()
    get_target_property(below kardovia_${lower} KARDOVIA_LAYERS)
    list(APPEND layers ${below})
  endforeach()
  list(REMOVE_DUPLICATES layers)
  set_target_properties(${target} PROPERTIES KARDOVIA_LAYERS "${layers}")
endfunction()

# kardovia_layer_objects(out layer ...): the object libraries of those layers and all below.
function(kardovia_layer_objects out)
  set(objects "")
  foreach(layer ${ARGN})
    get_target_property(layers kardovia_${layer} KARDOVIA_LAYERS)
    list(APPEND objects ${layers})
  endforeach()
  list(REMOVE_DUPLICATES objects)
  set(${out} ${objects} PARENT_SCOPE)
endfunction()

# kardovia_link_layers(target layer ...): the target links the objects of those layers and of
# all below them. An object library gives its objects only to whoever links it directly, so each
# is linked by name.
function(kardovia_link_layers target)
  kardovia_layer_objects(objects ${ARGN})
  target_link_libraries(${target} PRIVATE ${objects})
endfunction()

# kardovia_library(name Component layer ...): Kardovia::Component made of the objects of those
# layers, with the macro KARDOVIA_COMPONENT_EXPORT in <kardovia/ComponentExport.h>, which the
# first of the layers carries.
function(kardovia_library name component)
  set(layers ${ARGN})
  set(objects "")
  foreach(layer ${layers})
    list(APPEND objects $<TARGET_OBJECTS:kardovia_${layer}>)
  endforeach()
  add_library(${name} ${objects})
  add_library(Kardovia::${component} ALIAS ${name})
  kardovia_own_target(${name})
  string(TOUPPER ${component} upper)
  set(header ${KARDOVIA_INCLUDE_DIR}/kardovia/${component}Export.h)
  generate_export_header(${name} BASE_NAME KARDOVIA_${upper} EXPORT_FILE_NAME ${header})
  list(GET layers 0 first)
  kardovia_forward_header(${KARDOVIA_LAYERS_DIR}/${first}-public/kardovia/${component}Export.h ${header})
  # Installed, the widgets library finds the core beside it, wherever the prefix lies.
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} EXPORT_NAME ${component} INSTALL_RPATH "$ORIGIN")
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${KARDOVIA_INCLUDE_DIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  # The public headers are C++20: a consumer that links the target compiles as C++20 at least.
  target_compile_features(${name} PUBLIC cxx_std_20)
  if(NOT BUILD_SHARED_LIBS)
    target_compile_definitions(${name} PUBLIC KARDOVIA_${upper}_STATIC_DEFINE)
    foreach(layer ${layers})
      target_compile_definitions(kardovia_${layer} PUBLIC KARDOVIA_${upper}_STATIC_DEFINE)
    endforeach()
  endif()
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kardovia COMPONENT development)
endfunction()

# kardovia_forward_header(at header): a header at `at` that includes `header`.
function(kardovia_forward_header at header)
  file(CONFIGURE OUTPUT ${at} CONTENT "#include \"${header}\"\n")
endfunction()

# kardovia_public_headers(Header.h ...): headers of the current folder that consumers include
# as <kardovia/Header.h>; the only headers installed. The current folder is a layer's.
function(kardovia_public_headers)
  get_filename_component(layer ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(header ${ARGN})
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    file(RELATIVE_PATH inTree ${PROJECT_SOURCE_DIR} ${source})
    kardovia_forward_header(${KARDOVIA_INCLUDE_DIR}/kardovia/${header} ${source})
    kardovia_forward_header(${KARDOVIA_LAYERS_DIR}/${layer}-public/kardovia/${header} ${source})
    install(FILES ${source} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kardovia COMPONENT development)
    set_property(GLOBAL APPEND PROPERTY KARDOVIA_PUBLIC_HEADERS ${inTree})
  endforeach()
endfunction()
