# Runs the demo program DEMO with the command lines a person types and checks its exit code and
# what it says: Qt's own options reach Qt, --help and --version answer and end, and a command
# line the demo cannot run is refused with the reason; the demo's own database is made on the
# first run and --db opens another. TABLE is the example table, WORK_DIR a scratch folder,
# VERSION the project's version, OWN_DATABASE where the demo keeps its own database,
# DATABASE_SHOT where the picture of the database tab goes, for a person to look at.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(shot ${WORK_DIR}/shot.png)
# Qt warns on standard error without a runtime folder of the user's own.
file(MAKE_DIRECTORY ${WORK_DIR}/runtime)
file(CHMOD ${WORK_DIR}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{XDG_RUNTIME_DIR} ${WORK_DIR}/runtime)

# expect(NAME CODE STDOUT-PATTERN STDERR-PATTERN [ENV VAR=VALUE...] ARGS...)
function(expect name code out_pattern err_pattern)
  set(arguments ${ARGN})
  set(environment)
  list(FIND arguments ARGS at)
  if(NOT at EQUAL -1)
    list(SUBLIST arguments 0 ${at} environment)
    math(EXPR after "${at} + 1")
    list(SUBLIST arguments ${after} -1 arguments)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} ${DEMO} ${arguments}
                  WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result STREQUAL "${code}" OR NOT out MATCHES "${out_pattern}" OR NOT err MATCHES "${err_pattern}")
    message(FATAL_ERROR "${name}: kardovia-demo ${arguments} ended with ${result} (expected ${code})\n"
                        "standard output:\n${out}\nstandard error:\n${err}")
  endif()
  message(STATUS "${name}: ${result}")
endfunction()

string(REPLACE "." "\\." version "${VERSION}")
set(no_display --unset=QT_QPA_PLATFORM --unset=DISPLAY --unset=WAYLAND_DISPLAY)

expect(help 0 "^Usage: [^\n]*kardovia-demo \\[options\\] \\[TABLE-FILE\\]\n.*--screenshot <FILE>.*--open-dialog.*--lang <LANGUAGE>.*--db <FILE>.*--db-table <TABLE>.*TABLE-FILE" "^$"
       ARGS --help)
expect(help-without-display 0 "^Usage: " "^$" ${no_display} ARGS --help)
expect(version 0 "^kardovia-demo ${version}\n$" "^$" ARGS --version)
expect(unknown-option 2 "^$" "^kardovia-demo: Unknown option 'no-such-option'\\.\nTry 'kardovia-demo --help'"
       ARGS --no-such-option)
expect(screenshot-without-file 2 "^$" "^kardovia-demo: Missing value after '--screenshot'\\." ARGS --screenshot)
expect(two-tables 2 "^$" "^kardovia-demo: one table file at most, not 2\n" ARGS ${TABLE} ${TABLE})
expect(open-dialog-alone 2 "^$" "^kardovia-demo: --open-dialog goes with --screenshot FILE\n" ARGS --open-dialog)
expect(unknown-language 2 "^$" "^kardovia-demo: no language 'de': ru or en\n" ARGS --lang de)
expect(no-display 2 "^$" "^kardovia-demo: no display to show the form on" ${no_display} ARGS ${TABLE})

# Qt's own options, with one dash, before and after the demo's: no table is taken from them,
# so no message box reports a file not found, and the picture is written.
# The offscreen platform's one note is all the standard error may hold.
set(quiet "^(This plugin does not support propagateSizeHints\\(\\)\n)*$")
foreach(style_at before after)
  file(REMOVE ${shot})
  if(style_at STREQUAL before)
    expect(qt-style-${style_at} 0 "^$" "${quiet}" ARGS -style Fusion --screenshot ${shot} ${TABLE})
  else()
    expect(qt-style-${style_at} 0 "^$" "${quiet}" ARGS --screenshot ${shot} ${TABLE} -style=Fusion)
  endif()
  if(NOT EXISTS ${shot})
    message(FATAL_ERROR "kardovia-demo with -style Fusion wrote no picture")
  endif()
endforeach()
# Without a display the picture is still made, offscreen.
file(REMOVE ${shot})
expect(screenshot-without-display 0 "^$" "${quiet}" ${no_display} ARGS -screenshot ${shot} ${TABLE})
if(NOT EXISTS ${shot})
  message(FATAL_ERROR "kardovia-demo wrote no picture without a display")
endif()

# In English, with the translation the build made.
file(REMOVE ${shot})
expect(english 0 "^$" "${quiet}" ARGS --lang en --screenshot ${shot} ${TABLE})
if(NOT EXISTS ${shot})
  message(FATAL_ERROR "kardovia-demo --lang en wrote no picture")
endif()

# The first run makes the demo's own database beside the program; --db opens another file,
# whose table --db-table names.
file(REMOVE ${OWN_DATABASE})
file(REMOVE ${shot})
expect(own-database 0 "^$" "${quiet}" ARGS --screenshot ${shot} ${TABLE})
if(NOT EXISTS ${OWN_DATABASE})
  message(FATAL_ERROR "kardovia-demo made no database at ${OWN_DATABASE}")
endif()
set(other ${WORK_DIR}/other.sqlite)
file(COPY_FILE ${OWN_DATABASE} ${other})
file(REMOVE ${DATABASE_SHOT})
expect(other-database 0 "^$" "${quiet}" ARGS --db ${other} --db-table contacts --screenshot ${DATABASE_SHOT} ${TABLE})
if(NOT EXISTS ${DATABASE_SHOT})
  message(FATAL_ERROR "kardovia-demo --db wrote no picture")
endif()
expect(db-table-alone 2 "^$" "^kardovia-demo: --db-table goes with --db FILE\n" ARGS --db-table contacts)
expect(missing-database 2 "^$" "^kardovia-demo: no database file '[^\n]*/missing\\.sqlite'\n"
       ARGS --db ${WORK_DIR}/missing.sqlite --screenshot ${shot})
expect(missing-database-table 2 "^$" "^kardovia-demo: В файле [^\n]*other\\.sqlite нет таблицы «nothing»\\.\n"
       ARGS --db ${other} --db-table nothing --screenshot ${shot})
# A PostgreSQL URL that says no server is refused with the reason and never repeats the URL,
# which may hold a password; one whose server is not there is told as a database that cannot
# be opened.
expect(bad-postgres-url 2 "^$" "^kardovia-demo: --db is no PostgreSQL URL: the port \"x\" is no port number\n"
       ARGS --db postgresql://anna:secret@host:x/crm --screenshot ${shot})
expect(postgres-url-without-database 2 "^$" "^kardovia-demo: --db is no PostgreSQL URL: it names no database\n"
       ARGS --db postgresql://anna@host --screenshot ${shot})
expect(postgres-without-server 2 "^$" "^kardovia-demo: Базу данных [^\n]*no-server/crm нельзя открыть: "
       ARGS --db "postgresql://anna@/crm?host=${WORK_DIR}/no-server&table=contacts" --screenshot ${shot})
