# Run in script mode after a test program is built: lists the program's tests
# and writes a ctest file that runs them in groups, the consecutive tests of
# one suite (at most ZV_GROUP_SIZE of them) in one process.
#
# Every test program starts the in-process host, and under the sanitizers a
# process start costs a few tenths of a second of processor time, much of it
# system time (the loader relocating tens of megabytes of sanitizer data, the
# leak check at the end); one process per test spent more on starting than
# many tests spend on their checks. A group is named by its program and suite
# ("pdf_tests/ColourString"), with "#2", "#3" ... for the second and later
# groups of a long suite (two programs may have suites of one name); its
# output names the test that failed.
#
# Input variables: TEST_EXECUTABLE, TEST_PROGRAM, TEST_WORKING_DIR,
# TEST_TIMEOUT, GROUP_SIZE, CTEST_FILE.
cmake_minimum_required(VERSION 3.16)

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors TIMEOUT 300)
if(NOT result EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
endif()

# The bracket quoting ctest files use, with enough '=' that no name closes it.
function(zv_bracket out text)
  set(eq "=")
  while(text MATCHES "\\]${eq}\\]")
    string(APPEND eq "=")
  endwhile()
  set(${out} "[${eq}[${text}]${eq}]" PARENT_SCOPE)
endfunction()

set(script "")
set(suite "")
set(members "")
set(count 0)
set(part 0)
macro(zv_flush_group)
  if(count GREATER 0)
    math(EXPR part "${part} + 1")
    set(name "${TEST_PROGRAM}/${suite}")
    if(part GREATER 1)
      string(APPEND name "#${part}")
    endif()
    list(JOIN members ":" filter)
    zv_bracket(qname "${name}")
    zv_bracket(qexe "${TEST_EXECUTABLE}")
    zv_bracket(qfilter "--gtest_filter=${filter}")
    zv_bracket(qdir "${TEST_WORKING_DIR}")
    string(APPEND script "add_test(${qname} ${qexe} ${qfilter} --gtest_also_run_disabled_tests)\n")
    string(APPEND script "set_tests_properties(${qname} PROPERTIES WORKING_DIRECTORY ${qdir} TIMEOUT ${TEST_TIMEOUT})\n")
    set(members "")
    set(count 0)
  endif()
endmacro()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Parameterised tests carry a comment ("  # GetParam() = ...").
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^  (.+)$")
    if(count EQUAL GROUP_SIZE)
      zv_flush_group()
    endif()
    list(APPEND members "${suite}.${CMAKE_MATCH_1}")
    math(EXPR count "${count} + 1")
  elseif(line MATCHES "^(.+)\\.$")
    zv_flush_group()
    set(suite "${CMAKE_MATCH_1}")
    set(part 0)
  endif()
endforeach()
zv_flush_group()
file(WRITE "${CTEST_FILE}" "${script}")
