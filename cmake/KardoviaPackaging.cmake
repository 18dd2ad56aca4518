# Debian packages, one for each install component, made by `cpack -G DEB` from a Release build
# with the prefix /usr and the documentation folder share/doc/kardovia-doc
# (scripts/debian-packages does that and checks them):
#   libkardovia-core2        core        libkardovia_core.so.2
#   libkardovia-models2      models      libkardovia_models.so.2
#   libkardovia-widgets2     widgets     libkardovia_widgets.so.2, the English translation
#   libkardovia-sql2         sql         libkardovia_sql.so.2
#   libkardovia-dev          development headers, the CMake package, pkg-config files
#   kardovia-doc             doc         the API reference, the README with its pages, the
#                                        changelog and the examples
#   kardovia-designer-plugin designer    the Designer plugin, in Qt's own plugin folder
#   kardovia-tools           tools       kardovia-script, kardovia-demo and its example table
#                                        (with Qt Sql's SQLite driver; PostgreSQL's recommended)
# Library dependencies come from dpkg-shlibdeps; each package also depends on the exact
# version of the packages of this build it uses.
option(KARDOVIA_DEBIAN_FILES
       "Install what every Debian package carries (its copyright and changelog in share/doc/PACKAGE)" OFF)
set(KARDOVIA_DEBIAN_MAINTAINER "The Kardovia authors <kardovia-authors@example.org>" CACHE STRING
    "The Maintainer field of the Debian packages")

set(KARDOVIA_DEBIAN_RELEASE 1)
set(KARDOVIA_DEBIAN_VERSION ${PROJECT_VERSION}-${KARDOVIA_DEBIAN_RELEASE})

# A library's package carries the SONAME's number, so that programs built against another
# major version keep theirs.
foreach(component IN LISTS KARDOVIA_COMPONENTS)
  string(TOLOWER ${component} lower)
  set(kardovia_package_${lower} libkardovia-${lower}${PROJECT_VERSION_MAJOR})
endforeach()
set(kardovia_package_development libkardovia-dev)
set(kardovia_package_doc kardovia-doc)
set(kardovia_package_designer kardovia-designer-plugin)
set(kardovia_package_tools kardovia-tools)

string(TOLOWER "${KARDOVIA_COMPONENTS}" kardovia_components)
list(APPEND kardovia_components development doc)
if(TARGET kardovia_designer)
  list(APPEND kardovia_components designer)
endif()
if(TARGET kardovia-demo OR TARGET kardovia-script)
  list(APPEND kardovia_components tools)
endif()

if(KARDOVIA_DEBIAN_FILES)
  # The date of the build, or SOURCE_DATE_EPOCH's for a build that must come out the same.
  string(TIMESTAMP KARDOVIA_DEBIAN_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog.Debian @ONLY)
  find_program(KARDOVIA_GZIP gzip REQUIRED)
  execute_process(COMMAND ${KARDOVIA_GZIP} -9nc ${PROJECT_BINARY_DIR}/debian/changelog.Debian
                  OUTPUT_FILE ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
  foreach(component IN LISTS kardovia_components)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${kardovia_package_${component}} COMPONENT ${component})
  endforeach()
  # Kardovia's own changelog, in the doc package.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
  execute_process(COMMAND ${KARDOVIA_GZIP} -9nc ${PROJECT_SOURCE_DIR}/CHANGELOG.md
                  OUTPUT_FILE ${PROJECT_BINARY_DIR}/debian/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${kardovia_package_doc} COMPONENT doc)
  # lintian takes -fPIC in a .pc file's Cflags for a flag of the package's own build that leaks
  # out. Here it is what Qt asks of every program that uses it (Qt's CMake targets give it to
  # theirs; its .pc files do not): see the .pc files.
  file(WRITE ${PROJECT_BINARY_DIR}/debian/lintian-overrides-development
       "${kardovia_package_development}: pkg-config-bad-directive -fPIC [*/pkgconfig/kardovia-*.pc]\n")
  install(FILES ${PROJECT_BINARY_DIR}/debian/lintian-overrides-development
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${kardovia_package_development}
          COMPONENT development)
endif()

set(CPACK_PACKAGE_NAME kardovia)
set(CPACK_PACKAGE_VENDOR "The Kardovia authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KARDOVIA_DEBIAN_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${kardovia_components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KARDOVIA_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KARDOVIA_DEBIAN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds the libraries of this build that another of its packages will hold.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS)
foreach(component IN LISTS KARDOVIA_COMPONENTS)
  get_target_property(built_in ${KARDOVIA_${component}_TARGET} BINARY_DIR)
  list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${built_in})
endforeach()
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

# kardovia_debian_description(COMPONENT synopsis text): the package's description, its text
# broken into lines that a package tool shows without wrapping them.
function(kardovia_debian_description component synopsis text)
  string(REPLACE " " ";" words "${text}")
  set(lines "${synopsis}")
  set(line "")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(line AND length GREATER 72)
      string(APPEND lines "\n${line}")
      set(line "${word}")
    elseif(line)
      string(APPEND line " ${word}")
    else()
      set(line "${word}")
    endif()
  endforeach()
  string(APPEND lines "\n${line}")
  set(CPACK_COMPONENT_${component}_DESCRIPTION "${lines}" PARENT_SCOPE)
endfunction()

# Every library package tells the dynamic linker's cache to look again once it is installed,
# and depends on the exact version of the packages of the components its library links.
file(WRITE ${PROJECT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
set(exact "(= ${KARDOVIA_DEBIAN_VERSION})")
foreach(component IN LISTS KARDOVIA_COMPONENTS)
  string(TOUPPER ${component} upper)
  string(TOLOWER ${component} lower)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${kardovia_package_${lower}})
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/triggers)
  set(depends "")
  foreach(needed IN LISTS KARDOVIA_${component}_NEEDS)
    string(TOLOWER ${needed} needed)
    list(APPEND depends "${kardovia_package_${needed}} ${exact}")
  endforeach()
  list(JOIN depends ", " depends)
  set(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS "${depends}")
endforeach()
kardovia_debian_description(CORE "record navigator for desktop forms - core library"
  "Kardovia is a record-navigator control for C++ desktop forms: a table of text records shared by every control of a thread, a cursor over it, a plain text file format and an automation surface through which hosts and scripts drive it by member name. This package holds the core library, which needs the C++ standard library only.")
kardovia_debian_description(MODELS "record navigator for desktop forms - Qt 6 Core models library"
  "Kardovia is a record-navigator control for C++ desktop forms. This package holds what its navigator needs of a Qt item model, over Qt Core alone: the adapter of a model's rules with its failures and row states, the cursor that follows a model and finds its record again, and the mapping through chains of proxy models.")
kardovia_debian_description(WIDGETS "record navigator for desktop forms - Qt 6 widgets library"
  "Kardovia is a record-navigator control for C++ desktop forms. This package holds its Qt 6 Widgets face: the model navigator over any Qt item model, KardoWidget with its navigation bar and record entry dialog, the table as a Qt item model, and the English translation of its texts.")
kardovia_debian_description(SQL "record navigator for desktop forms - Qt 6 SQL library"
  "Kardovia is a record-navigator control for C++ desktop forms. This package holds the rules its navigator follows over a Qt SQL table model: changes stored in each edit strategy, every pending change stored in one transaction or kept whole, records found again by their keys, and database errors told by their native codes.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${kardovia_package_development})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)
set(development_depends "")
foreach(component IN LISTS KARDOVIA_COMPONENTS)
  string(TOLOWER ${component} lower)
  list(APPEND development_depends "${kardovia_package_${lower}} ${exact}")
endforeach()
if(TARGET kardovia_widgets)
  list(APPEND development_depends qt6-base-dev)
endif()
list(JOIN development_depends ", " development_depends)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${development_depends}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS ${kardovia_package_doc})
kardovia_debian_description(DEVELOPMENT "record navigator for desktop forms - development files"
  "Kardovia is a record-navigator control for C++ desktop forms. This package holds the headers, the CMake package (find_package(Kardovia 2.0 COMPONENTS Core Models Widgets Sql)) and the pkg-config files.")
set(CPACK_DEBIAN_DOC_PACKAGE_NAME ${kardovia_package_doc})
set(CPACK_DEBIAN_DOC_PACKAGE_SECTION doc)
set(CPACK_DEBIAN_DOC_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DOC_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DOC_PACKAGE_SUGGESTS ${kardovia_package_development})
kardovia_debian_description(DOC "record navigator for desktop forms - documentation and examples"
  "Kardovia is a record-navigator control for C++ desktop forms. This package holds its API reference in HTML, the README with the pages it links to, the changelog, and the example programs, each a CMake project that builds against the development package.")
set(CPACK_DEBIAN_DESIGNER_PACKAGE_NAME ${kardovia_package_designer})
set(CPACK_DEBIAN_DESIGNER_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_DESIGNER_PACKAGE_DEPENDS "${kardovia_package_widgets} ${exact}")
kardovia_debian_description(DESIGNER "record navigator for desktop forms - Qt Designer plugin"
  "Kardovia is a record-navigator control for C++ desktop forms. This package holds the plugin that puts KardoWidget in Qt Designer's widget box and lets QUiLoader make it from a form at run time; it lies in Qt's own plugin folder, where both find it.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${kardovia_package_tools})
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(tools_depends "${kardovia_package_widgets} ${exact}")
if(TARGET kardovia-demo)
  # The demo's database tab opens SQLite files through Qt Sql's driver, which Qt loads as a
  # plugin (no library dependency finds it); PostgreSQL's driver only for a server's URL.
  string(APPEND tools_depends ", ${kardovia_package_sql} ${exact}, libqt6sql6-sqlite")
  set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS "libqt6sql6-psql")
endif()
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${tools_depends}")
kardovia_debian_description(TOOLS "record navigator for desktop forms - script host and demo"
  "Kardovia is a record-navigator control for C++ desktop forms. This package holds kardovia-script, which runs JavaScript files that drive the control through its automation surface, and kardovia-demo, a demo host form with an example table and a tab over an SQLite file or a PostgreSQL table.")
include(CPack)
