# Run at build time by arccos_discover_qtests: lists the test functions (and
cmake_minimum_required(VERSION 3.20)
# data rows) of TEST_EXECUTABLE and writes their ctest entries to OUTPUT.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen "${TEST_EXECUTABLE}" -datatags
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} -datatags failed (${status}): ${errors}")
endif()

# Lines read "Class function" or "Class function tag", the tag possibly
# holding blanks.
string(REPLACE "\n" ";" lines "${listing}")
string(REPLACE "," ";" slow_functions "${SLOW}")
set(entries "")
set(names "")
set(functions "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([^ ]+) ([^ ]+)( (.*))?$")
    continue()
  endif()
  set(function "${CMAKE_MATCH_2}")
  set(tag "${CMAKE_MATCH_4}")
  if(PER_DATA_TAG AND NOT tag STREQUAL "")
    set(argument "${function}:${tag}")
    string(REGEX REPLACE "[^A-Za-z]+" "_" name "${argument}")
  else()
    if(function IN_LIST functions)
      continue()
    endif()
    set(argument "${function}")
    set(name "${function}")
  endif()
  list(APPEND functions "${function}")
  # Two tags that differ only in their non-letters get numbered apart.
  set(unique "${name}")
  set(n 2)
  while(unique IN_LIST names)
    set(unique "${name}_${n}")
    math(EXPR n "${n} + 1")
  endwhile()
  list(APPEND names "${unique}")
  string(APPEND entries
    "add_test([==[${PREFIX}.${unique}]==] [==[${TEST_EXECUTABLE}]==] [==[${argument}]==])\n"
    "set_tests_properties([==[${PREFIX}.${unique}]==] PROPERTIES TIMEOUT ${TIMEOUT}")
  if(function IN_LIST slow_functions)
    string(APPEND entries " LABELS [==[${LABEL};slow]==]")
  else()
    string(APPEND entries " LABELS [==[${LABEL}]==]")
  endif()
  if(NOT ENVIRONMENT STREQUAL "")
    string(APPEND entries " ENVIRONMENT [==[${ENVIRONMENT}]==]")
  endif()
  string(APPEND entries ")\n")
endforeach()
if(functions STREQUAL "")
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test functions")
endif()
foreach(function IN LISTS slow_functions)
  if(NOT function IN_LIST functions)
    message(FATAL_ERROR "${TEST_EXECUTABLE} has no test function ${function}, which SLOW names")
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${entries}")
