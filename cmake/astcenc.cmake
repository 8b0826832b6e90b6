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

# Faster code paths, chosen at run time by the processor (texture/astc_paths.cc):
# the library's own sources, from Debian's source package (scripts/astc-source.sh),
# compiled again for SSE4.1 and for AVX2 into namespaces of their own
# (texture/CMakeLists.txt). Without the sources (no network at the first
# configure, another processor, another compiler) the library's baseline build
# above is the one code path.
option(VREN_ASTC_PATHS "Build the ASTC library's SSE4.1 and AVX2 code paths too" ON)
set(VREN_ASTCENC_SOURCE "" CACHE PATH
    "The ASTC library's Source folder, 4.2.0 (default: fetched by scripts/astc-source.sh)")
set(VREN_ASTC_FAST_PATHS "")
if(VREN_ASTC_PATHS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND
   CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  if(NOT EXISTS "${VREN_ASTCENC_SOURCE}/astcenc_entry.cpp")
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/astc-source.sh
                    OUTPUT_VARIABLE _vren_astc_source ERROR_VARIABLE _vren_astc_error
                    RESULT_VARIABLE _vren_astc_rc OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(_vren_astc_rc EQUAL 0 AND EXISTS "${_vren_astc_source}/astcenc_entry.cpp")
      set(VREN_ASTCENC_SOURCE ${_vren_astc_source} CACHE PATH "" FORCE)
    else()
      string(STRIP "${_vren_astc_error}" _vren_astc_error)
      message(STATUS "ASTC: no library sources (${_vren_astc_error}); baseline code path only")
    endif()
  endif()
  if(EXISTS "${VREN_ASTCENC_SOURCE}/astcenc_entry.cpp")
    set(VREN_ASTC_FAST_PATHS sse41 avx2)
    message(STATUS "ASTC: code paths baseline, SSE4.1, AVX2 from ${VREN_ASTCENC_SOURCE}")
  endif()
endif()
