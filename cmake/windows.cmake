# The Windows build, cross-compiled with cmake/mingw-w64.cmake (docs/windows.md).

# A console program: the console beside the window shows the errors that end a step.
# wx-config asks for the GUI subsystem; take that out again.
get_target_property(_vren_wx_libs vren_wx INTERFACE_LINK_LIBRARIES)
list(FILTER _vren_wx_libs EXCLUDE REGEX "^-mwindows$|--subsystem,windows")
set_property(TARGET vren_wx PROPERTY INTERFACE_LINK_LIBRARIES ${_vren_wx_libs})

# Every Windows program that the build or the tests run (make_demo, the test
# programs, our tools) runs under Wine, in a prefix of this build's own. It is made
# here, once, so that the first test program listed after the build does not wait
# for it.
set(VREN_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/windows/wine-run.sh ${VREN_WINEPREFIX})
if(NOT EXISTS ${VREN_WINEPREFIX}/.vren-ready)
  message(STATUS "Making the Wine prefix ${VREN_WINEPREFIX}")
  # Output to a file, not a pipe: Wine's services keep a pipe open long after.
  execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd /c exit RESULT_VARIABLE _vren_rc
                  OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  if(NOT EXISTS ${VREN_WINEPREFIX}/.vren-ready)
    message(WARNING "Could not make the Wine prefix (${_vren_rc}); tests will try again")
  endif()
endif()

# A test under Wine that hangs (a window waiting for a click, a process that does not
# end) fails after five minutes instead of stalling the run: ctest's default limit
# for a test without a TIMEOUT of its own.
set(DART_TESTING_TIMEOUT 300)

# The placeholder's fallback font where Windows has no Arial Bold (Wine has none):
# Liberation Sans Bold in fonts\ beside the programs, in the build as in the zip.
set(VREN_FALLBACK_FONT /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf)
configure_file(${VREN_FALLBACK_FONT} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/fonts/LiberationSans-Bold.ttf
               COPYONLY)
