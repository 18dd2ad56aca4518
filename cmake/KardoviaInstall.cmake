# Installs the libraries, the programs, the CMake package that consumers find with
# find_package(Kardovia 1.1 COMPONENTS Core Widgets Sql) and a pkg-config file per library. The
# public headers install themselves (kardovia_public_headers).
include(CMakePackageConfigHelpers)

set(KARDOVIA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kardovia)
set(KARDOVIA_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# pkg-config files find the prefix from where they lie, so an install can be moved.
file(RELATIVE_PATH KARDOVIA_PC_PREFIX /prefix/${KARDOVIA_PKGCONFIG_DIR} /prefix)

# kardovia_install_component(target Component): the library, its targets file and its .pc file.
function(kardovia_install_component target component)
  string(TOLOWER ${component} lower)
  # Install components, one for each Debian package: the library itself is the component's
  # own (core, widgets, sql); what building against it takes is development.
  install(TARGETS ${target} EXPORT Kardovia${component}Targets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${lower} NAMELINK_COMPONENT development
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  install(EXPORT Kardovia${component}Targets NAMESPACE Kardovia:: DESTINATION ${KARDOVIA_CMAKE_DIR}
          COMPONENT development)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/kardovia-${lower}.pc.in
                 ${PROJECT_BINARY_DIR}/kardovia-${lower}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/kardovia-${lower}.pc DESTINATION ${KARDOVIA_PKGCONFIG_DIR}
          COMPONENT development)
endfunction()

kardovia_install_component(kardovia_core Core)
if(TARGET kardovia_widgets)
  kardovia_install_component(kardovia_widgets Widgets)
endif()
if(TARGET kardovia_sql_library)
  kardovia_install_component(kardovia_sql_library Sql)
endif()

file(RELATIVE_PATH KARDOVIA_BIN_TO_LIB /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
foreach(program kardovia-script kardovia-demo)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${KARDOVIA_BIN_TO_LIB}")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  endif()
endforeach()

# The licence and the changelog beside the API reference, which KardoviaDocs.cmake installs.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KardoviaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KardoviaConfig.cmake INSTALL_DESTINATION ${KARDOVIA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KardoviaConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KardoviaConfig.cmake ${PROJECT_BINARY_DIR}/KardoviaConfigVersion.cmake
        DESTINATION ${KARDOVIA_CMAKE_DIR} COMPONENT development)

# The examples, each a project of its own that builds against the installed package, with the
# table they open.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        COMPONENT development)
