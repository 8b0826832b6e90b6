# Writes the settings file that ships with the demo data, from the settings template:
# each file dialog's folder set to the demo folder that holds its files, relative to
# the working folder (the program takes a relative folder in the folder it is started
# in), every other line as the template has it. The Linux launcher copies this file
# into a working folder that has none; the Windows zip holds it beside vren.exe.
#
#   cmake -DTEMPLATE=app/VRENConfigs.yml -DOUT=FILE [-DWINDOWS=ON] -P demo_settings.cmake
#
# WINDOWS: backslashes in the folders and Windows line ends, so that Notepad shows
# the file as it is meant; otherwise slashes and Unix line ends.
if(NOT TEMPLATE OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DTEMPLATE=FILE -DOUT=FILE [-DWINDOWS=ON] -P demo_settings.cmake")
endif()
if(WINDOWS)
  set(separator "\\\\")  # one backslash once it has passed through the regex replace
else()
  set(separator "/")
endif()

file(READ ${TEMPLATE} settings)
string(REPLACE "\r\n" "\n" settings "${settings}")
# A key is matched at the start of a line; the leading line break makes the first
# line one too.
set(settings "\n${settings}")
foreach(pair "importFilesPath=painting" "importPaintingPath=images" "importFace2DPath=faces"
             "importFaceFilePath=paintingface")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 key)
  list(GET pair 1 folder)
  if(NOT settings MATCHES "\n *${key}:")
    message(FATAL_ERROR "${TEMPLATE} has no ${key}")
  endif()
  string(REGEX REPLACE "(\n *${key}:)[^\n]*" "\\1 demo${separator}${folder}" settings
         "${settings}")
endforeach()
string(SUBSTRING "${settings}" 1 -1 settings)
if(WINDOWS)
  string(REPLACE "\n" "\r\n" settings "${settings}")
endif()
file(WRITE ${OUT} "${settings}")
