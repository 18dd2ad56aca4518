# Installs the libraries, the programs, the CMake package that consumers find with
# find_package(Kardovia 2.0 COMPONENTS Core Models Widgets Sql), a pkg-config file per library
# and the documentation. The public headers install themselves (kardovia_public_headers).
include(CMakePackageConfigHelpers)

set(KARDOVIA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kardovia)
set(KARDOVIA_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# pkg-config files find the prefix from where they lie, so an install can be moved.
file(RELATIVE_PATH KARDOVIA_PC_PREFIX /prefix/${KARDOVIA_PKGCONFIG_DIR} /prefix)

# The components this build made, in an order where each needs only those before it, and for
# each its library target (the one Kardovia::Component stands for), the components it links
# and the Qt modules it links. The CMake package, the pkg-config files and the Debian packages
# all take a component's dependencies from here, that is from what its target links.
set(KARDOVIA_COMPONENTS "")
foreach(component Core Models Widgets Sql)
  if(TARGET Kardovia::${component})
    get_target_property(target Kardovia::${component} ALIASED_TARGET)
    set(KARDOVIA_${component}_TARGET ${target})
    list(APPEND KARDOVIA_COMPONENTS ${component})
  endif()
endforeach()
foreach(component IN LISTS KARDOVIA_COMPONENTS)
  get_target_property(links ${KARDOVIA_${component}_TARGET} LINK_LIBRARIES)
  set(needs "")
  set(qt "")
  foreach(link IN LISTS links)
    foreach(lower IN LISTS KARDOVIA_COMPONENTS)
      if(link STREQUAL KARDOVIA_${lower}_TARGET OR link STREQUAL "Kardovia::${lower}")
        list(APPEND needs ${lower})
      endif()
    endforeach()
    if(link MATCHES "^Qt6::([A-Za-z]+)$")
      list(APPEND qt ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES needs)
  list(REMOVE_DUPLICATES qt)
  set(KARDOVIA_${component}_NEEDS ${needs})
  set(KARDOVIA_${component}_QT ${qt})
endforeach()

# kardovia_install_component(Component): the library, its targets file and its .pc file, whose
# Requires line names the components and the Qt modules the library links.
function(kardovia_install_component component)
  set(target ${KARDOVIA_${component}_TARGET})
  string(TOLOWER ${component} lower)
  # Install components, one for each Debian package: the library itself is the component's
  # own (core, models, widgets, sql); what building against it takes is development.
  install(TARGETS ${target} EXPORT Kardovia${component}Targets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${lower} NAMELINK_COMPONENT development
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  install(EXPORT Kardovia${component}Targets NAMESPACE Kardovia:: DESTINATION ${KARDOVIA_CMAKE_DIR}
          COMPONENT development)
  set(requires "")
  foreach(needed IN LISTS KARDOVIA_${component}_NEEDS)
    string(TOLOWER ${needed} needed)
    list(APPEND requires "kardovia-${needed} = ${PROJECT_VERSION}")
  endforeach()
  foreach(module IN LISTS KARDOVIA_${component}_QT)
    list(APPEND requires "Qt6${module}")
  endforeach()
  list(JOIN requires ", " KARDOVIA_PC_REQUIRES)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/kardovia-${lower}.pc.in
                 ${PROJECT_BINARY_DIR}/kardovia-${lower}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/kardovia-${lower}.pc DESTINATION ${KARDOVIA_PKGCONFIG_DIR}
          COMPONENT development)
endfunction()

foreach(component IN LISTS KARDOVIA_COMPONENTS)
  kardovia_install_component(${component})
endforeach()

file(RELATIVE_PATH KARDOVIA_BIN_TO_LIB /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
foreach(program kardovia-script kardovia-demo)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${KARDOVIA_BIN_TO_LIB}")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  endif()
endforeach()

# What the CMake package knows of each component: the components and the Qt modules it needs.
list(JOIN KARDOVIA_COMPONENTS " " built)
set(KARDOVIA_CONFIG_COMPONENTS "set(_kardovia_built ${built})")
foreach(component IN LISTS KARDOVIA_COMPONENTS)
  list(JOIN KARDOVIA_${component}_NEEDS " " needs)
  list(JOIN KARDOVIA_${component}_QT " " qt)
  string(APPEND KARDOVIA_CONFIG_COMPONENTS "\nset(_kardovia_${component}_needs ${needs})"
                "\nset(_kardovia_${component}_qt ${qt})")
endforeach()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KardoviaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KardoviaConfig.cmake INSTALL_DESTINATION ${KARDOVIA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KardoviaConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KardoviaConfig.cmake ${PROJECT_BINARY_DIR}/KardoviaConfigVersion.cmake
        DESTINATION ${KARDOVIA_CMAKE_DIR} COMPONENT development)

# The documentation folder (share/doc/Kardovia, or the doc package's own folder): the README
# with the pages and pictures of docs/ it links to, the changelog, the API reference that the
# docs target made in BUILD/docs/html (an install before it has none), and the examples, each a
# project of its own that builds against the installed package, with the table they open. The
# licence and the changelog lie there too, outside the Debian packages: their copyright file
# holds the licence, and the doc package holds the changelog as Debian names it, changelog.gz.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT doc)
file(GLOB kardovia_doc_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${kardovia_doc_pages} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT doc)
install(DIRECTORY ${KARDOVIA_DOCS_OUTPUT}/html/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/html COMPONENT doc OPTIONAL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT doc)
