# Stages and packs the Windows zip (called by the target windows_zip).
# Text files get Windows line ends, so that Notepad shows them as they are meant.
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})

function(write_crlf out text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${out} "${text}")
endfunction()

file(COPY ${PROGRAMS} DESTINATION ${STAGE})
foreach(p ${PROGRAMS})
  get_filename_component(name ${p} NAME)
  execute_process(COMMAND ${STRIP} ${STAGE}/${name} RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "could not strip ${name}")
  endif()
endforeach()
foreach(d painting images faces paintingface)
  file(COPY ${DEMO}/${d} DESTINATION ${STAGE}/demo)
endforeach()

# The settings (written by demo_settings.cmake, Windows line ends already): each
# dialog opens in its demo folder, relative to the working folder.
file(COPY ${SETTINGS} DESTINATION ${STAGE})

file(READ ${README} readme)
write_crlf(${STAGE}/README-windows.txt "${readme}")

file(COPY ${FONT} DESTINATION ${STAGE}/fonts)
file(COPY ${LICENSES}/ DESTINATION ${STAGE}/licenses)
file(COPY /usr/share/doc/fonts-liberation/copyright DESTINATION ${STAGE}/licenses/fonts-liberation)

get_filename_component(top ${STAGE} NAME)
get_filename_component(parent ${STAGE} DIRECTORY)
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${top}
                WORKING_DIRECTORY ${parent} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "could not write ${ZIP}")
endif()
