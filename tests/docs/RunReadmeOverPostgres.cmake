cmake_minimum_required(VERSION 3.25)
# The README's PostgreSQL navigator (PROGRAM, readme-database) over a table of a million rows
# on the server KARDOVIA_PG names: a schema of its own made with PSQL, the table filled by the
# server, the program run with --once on the table's URL, which must show the last record of
# all of them; the schema is dropped however the run ends. Without a server it says so and is
# skipped, or fails where CI is set.
if("$ENV{KARDOVIA_PG}" STREQUAL "")
  if(NOT "$ENV{CI}" STREQUAL "")
    message(FATAL_ERROR "no PostgreSQL server: KARDOVIA_PG is not set, and CI wants the test run")
  endif()
  message(STATUS "no PostgreSQL server: KARDOVIA_PG is not set")
  return()
endif()
set(server "$ENV{KARDOVIA_PG}")
string(RANDOM LENGTH 8 ALPHABET abcdefghijklmnopqrstuvwxyz suffix)
set(schema readme_${suffix})

function(psql sql)
  execute_process(COMMAND ${PSQL} -X -q -v ON_ERROR_STOP=1 "${server}" -c "${sql}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "psql failed (${result}) on: ${sql}\n${output}")
  endif()
endfunction()

psql("create schema ${schema}; create table ${schema}.contacts (id integer primary key, \"ФИО\" text, \"Телефон\" text);
      insert into ${schema}.contacts select n, 'Контакт ' || n, '+7 ' || n from generate_series(1, 1000000) n;")
if(server MATCHES "[?]")
  set(url "${server}&")
else()
  set(url "${server}?")
endif()
string(APPEND url "options=-csearch_path%3D${schema}&table=contacts")
execute_process(COMMAND ${PROGRAM} --once "${url}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
psql("drop schema ${schema} cascade")
if(NOT result EQUAL 0 OR NOT output STREQUAL "Запись № 1000000 из 1000000\n")
  message(FATAL_ERROR "readme-database over PostgreSQL (${result}) said:\n${output}${errors}")
endif()
message(STATUS "readme-database shows the last of a million rows: ${output}")
