# Every symbol the shared libraries export is declared in an installed header, except the few
# listed below. Run with -DLIBRARIES=<libraries> -DROOT=<source folder>
# -DPUBLIC_HEADERS=<installed headers, relative to ROOT>, both lists joined with |.
#
# A symbol is named by its demangled scope: a member of kardovia::Name needs Name declared as a
# class or struct in an installed header; a function kardovia::name needs name declared there.
# Symbols outside namespace kardovia (instantiations of the standard library's templates that
# the compiler emits weak) say nothing about the boundary and are passed over.

# Exported without an installed declaration, on purpose:
# - sharedTable, entryDialog: a program that checks that its libraries share the thread's one
#   table and one dialog object declares them itself (tests/package/two-libraries);
# - sharedTableCells: the widgets library's table model reaches the thread's table through it.
cmake_minimum_required(VERSION 3.20)
set(allowed sharedTable entryDialog sharedTableCells)

string(REPLACE "|" ";" LIBRARIES "${LIBRARIES}")
string(REPLACE "|" ";" PUBLIC_HEADERS "${PUBLIC_HEADERS}")
set(declared "")
foreach(header IN LISTS PUBLIC_HEADERS)
  file(READ ${ROOT}/${header} text)
  string(APPEND declared "\n${text}")
endforeach()
# Comments declare nothing.
string(REGEX REPLACE "//[^\n]*" "" declared "${declared}")

set(faults "")
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND nm -D --defined-only -C ${library} RESULT_VARIABLE result OUTPUT_VARIABLE listing)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${library}")
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(checked 0)
  foreach(line IN LISTS lines)
    # address, type, name
    if(NOT line MATCHES "^[0-9a-f]+ [A-Za-z] (.*)$")
      continue()
    endif()
    set(symbol "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "^(vtable|typeinfo|typeinfo name|VTT|guard variable|TLS init function|TLS wrapper function|construction vtable|non-virtual thunk|virtual thunk|covariant return thunk) (for|to) " "" name "${symbol}")
    string(REGEX REPLACE "\\[abi:[a-z0-9]+\\]" "" name "${name}")
    if(NOT name MATCHES "^kardovia::")
      continue()
    endif()
    # The scope before the parameter list or a template's arguments.
    string(REGEX REPLACE "[(<].*$" "" scope "${name}")
    string(REPLACE "::" ";" pieces "${scope}")
    list(LENGTH pieces depth)
    list(GET pieces 1 first)
    math(EXPR checked "${checked} + 1")
    if(first IN_LIST allowed)
      continue()
    endif()
    if(depth GREATER 2)
      # A member, or something inside a function: its class, or its function, must be declared.
      if(declared MATCHES "(class|struct)[^;{(]*[ \n]${first}[ \n]*[:{]")
        continue()
      endif()
    endif()
    if(declared MATCHES "[ \n*&]${first}[ \n]*\\(" OR declared MATCHES "(class|struct|enum class)[^;{(]*[ \n]${first}[ \n]*[:{]")
      continue()
    endif()
    list(APPEND faults "${symbol}")
  endforeach()
  get_filename_component(shown ${library} NAME)
  message(STATUS "${shown}: ${checked} symbols of namespace kardovia checked")
  if(checked EQUAL 0)
    message(FATAL_ERROR "${shown} exports nothing of namespace kardovia: the listing was not read")
  endif()
endforeach()

if(faults)
  list(REMOVE_DUPLICATES faults)
  string(REPLACE ";" "\n  " faults "${faults}")
  message(FATAL_ERROR "exported without an installed declaration:\n  ${faults}")
endif()
