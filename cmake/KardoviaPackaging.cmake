# Debian packages, one for each install component, made by `cpack -G DEB` from a Release build
# with the prefix /usr (scripts/debian-packages does that and checks them):
#   libkardovia-core1        core        libkardovia_core.so.1
#   libkardovia-widgets1     widgets     libkardovia_widgets.so.1, the English translation
#   libkardovia-sql1         sql         libkardovia_sql.so.1
#   libkardovia-dev          development headers, the CMake package, pkg-config files, examples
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

set(kardovia_package_core libkardovia-core${PROJECT_VERSION_MAJOR})
set(kardovia_package_widgets libkardovia-widgets${PROJECT_VERSION_MAJOR})
set(kardovia_package_sql libkardovia-sql${PROJECT_VERSION_MAJOR})
set(kardovia_package_development libkardovia-dev)
set(kardovia_package_designer kardovia-designer-plugin)
set(kardovia_package_tools kardovia-tools)

set(kardovia_components core)
if(TARGET kardovia_widgets)
  list(APPEND kardovia_components widgets)
endif()
if(TARGET kardovia_sql_library)
  list(APPEND kardovia_components sql)
endif()
list(APPEND kardovia_components development)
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
foreach(library kardovia_core kardovia_widgets kardovia_sql_library)
  if(TARGET ${library})
    get_target_property(built_in ${library} BINARY_DIR)
    list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${built_in})
  endif()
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

# Every library package tells the dynamic linker's cache to look again once it is installed.
file(WRITE ${PROJECT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_CORE_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/triggers)
set(CPACK_DEBIAN_WIDGETS_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/triggers)
set(CPACK_DEBIAN_SQL_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/triggers)

set(exact "(= ${KARDOVIA_DEBIAN_VERSION})")
set(CPACK_DEBIAN_CORE_PACKAGE_NAME ${kardovia_package_core})
set(CPACK_DEBIAN_CORE_PACKAGE_SECTION libs)
kardovia_debian_description(CORE "record navigator for desktop forms - core library"
  "Kardovia is a record-navigator control for C++ desktop forms: a table of text records shared by every control of a thread, a cursor over it, a plain text file format and an automation surface through which hosts and scripts drive it by member name. This package holds the core library, which needs the C++ standard library only.")
set(CPACK_DEBIAN_WIDGETS_PACKAGE_NAME ${kardovia_package_widgets})
set(CPACK_DEBIAN_WIDGETS_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_WIDGETS_PACKAGE_DEPENDS "${kardovia_package_core} ${exact}")
kardovia_debian_description(WIDGETS "record navigator for desktop forms - Qt 6 widgets library"
  "Kardovia is a record-navigator control for C++ desktop forms. This package holds its Qt 6 Widgets face, KardoWidget with its navigation bar and record entry dialog, the table as a Qt item model, and the English translation of its texts.")
set(CPACK_DEBIAN_SQL_PACKAGE_NAME ${kardovia_package_sql})
set(CPACK_DEBIAN_SQL_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_SQL_PACKAGE_DEPENDS "${kardovia_package_widgets} ${exact}")
kardovia_debian_description(SQL "record navigator for desktop forms - Qt 6 SQL library"
  "Kardovia is a record-navigator control for C++ desktop forms. This package holds the rules its navigator follows over a Qt SQL table model: changes stored in each edit strategy, every pending change stored in one transaction or kept whole, records found again by their keys, and database errors told by their native codes.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${kardovia_package_development})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)
set(development_depends "${kardovia_package_core} ${exact}")
if(TARGET kardovia_widgets)
  string(APPEND development_depends ", ${kardovia_package_widgets} ${exact}, qt6-base-dev")
endif()
if(TARGET kardovia_sql_library)
  string(APPEND development_depends ", ${kardovia_package_sql} ${exact}")
endif()
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${development_depends}")
kardovia_debian_description(DEVELOPMENT "record navigator for desktop forms - development files"
  "Kardovia is a record-navigator control for C++ desktop forms. This package holds the headers, the CMake package (find_package(Kardovia COMPONENTS Core Widgets Sql)), the pkg-config files and example programs that build against them.")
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
