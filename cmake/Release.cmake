# The release the AppStream metadata names: the date of the newest entry of
# debian/changelog (set there, by dch, and nowhere else), which must be an
# entry for the version project() gives. So the package and the metadata
# name one release, and a new version cannot go out with an old date.
#
# Sets ARCCOS_RELEASE_DATE (YYYY-MM-DD).

set(_changelog ${PROJECT_SOURCE_DIR}/debian/changelog)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_changelog})
file(STRINGS ${_changelog} _lines)

# The first line names the version; the first trailer line its date, as
# "Tue, 22 Dec 2026 12:00:00 +0000".
list(GET _lines 0 _head)
if(NOT _head MATCHES "^arccos-bench \\(([^)]+)\\) ")
  message(FATAL_ERROR "debian/changelog does not begin with an entry of arccos-bench: ${_head}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "debian/changelog's newest entry is ${CMAKE_MATCH_1}, but project() says ${PROJECT_VERSION}: "
                      "add an entry (dch -v ${PROJECT_VERSION})")
endif()
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^ -- .*>  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(_day ${CMAKE_MATCH_1})
    set(_month ${CMAKE_MATCH_2})
    set(_year ${CMAKE_MATCH_3})
    break()
  endif()
endforeach()
if(NOT DEFINED _year)
  message(FATAL_ERROR "debian/changelog's newest entry has no date line")
endif()
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _months ${_month} _index)
if(_index LESS 0)
  message(FATAL_ERROR "debian/changelog: no month ${_month}")
endif()
math(EXPR _index "${_index} + 1")
string(REGEX REPLACE "^0" "" _day ${_day})
foreach(_part _index _day)
  if(${_part} LESS 10)
    string(PREPEND ${_part} 0)
  endif()
endforeach()
set(ARCCOS_RELEASE_DATE ${_year}-${_index}-${_day})
