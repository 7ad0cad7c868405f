# Installs the build into a fresh prefix and checks that everything a person needs is there:
# the command and its window program, the manual page, the guide, the copyright, the changelog,
# the desktop entry, the AppStream metainfo and an icon.
#   cmake -DBUILD=<build dir> -DPREFIX=<empty dir> -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/velloran libexec/velloran/velloran-window share/man/man1/velloran.1.gz
        share/doc/velloran/Velloran.htm
        share/doc/velloran/examples/loan_balance.txt share/doc/velloran/copyright
        share/doc/velloran/changelog.gz share/applications/velloran.desktop
        share/metainfo/io.github.velloran.Velloran.metainfo.xml
        share/icons/hicolor/48x48/apps/velloran.png)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The installed command finds the installed window program, which writes the screenshot.
execute_process(COMMAND ${PREFIX}/bin/velloran --batch --screenshot ${PREFIX}/shot.png 1
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT EXISTS ${PREFIX}/shot.png)
  message(FATAL_ERROR "the installed command wrote no screenshot (${result}): ${errors}")
endif()
file(REMOVE_RECURSE ${PREFIX})
