# What `cmake --install` puts under the prefix: the program, its manual page,
# and what a desktop needs to list it in its menu: an entry, the icons and
# the AppStream metadata, all named by ARCCOS_APP_ID.
include(GNUInstallDirs)

find_program(HELP2MAN help2man REQUIRED)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(ARCCOS_DATA_SOURCE ${PROJECT_SOURCE_DIR}/data)
set(ARCCOS_DATA_BINARY ${PROJECT_BINARY_DIR}/data)
set(ARCCOS_ICON_SIZES 16 22 24 32 48 64 128 256)

install(TARGETS arccos-bench RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page is made from the built program's --help and --version;
# its other sections name the installed documentation's folder.
set(_man ${ARCCOS_DATA_BINARY}/arccos-bench.1)
configure_file(${ARCCOS_DATA_SOURCE}/arccos-bench.h2m ${ARCCOS_DATA_BINARY}/arccos-bench.h2m @ONLY)
add_custom_command(
  OUTPUT ${_man} ${_man}.gz
  COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${HELP2MAN} -DPROGRAM=$<TARGET_FILE:arccos-bench>
          -DINCLUDE=${ARCCOS_DATA_BINARY}/arccos-bench.h2m -DOUTPUT=${_man}
          -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
  DEPENDS arccos-bench ${ARCCOS_DATA_BINARY}/arccos-bench.h2m ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
  COMMENT "Making the manual page"
  VERBATIM)
install(FILES ${_man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# One drawing, rendered at the sizes the hicolor theme lists.
set(_svg ${ARCCOS_DATA_SOURCE}/arccos-bench.svg)
set(_pngs "")
foreach(_size IN LISTS ARCCOS_ICON_SIZES)
  set(_png ${ARCCOS_DATA_BINARY}/icons/${_size}x${_size}/${ARCCOS_APP_ID}.png)
  add_custom_command(
    OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ARCCOS_DATA_BINARY}/icons/${_size}x${_size}
    COMMAND ${RSVG_CONVERT} --width=${_size} --height=${_size} --output=${_png} ${_svg}
    DEPENDS ${_svg}
    VERBATIM)
  list(APPEND _pngs ${_png})
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
install(FILES ${_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${ARCCOS_APP_ID}.svg)

add_custom_target(arccos_data ALL DEPENDS ${_man} ${_man}.gz ${_pngs})

include(${CMAKE_CURRENT_LIST_DIR}/Release.cmake)
configure_file(${ARCCOS_DATA_SOURCE}/arccos-bench.desktop.in
               ${ARCCOS_DATA_BINARY}/${ARCCOS_APP_ID}.desktop @ONLY)
configure_file(${ARCCOS_DATA_SOURCE}/arccos-bench.metainfo.xml.in
               ${ARCCOS_DATA_BINARY}/${ARCCOS_APP_ID}.metainfo.xml @ONLY)
install(FILES ${ARCCOS_DATA_BINARY}/${ARCCOS_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ARCCOS_DATA_BINARY}/${ARCCOS_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
# The README (which --help and the manual page point to), the pictures it
# shows and the page it links for the program's layers, and the example
# sequences it works through.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.png" PATTERN "*.md")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
