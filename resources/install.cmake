# Installs what the desktop needs beside the program (which the top-level CMakeLists.txt
# installs): the user's guide where the calculator opens it (VELLORAN_HELP_DIR) with the example
# programs, the copyright and the changelog, the manual page velloran(1), the desktop entry, the
# AppStream metainfo and the icons that the face generator drew, one per size of the hicolor
# theme. The manual page and the changelog are installed compressed, as Debian keeps them.
set(VELLORAN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/velloran)
set(VELLORAN_DOC_BUILD ${CMAKE_CURRENT_BINARY_DIR}/doc)  # the files made from templates
execute_process(COMMAND date -u -R -d ${VELLORAN_RELEASE_DATE}
                OUTPUT_VARIABLE VELLORAN_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
set(VELLORAN_METAINFO ${VELLORAN_DOC_BUILD}/io.github.velloran.Velloran.metainfo.xml)
configure_file(${CMAKE_CURRENT_LIST_DIR}/io.github.velloran.Velloran.metainfo.xml.in
               ${VELLORAN_METAINFO} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${VELLORAN_DOC_BUILD}/changelog @ONLY)
# gzip -n: no name and time in the header, so that the same sources give the same package.
foreach(file velloran.1 changelog)
  if(file STREQUAL changelog)
    set(from ${VELLORAN_DOC_BUILD}/changelog)
  else()
    set(from ${CMAKE_CURRENT_LIST_DIR}/${file})
  endif()
  add_custom_command(OUTPUT ${VELLORAN_DOC_BUILD}/${file}.gz
    COMMAND gzip -9 -n -c ${from} > ${VELLORAN_DOC_BUILD}/${file}.gz
    DEPENDS ${from} VERBATIM)
  list(APPEND VELLORAN_COMPRESSED ${VELLORAN_DOC_BUILD}/${file}.gz)
endforeach()
add_custom_target(velloran_compressed_docs ALL DEPENDS ${VELLORAN_COMPRESSED})

install(FILES ${CMAKE_CURRENT_LIST_DIR}/Velloran.htm ${CMAKE_CURRENT_LIST_DIR}/copyright
              ${VELLORAN_DOC_BUILD}/changelog.gz
        DESTINATION ${VELLORAN_DOC_DIR})
# The guide's pictures of the panels beside the face.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../docs/tape.png ${CMAKE_CURRENT_LIST_DIR}/../docs/schedule.png
              ${CMAKE_CURRENT_LIST_DIR}/../docs/cashflows.png
        DESTINATION ${VELLORAN_DOC_DIR})
install(DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/../examples/
        DESTINATION ${VELLORAN_DOC_DIR}/examples FILES_MATCHING PATTERN "*.txt")
install(FILES ${VELLORAN_DOC_BUILD}/velloran.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/velloran.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELLORAN_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${VELLORAN_ICON_SIZES})
  install(FILES ${VELLORAN_ART_DIR}/icons/velloran_${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME velloran.png)
endforeach()

# The Debian package: cpack -G DEB in the build folder (tools/package.sh) makes
# velloran_VERSION_amd64.deb of what the lines above install under /usr. Its dependencies on
# shared libraries come from the libraries the program links (dpkg-shlibdeps); the fonts it
# draws the display with and xdg-open, which opens the guide, are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velloran)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELLORAN_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "RPN financial calculator")
set(CPACK_PACKAGE_DESCRIPTION "Velloran is an RPN financial calculator for the desktop, the terminal and
scripts: time value of money, amortization, cash flows with NPV and IRR,
bonds, depreciation, calendar arithmetic, statistics and keystroke programs.
Every value is a double rounded to ten significant digits, and the display
shows exactly the digits it holds.
.
The same calculator runs in a window, in a terminal (with the option
--terminal) and from scripts (with --batch).")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-dejavu-extra")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
