# Installs what the desktop needs beside the program (which the top-level CMakeLists.txt
# installs): the user's guide where the calculator opens it (VELLORAN_HELP_DIR) with the example
# programs, the manual
# page velloran(1), the desktop entry and the icons that the face generator drew, one per size
# of the hicolor theme.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/Velloran.htm
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velloran)
install(DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/../examples/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velloran/examples FILES_MATCHING PATTERN "*.txt")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/velloran.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/velloran.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${VELLORAN_ICON_SIZES})
  install(FILES ${VELLORAN_ART_DIR}/icons/velloran_${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME velloran.png)
endforeach()
