cmake_minimum_required(VERSION 3.25)
# Installs BUILD_DIR into WORK_DIR/prefix and, against that install only:
# - builds and runs the CMake consumers: the core alone, also on CMake's default language
#   level; the models layer under Qt Core alone; the widgets, shown offscreen; a shared library
#   of a host's own that holds the control; two plugins loaded into one program; the SQL rules
#   over an SQLite database, which link no Qt Widgets where the models layer is a component;
# - builds and runs the core's consumer with Kardovia a subproject of its build
#   (add_subdirectory of the source folder), no install involved;
# - installs the Designer plugin into Qt's plugin folder under the prefix, finding the
#   libraries from there, and builds a form with the control that uic compiles and that loads
#   through the plugin on QT_PLUGIN_PATH;
# - builds every example as installed beside the documentation (each folder with a
#   CMakeLists.txt) and runs those whose output is known, checking what they print;
# - builds and runs the consumers of the core and of the SQL rules again, and a form that finds
#   the widgets with findChild and qobject_cast, found through pkg-config, with the flags
#   pkg-config gives and no others;
# - requires a version of another major number and an unknown component to be refused;
# - checks that every shared library carries the major version in its SONAME, exports the
#   public classes and none of the internals, and nothing an installed header does not declare.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(libdir ${prefix}/${LIBDIR})
string(REGEX MATCH "^[0-9]+" major "${VERSION}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_output what pattern)
  if(NOT last_output MATCHES "${pattern}")
    message(FATAL_ERROR "unexpected output from ${what}: ${last_output}")
  endif()
  message(STATUS "${what} said: ${last_output}")
endfunction()

function(cmake_consumer name pattern)
  set(build ${WORK_DIR}/build-${name})
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/${name} -B ${build} -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix} ${ARGN})
  run(${CMAKE_COMMAND} --build ${build})
  run(${build}/consumer)
  expect_output(${name} "${pattern}")
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The version as a pattern: its dots stand for themselves.
string(REPLACE "." "\\." version_pattern "${VERSION}")
set(core_said "^error 9, Count 2, caption Запись № 2, version ${version_pattern}\n$")
cmake_consumer(consumer "${core_said}")
cmake_consumer(standard-unset "${core_said}")
cmake_consumer(subproject "${core_said}" -DKARDOVIA_SOURCE_DIR=${SOURCE_DIR}/../.. -DCMAKE_BUILD_TYPE=Debug)

# check_no_widgets(file what): neither the file nor what it loads is Qt Widgets or Qt Gui.
function(check_no_widgets file what)
  run(ldd ${file})
  if(last_output MATCHES "libQt6(Widgets|Gui)")
    message(FATAL_ERROR "${what} loads Qt Widgets or Qt Gui:\n${last_output}")
  endif()
endfunction()
if(WITH_MODELS)
  cmake_consumer(models-consumer "^added at row 2, stored, rows 3, last Псков\n$")
  check_no_widgets(${WORK_DIR}/build-models-consumer/consumer "the models consumer")
endif()
if(WITH_WIDGETS)
  cmake_consumer(widgets-consumer "^shown, Count 2, caption Запись № 2\n$")
  cmake_consumer(library-consumer "^Count 2, caption Запись № 2\n$")
  if(SHARED) # static libraries give each plugin a table of its own
    cmake_consumer(two-libraries "^one table, one dialog, Count 3, record 2 Борис\n$")
  endif()
endif()
set(sql_said "^stored 2 records, last key 2, a duplicate refused on phone \\(2067\\)\n$")
if(WITH_SQL)
  if(WITH_MODELS)
    cmake_consumer(sql-consumer "${sql_said}" -DBUILT_OVER=Models)
  else()
    cmake_consumer(sql-consumer "${sql_said}" -DBUILT_OVER=Widgets)
  endif()
  if(WITH_MODELS)
    # Kardovia::Sql alone brings Kardovia::Models, and no widget.
    check_no_widgets(${WORK_DIR}/build-sql-consumer/consumer "the SQL consumer")
    run(readelf -d ${libdir}/libkardovia_sql.so.${major})
    if(last_output MATCHES "Qt6(Widgets|Gui)")
      message(FATAL_ERROR "libkardovia_sql.so.${major} needs Qt Widgets or Qt Gui:\n${last_output}")
    endif()
  endif()
endif()

if(WITH_DESIGNER)
  set(plugin ${prefix}/${QTPLUGINDIR}/designer/libkardovia_designer.so)
  if(NOT EXISTS ${plugin})
    message(FATAL_ERROR "the Designer plugin is not installed at ${plugin}")
  endif()
  run(ldd ${plugin})
  string(REGEX MATCH "libkardovia_widgets\\.so\\.${major} => ([^ \t\n]+)" found "${last_output}")
  set(found_at "${CMAKE_MATCH_1}")
  if(found_at)
    file(REAL_PATH ${found_at} found_at)
  endif()
  file(REAL_PATH ${libdir}/libkardovia_widgets.so.${major} installed)
  if(NOT found_at STREQUAL installed)
    message(FATAL_ERROR "the installed plugin does not find the installed widgets library:\n${last_output}")
  endif()
  set(ENV{QT_PLUGIN_PATH} ${prefix}/${QTPLUGINDIR})
  cmake_consumer(designer-form "^compiled: Заметки, loaded through the plugin: Заметки\n$")
  unset(ENV{QT_PLUGIN_PATH})
endif()

# The README's embedding example, beside no table and beside the shipped one, which it must
# leave as it was.
if(WITH_WIDGETS)
  set(build ${WORK_DIR}/build-embedding)
  set(example ${SOURCE_DIR}/../../examples/contacts.txt)
  file(SHA256 ${example} before)
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/../../examples/embedding -B ${build} -G ${GENERATOR}
      -DCMAKE_PREFIX_PATH=${prefix})
  run(${CMAKE_COMMAND} --build ${build})
  foreach(table "" ${example})
    execute_process(COMMAND ${build}/embedding ${table} --once WORKING_DIRECTORY ${build}
                    RESULT_VARIABLE result OUTPUT_VARIABLE last_output ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "the embedding example failed: ${last_output}\n${err}")
    endif()
    if(table STREQUAL "")
      expect_output(embedding "^no contacts.txt: a new table of 3 fields\n(ChangePosition: record 1\n)+added record 1: Новая запись, поле 1\nsaved 1 records to ")
    else()
      expect_output(embedding "^ChangePosition: record 1\nopened 25 records of 3 fields\n(ChangePosition: record [0-9]+\n)+added record 26: Новая запись, поле 1\nsaved 26 records to ")
    endif()
    string(REGEX MATCH "saved [0-9]+ records to ([^\n]+)" saved "${last_output}")
    file(REMOVE ${CMAKE_MATCH_1})
  endforeach()
  file(SHA256 ${example} after)
  if(NOT before STREQUAL after)
    message(FATAL_ERROR "the embedding example changed ${example}")
  endif()
endif()

# The examples as they are installed beside the documentation: every folder that holds a
# CMakeLists.txt is built against the install, unless it asks find_package for a component this
# build did not make; those whose output is known are run offscreen.
set(examples ${prefix}/${DOCDIR}/examples)
foreach(installed contacts.txt embedding/main.cpp core/main.cpp record-card/main.cpp designer-form/ContactsForm.ui
                  model-navigator/main.cpp sql-navigator/main.cpp)
  if(NOT EXISTS ${examples}/${installed})
    message(FATAL_ERROR "the examples are not installed: no ${examples}/${installed}")
  endif()
endforeach()
set(built_components Core)
foreach(component Models Widgets Sql)
  string(TOUPPER ${component} upper)
  if(WITH_${upper})
    list(APPEND built_components ${component})
  endif()
endforeach()
file(GLOB example_projects LIST_DIRECTORIES false RELATIVE ${examples} ${examples}/*/CMakeLists.txt)
set(built_examples 0)
foreach(project IN LISTS example_projects)
  get_filename_component(name ${project} DIRECTORY)
  file(READ ${examples}/${project} text)
  string(REGEX MATCHALL "find_package\\(Kardovia[^)]*\\)" requests "${text}")
  set(missing "")
  foreach(request IN LISTS requests)
    string(REGEX MATCH "COMPONENTS([^)]*)" components "${request}")
    separate_arguments(components UNIX_COMMAND "${CMAKE_MATCH_1}")
    foreach(component IN LISTS components)
      if(NOT component IN_LIST built_components AND NOT component STREQUAL "REQUIRED")
        list(APPEND missing ${component})
      endif()
    endforeach()
  endforeach()
  if(missing)
    message(STATUS "example ${name} not built: this build has no ${missing}")
    continue()
  endif()
  run(${CMAKE_COMMAND} -S ${examples}/${name} -B ${WORK_DIR}/example-${name} -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix})
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/example-${name})
  math(EXPR built_examples "${built_examples} + 1")
endforeach()
message(STATUS "${built_examples} examples built against the install")
function(example name program pattern)
  run(${WORK_DIR}/example-${name}/${program} ${ARGN})
  expect_output(example-${name} "${pattern}")
  set(last_output "${last_output}" PARENT_SCOPE)
endfunction()
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" work_pattern "${WORK_DIR}") # the folder as a pattern
example(core core-table
  "^made 3 records of 3 fields; record 2: Борис, 1991\nFields\\(4\\): error 9, Subscript out of range\n\\[Сохранение базы\\] База данных сохранена в текстовом файле:\r?\n${work_pattern}/kardovia-core-example\\.txt\nread back 3 records; the last: Вера, Псков, True; caption Запись № 3\n$"
  ${WORK_DIR})
if(EXISTS ${WORK_DIR}/kardovia-core-example.txt)
  message(FATAL_ERROR "the core example left its file behind")
endif()
if(WITH_WIDGETS)
  example(record-card record-card
    "^after three records added: bar at record 1, grid row 1, card Анна, Тверь
bar moved last: bar at record 3, grid row 3, card Вера, Псков
grid row 2 chosen: bar at record 2, grid row 2, card Борис, Омск
card edited: field 2 of record 2 is Новосибирск in the table, Новосибирск in the grid
grid cell edited, bar moved first: bar at record 1, grid row 1, card Анна, Тверь
bar moved next twice: field 1 of record 3 is Вероника, card Вероника
$" --once)
endif()
if(WITH_WIDGETS)
  example(model-navigator model-navigator
    "^opened: navigator at row 0, grid row 0, Тверь, Запись № 1 из 3
navigator moved last: navigator at row 2, grid row 2, Псков, Запись № 3 из 3
grid row 1 chosen: navigator at row 1, grid row 1, Омск, Запись № 2 из 3
a city appended, navigator moved next twice: navigator at row 3, grid row 3, Самара, Запись № 4 из 4
the first city removed: navigator at row 2, grid row 2, Самара, Запись № 3 из 3
$" --once)
endif()
if(WITH_SQL)
  example(sql-navigator sql-navigator
    "^opened: navigator at row 0, grid row 0, Тверь 424 shown, 424 stored
navigator moved last: navigator at row 2, grid row 2, Псков 188 shown, 188 stored
population edited: navigator at row 2, grid row 2, Псков 190 shown, 188 stored, changes waiting
reverted: navigator at row 2, grid row 2, Псков 188 shown, 188 stored
edited again, grid row 1 chosen: navigator at row 1, grid row 1, Омск 1126 shown, 1126 stored, changes waiting
submitted: navigator at row 1, grid row 1, Омск 1126 shown, 1126 stored
submitted, navigator moved last: navigator at row 2, grid row 2, Псков 191 shown, 191 stored
$" --once)
endif()
if(WITH_DESIGNER)
  # Without the plugin on Qt's path the loaded form has no control; with it, the real one.
  set(said_compiled "^compiled form: caption Контакты\nfilled: 2 records, 2 rows in the grid, caption Контакты\n")
  example(designer-form designer-form "${said_compiled}loaded form: no KardoWidget" --once)
  set(ENV{QT_PLUGIN_PATH} ${prefix}/${QTPLUGINDIR})
  run(${WORK_DIR}/example-designer-form/designer-form --once)
  expect_output(example-designer-form "${said_compiled}loaded form: a KardoWidget through the plugin, caption Контакты, 2 records \\(the thread's one table\\)\n$")
  unset(ENV{QT_PLUGIN_PATH})
endif()

# The same consumers found through pkg-config, compiled and linked by hand with the flags it
# gives and no others; the libraries are found on LD_LIBRARY_PATH when they run.
set(ENV{PKG_CONFIG_PATH} ${libdir}/pkgconfig)
# pkgconfig_consumer(package source name pattern)
function(pkgconfig_consumer package source name pattern)
  run(pkg-config --cflags --libs ${package})
  separate_arguments(flags UNIX_COMMAND "${last_output}")
  run(${CXX} ${source} ${flags} -o ${WORK_DIR}/${name})
  set(ENV{LD_LIBRARY_PATH} ${libdir})
  run(${WORK_DIR}/${name})
  unset(ENV{LD_LIBRARY_PATH})
  expect_output(${name} "${pattern}")
endfunction()
pkgconfig_consumer(kardovia-core ${SOURCE_DIR}/consumer/main.cpp pkgconfig-consumer "${core_said}")
if(WITH_MODELS)
  pkgconfig_consumer(kardovia-models ${SOURCE_DIR}/models-consumer/main.cpp pkgconfig-models-consumer
                     "^added at row 2, stored, rows 3, last Псков\n$")
endif()
if(WITH_WIDGETS)
  pkgconfig_consumer(kardovia-widgets ${SOURCE_DIR}/pkgconfig-widgets/main.cpp pkgconfig-widgets
                     "^findChild by name: both, qobject_cast: both, findChild by class: both\n$")
endif()
if(WITH_SQL)
  pkgconfig_consumer(kardovia-sql ${SOURCE_DIR}/sql-consumer/main.cpp pkgconfig-sql-consumer "${sql_said}")
endif()

# What find_package must refuse, and the reason it must give.
set(refusals
  "3.0|version: ${version_pattern}"
  "1.2|version: ${version_pattern}"
  "2.0 COMPONENTS Core Gadgets|no component \"Gadgets\". its components are Core, Models, Widgets and Sql") # . for the ;
foreach(refusal IN LISTS refusals)
  string(REPLACE "|" ";" pieces "${refusal}")
  list(GET pieces 0 request)
  list(GET pieces 1 reason)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/refused -B ${WORK_DIR}/build-refused -G ${GENERATOR}
                          -DCMAKE_PREFIX_PATH=${prefix} "-DREQUEST=${request}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(REMOVE_RECURSE ${WORK_DIR}/build-refused)
  string(REGEX REPLACE "[ \n]+" " " said "${out}${err}") # CMake wraps long messages
  if(result EQUAL 0 OR NOT said MATCHES "${reason}")
    message(FATAL_ERROR "find_package(Kardovia ${request}) was not refused as it should be:\n${out}\n${err}")
  endif()
  message(STATUS "refused: find_package(Kardovia ${request})")
endforeach()

# What leaves the shared libraries: the public classes, and nothing the library keeps inside.
if(SHARED)
  set(core_public "kardovia::Kardo::MoveNext\\(\\)" "kardovia::Error::Error\\(" "kardovia::sharedTable\\(\\)"
                  "typeinfo for kardovia::Error")
  set(core_hidden "RecordTable::squeeze" "loadCells" "parseTableFile" "formatTableFile" "ItemReader"
                  "platform::replaceFile" "coerceToInteger" "jumpNumber" "exportToGrid" "AutomationGrid")
  # The adapter of a model's rules lies in the models layer where that is a library of its own.
  set(adapter_public "kardovia::ModelAdapter::insertRecord\\(" "kardovia::ModelAdapter::staticMetaObject")
  set(models_public ${adapter_public})
  set(models_hidden "ModelNavigator" "KardoWidget" "SqlTableAdapter")
  set(widgets_public "kardovia::KardoWidget::runGuarded\\(" "kardovia::TableWidgetGridTarget::setText"
                     "kardovia::KardoWidget::staticMetaObject" "kardovia::ModelNavigator::toNext\\(\\)")
  set(widgets_hidden "EntryDialogWindow" "NavigationBar" "JumpBox" "runClick" "QtSite"
                     "KardoWidgetPrivate" "showMessageBox" "designedTextFont" "buildFieldRows" "RecordLabel"
                     "installAccessibleInterfaces" "fittedFont" "ModelRecords" "ModelNavigatorPrivate"
                     "ModelSelectionBinding" "failureMessage" "typedValue" "sourceChain" "jumpValue")
  if(WITH_MODELS)
    list(APPEND widgets_hidden "kardovia::ModelAdapter::")
  else()
    list(APPEND widgets_public ${adapter_public})
  endif()
  set(sql_public "kardovia::SqlTableAdapter::submitAll\\(" "kardovia::describeSqlError\\("
                 "kardovia::SqlTableAdapter::staticMetaObject" "kardovia::KeyedTableModel::select\\(\\)"
                 "kardovia::KeyedTableAdapter::rowOf\\(")
  set(sql_hidden "SqlTableAdapterPrivate" "kardovia::ProxyChain" "kardovia::PendingChange" "readPendingChanges"
                 "storeInOneTransaction" "pendingStateOf" "TableModelAccess" "UnstoredRecord"
                 "KeyedTableModelPrivate")
  set(components core)
  foreach(component models widgets sql)
    string(TOUPPER ${component} upper)
    if(WITH_${upper})
      list(APPEND components ${component})
    endif()
  endforeach()
  set(checked_libraries "")
  foreach(component IN LISTS components)
    set(library ${libdir}/libkardovia_${component}.so)
    list(APPEND checked_libraries ${library})
    run(readelf -d ${library})
    if(NOT last_output MATCHES "Library soname: \\[libkardovia_${component}\\.so\\.${major}\\]")
      message(FATAL_ERROR "libkardovia_${component}.so has not the SONAME libkardovia_${component}.so.${major}:\n${last_output}")
    endif()
    run(nm -D --defined-only -C ${library})
    string(REGEX MATCHALL "\n" lines "\n${last_output}")
    list(LENGTH lines count)
    foreach(symbol IN LISTS ${component}_public)
      if(NOT last_output MATCHES "${symbol}")
        message(FATAL_ERROR "libkardovia_${component}.so does not export ${symbol}")
      endif()
    endforeach()
    foreach(symbol IN LISTS ${component}_hidden)
      string(FIND "${last_output}" "${symbol}" at)
      if(NOT at EQUAL -1)
        message(FATAL_ERROR "libkardovia_${component}.so exports an internal: ${symbol}")
      endif()
    endforeach()
    message(STATUS "libkardovia_${component}.so exports ${count} symbols, none of the internals checked")
  endforeach()

  # Every library installed, whichever there are, exports only what the installed headers declare.
  file(GLOB installed_libraries ${libdir}/libkardovia_*.so)
  foreach(library IN LISTS installed_libraries)
    if(NOT library IN_LIST checked_libraries)
      message(FATAL_ERROR "${library} is installed, but no component of this build is that library")
    endif()
  endforeach()
  file(GLOB installed_headers RELATIVE ${prefix}/${INCLUDEDIR} ${prefix}/${INCLUDEDIR}/kardovia/*.h)
  list(JOIN installed_libraries "|" libraries)
  list(JOIN installed_headers "|" headers)
  run(${CMAKE_COMMAND} "-DLIBRARIES=${libraries}" -DROOT=${prefix}/${INCLUDEDIR} "-DPUBLIC_HEADERS=${headers}"
      -P ${SOURCE_DIR}/../CheckExports.cmake)
  message(STATUS "the installed libraries export only what the installed headers declare:\n${last_output}")

  # The same check must refuse a library that exports a function and a class no installed
  # header declares, and name both.
  file(WRITE ${WORK_DIR}/planted-exports.cpp
       "namespace kardovia {\n"
       "__attribute__((visibility(\"default\"))) int plantedUndeclared() { return 1; }\n"
       "struct __attribute__((visibility(\"default\"))) PlantedHidden { int member(); };\n"
       "int PlantedHidden::member() { return 2; }\n"
       "}\n")
  run(${CXX} -shared -fPIC ${WORK_DIR}/planted-exports.cpp -o ${WORK_DIR}/libplanted-exports.so)
  execute_process(COMMAND ${CMAKE_COMMAND} "-DLIBRARIES=${libraries}|${WORK_DIR}/libplanted-exports.so"
                          -DROOT=${prefix}/${INCLUDEDIR} "-DPUBLIC_HEADERS=${headers}" -P ${SOURCE_DIR}/../CheckExports.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(result EQUAL 0 OR NOT err MATCHES "kardovia::plantedUndeclared\\(\\)" OR NOT err MATCHES "kardovia::PlantedHidden::member\\(\\)")
    message(FATAL_ERROR "the export check let a planted undeclared export through:\n${out}\n${err}")
  endif()
  message(STATUS "the export check refuses a planted library's undeclared exports")
endif()
