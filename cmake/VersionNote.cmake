# The file version the program reports about itself: an ELF note made from
# the project version, Major.Minor.Release.Build, each 0 to 65535, in the
# layout of sysinfo/VersionNoteFormat.h.
#
#   arccos_add_version_note(<executable target>)
#
# puts the note into the executable, where GetProgramVersionText finds it.

set(_version_parts MAJOR MINOR PATCH TWEAK)
set(_note_fields MAJOR MINOR RELEASE BUILD)
foreach(_part _field IN ZIP_LISTS _version_parts _note_fields)
  set(_value "${PROJECT_VERSION_${_part}}")
  if(_value STREQUAL "")
    set(_value 0)
  endif()
  if(NOT _value MATCHES "^[0-9]+$" OR _value GREATER 65535)
    message(FATAL_ERROR "version part ${_part} '${_value}' does not fit a 16-bit version field")
  endif()
  set(ARCCOS_VERSION_${_field} ${_value})
endforeach()
set(ARCCOS_VERSION_NOTE_SOURCE ${PROJECT_BINARY_DIR}/VersionNote.S)
configure_file(${CMAKE_CURRENT_LIST_DIR}/VersionNote.S.in ${ARCCOS_VERSION_NOTE_SOURCE} @ONLY)

function(arccos_add_version_note target)
  get_target_property(_type ${target} TYPE)
  if(NOT _type STREQUAL "EXECUTABLE")
    message(FATAL_ERROR "arccos_add_version_note: ${target} is not an executable")
  endif()
  target_sources(${target} PRIVATE ${ARCCOS_VERSION_NOTE_SOURCE})
endfunction()
