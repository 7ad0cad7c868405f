# The command loads none of the desktop's libraries: batch mode and the terminal start without
# SDL2, fontconfig, FreeType and libpng, which only the window program links.
#   cmake -DCOMMAND=<velloran> -DWINDOW=<velloran-window> -P light_start_check.cmake
foreach(program ${COMMAND} ${WINDOW})
  execute_process(COMMAND ldd ${program} RESULT_VARIABLE result OUTPUT_VARIABLE libraries)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "ldd ${program} failed: ${result}")
  endif()
  set(loaded_${program} "")
  foreach(library SDL2 fontconfig freetype png)
    if(libraries MATCHES "lib${library}[-.0-9]")
      list(APPEND loaded_${program} ${library})
    endif()
  endforeach()
endforeach()
if(loaded_${COMMAND})
  message(FATAL_ERROR "the command loads ${loaded_${COMMAND}}")
endif()
list(LENGTH loaded_${WINDOW} count)
if(NOT count EQUAL 4)  # the check itself would miss a library under another name
  message(FATAL_ERROR "the window program loads only ${loaded_${WINDOW}}")
endif()
