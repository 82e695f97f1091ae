cmake_minimum_required(VERSION 3.20)
# Fails when a ctest entry of the build lacks what every entry must have:
#   TIMEOUT: a timeout of its own, since a test that hangs without one holds
#            up the whole run instead of failing;
#   LABELS:  exactly one of the labels unit, window and process, and no
#            label but those and slow, since make check picks the quick
#            entries by their labels and would quietly leave out one
#            without.
#   cmake -DCTEST=ctest -DBUILD_DIR=build -DWORK_DIR=folder -DPROPERTY=TIMEOUT|LABELS -P EveryTestHas.cmake
# ctest lists the build's tests from WORK_DIR, which holds only a reference
# to the build: run in the build itself, it would overwrite the log of the
# run this test is part of (Testing/Temporary/LastTest.log).
if(NOT PROPERTY MATCHES "^(TIMEOUT|LABELS)$")
  message(FATAL_ERROR "PROPERTY must be TIMEOUT or LABELS, not '${PROPERTY}'")
endif()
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
set(kinds unit window process)
set(wrong "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${listing}" tests ${i} name)
  string(JSON properties ERROR_VARIABLE none GET "${listing}" tests ${i} properties)
  set(timeout "")
  set(labels "")
  if(NOT none)
    string(JSON property_count LENGTH "${properties}")
    if(property_count GREATER 0)
      math(EXPR last_property "${property_count} - 1")
      foreach(j RANGE ${last_property})
        string(JSON property GET "${properties}" ${j} name)
        if(property STREQUAL "TIMEOUT")
          string(JSON timeout GET "${properties}" ${j} value)
        elseif(property STREQUAL "LABELS")
          string(JSON label_count LENGTH "${properties}" ${j} value)
          math(EXPR last_label "${label_count} - 1")
          foreach(k RANGE ${last_label})
            string(JSON label GET "${properties}" ${j} value ${k})
            list(APPEND labels "${label}")
          endforeach()
        endif()
      endforeach()
    endif()
  endif()
  if(PROPERTY STREQUAL "TIMEOUT")
    if(timeout STREQUAL "" OR timeout LESS_EQUAL 0)
      list(APPEND wrong "${name}")
    endif()
  else()
    set(kind_count 0)
    set(unknown "")
    foreach(label IN LISTS labels)
      if(label IN_LIST kinds)
        math(EXPR kind_count "${kind_count} + 1")
      elseif(NOT label STREQUAL "slow")
        list(APPEND unknown "${label}")
      endif()
    endforeach()
    if(NOT kind_count EQUAL 1 OR unknown)
      string(REPLACE ";" ", " shown "${labels}")
      list(APPEND wrong "${name} (labels: ${shown})")
    endif()
  endif()
endforeach()

if(wrong)
  list(JOIN wrong "\n  " wrong)
  if(PROPERTY STREQUAL "TIMEOUT")
    message(FATAL_ERROR "ctest entries without a TIMEOUT:\n  ${wrong}")
  endif()
  message(FATAL_ERROR "ctest entries without exactly one of the labels unit, window and process, "
                      "or with a label other than those and slow:\n  ${wrong}")
endif()
message(STATUS "all ${count} ctest entries have their ${PROPERTY}")
