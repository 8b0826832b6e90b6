# The ASTC library as the target astcenc::astcenc.
# Linux: Debian's libastcenc-dev, through its CMake package.
# Windows: the static library that scripts/windows/deps.sh builds from Debian's
# source package into the library folder (it installs no CMake package).
if(WIN32)
  find_path(VREN_ASTCENC_INCLUDE_DIR astcenc.h)
  find_library(VREN_ASTCENC_LIBRARY NAMES astcenc)
  if(NOT VREN_ASTCENC_INCLUDE_DIR OR NOT VREN_ASTCENC_LIBRARY)
    message(FATAL_ERROR "No ASTC library in ${VREN_MINGW_PREFIX}: run scripts/windows/deps.sh")
  endif()
  add_library(astcenc::astcenc STATIC IMPORTED)
  set_target_properties(astcenc::astcenc PROPERTIES
    IMPORTED_LOCATION ${VREN_ASTCENC_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${VREN_ASTCENC_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES Threads::Threads)
  set(astcenc_FOUND TRUE)
else()
  find_package(astcenc CONFIG REQUIRED)
endif()
