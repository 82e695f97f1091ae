# Fails when a ctest entry of the build has no TIMEOUT of its own: a test
# that hangs without one holds up the whole run instead of failing.
#   cmake -DCTEST=ctest -DBUILD_DIR=build -DWORK_DIR=folder -P EveryTestHasATimeout.cmake
# ctest lists the build's tests from WORK_DIR, which holds only a reference
# to the build: run in the build itself, it would overwrite the log of the
# run this test is part of (Testing/Temporary/LastTest.log).
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/CTestTestfile.cmake "subdirs(\"${BUILD_DIR}\")\n")
execute_process(COMMAND ${CTEST} --show-only=json-v1
                WORKING_DIRECTORY ${WORK_DIR}
                OUTPUT_VARIABLE listing
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest --show-only=json-v1 failed (${status})")
endif()

string(JSON count LENGTH "${listing}" tests)
if(count EQUAL 0)
  message(FATAL_ERROR "ctest lists no tests in ${BUILD_DIR}")
endif()
set(untimed "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${listing}" tests ${i} name)
  string(JSON properties ERROR_VARIABLE none GET "${listing}" tests ${i} properties)
  set(timeout "")
  if(NOT none)
    string(JSON property_count LENGTH "${properties}")
    if(property_count GREATER 0)
      math(EXPR last_property "${property_count} - 1")
      foreach(j RANGE ${last_property})
        string(JSON property GET "${properties}" ${j} name)
        if(property STREQUAL "TIMEOUT")
          string(JSON timeout GET "${properties}" ${j} value)
        endif()
      endforeach()
    endif()
  endif()
  if(timeout STREQUAL "" OR timeout LESS_EQUAL 0)
    list(APPEND untimed "${name}")
  endif()
endforeach()

if(untimed)
  list(JOIN untimed "\n  " untimed)
  message(FATAL_ERROR "ctest entries without a TIMEOUT:\n  ${untimed}")
endif()
message(STATUS "all ${count} ctest entries have a TIMEOUT")
