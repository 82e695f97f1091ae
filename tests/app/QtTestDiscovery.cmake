# Registers the test functions of a QtTest executable as ctest entries of
# their own, read from the executable after every build (its -datatags
# listing), so that a new test slot runs without being named anywhere else.
#
#   arccos_discover_qtests(target PREFIX name TIMEOUT seconds LABEL label
#                          [PER_DATA_TAG] [ENVIRONMENT var=value]
#                          [SLOW function...])
#
# Entries are named PREFIX.function; with PER_DATA_TAG a data-driven
# function gives one entry per row, PREFIX.function_tag (the tag's
# non-letters as "_"), which lets slow rows run side by side. Each entry
# has the ctest label LABEL, and the entries of the SLOW functions (every
# row of one) the label slow too; a SLOW function the executable does not
# list fails the build, so that a renamed one cannot quietly join the
# quick tests.

set(_arccos_qtest_lister "${CMAKE_CURRENT_LIST_DIR}/ListQtTests.cmake")

function(arccos_discover_qtests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PER_DATA_TAG" "PREFIX;TIMEOUT;ENVIRONMENT;LABEL" "SLOW")
  if(NOT arg_PREFIX OR NOT arg_TIMEOUT OR NOT arg_LABEL)
    message(FATAL_ERROR "arccos_discover_qtests(${target}): PREFIX, TIMEOUT and LABEL are required")
  endif()
  list(JOIN arg_SLOW "," slow)
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_entries.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  # The listing runs after a link only: a change of these arguments relinks
  # the executable (the file is rewritten only when they change).
  set(arguments_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_discovery_arguments.txt")
  file(CONFIGURE OUTPUT "${arguments_file}" CONTENT "${ARGN}\n" @ONLY)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${arguments_file}")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS "${list_file}"
    COMMAND "${CMAKE_COMMAND}"
      "-DTEST_EXECUTABLE=$<TARGET_FILE:${target}>"
      "-DPREFIX=${arg_PREFIX}"
      "-DTIMEOUT=${arg_TIMEOUT}"
      "-DENVIRONMENT=${arg_ENVIRONMENT}"
      "-DPER_DATA_TAG=${arg_PER_DATA_TAG}"
      "-DLABEL=${arg_LABEL}"
      "-DSLOW=${slow}"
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
