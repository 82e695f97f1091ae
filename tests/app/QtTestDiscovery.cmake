# Registers the test functions of a QtTest executable as ctest entries of
# their own, read from the executable after every build (its -datatags
# listing), so that a new test slot runs without being named anywhere else.
#
#   arccos_discover_qtests(target PREFIX name TIMEOUT seconds
#                          [PER_DATA_TAG] [ENVIRONMENT var=value])
#
# Entries are named PREFIX.function; with PER_DATA_TAG a data-driven
# function gives one entry per row, PREFIX.function_tag (the tag's
# non-letters as "_"), which lets slow rows run side by side.

set(_arccos_qtest_lister "${CMAKE_CURRENT_LIST_DIR}/ListQtTests.cmake")

function(arccos_discover_qtests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PER_DATA_TAG" "PREFIX;TIMEOUT;ENVIRONMENT" "")
  if(NOT arg_PREFIX OR NOT arg_TIMEOUT)
    message(FATAL_ERROR "arccos_discover_qtests(${target}): PREFIX and TIMEOUT are required")
  endif()
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_entries.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS "${list_file}"
    COMMAND "${CMAKE_COMMAND}"
      "-DTEST_EXECUTABLE=$<TARGET_FILE:${target}>"
      "-DPREFIX=${arg_PREFIX}"
      "-DTIMEOUT=${arg_TIMEOUT}"
      "-DENVIRONMENT=${arg_ENVIRONMENT}"
      "-DPER_DATA_TAG=${arg_PER_DATA_TAG}"
      "-DOUTPUT=${list_file}"
      -P "${_arccos_qtest_lister}"
    VERBATIM)
  # Until the executable is built there is nothing to list: say so as a
  # failing entry rather than run nothing.
  file(WRITE "${include_file}"
    "if(EXISTS \"${list_file}\")\n"
    "  include(\"${list_file}\")\n"
    "else()\n"
    "  add_test(${arg_PREFIX}.NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
