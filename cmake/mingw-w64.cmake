# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers (posix thread
# model), against the static libraries that scripts/windows/deps.sh builds.
# VREN_MINGW_PREFIX (cache variable or environment) names that library folder.
# Programs are linked statically, so they need no DLLs beside them, and run
# through Wine's 64-bit loader wherever the build runs them (tests, make_demo).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VREN_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VREN_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VREN_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${VREN_MINGW_HOST}-windres)
set(CMAKE_AR ${VREN_MINGW_HOST}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VREN_MINGW_HOST}-ranlib CACHE FILEPATH "")

if(NOT VREN_MINGW_PREFIX AND DEFINED ENV{VREN_MINGW_PREFIX})
  set(VREN_MINGW_PREFIX $ENV{VREN_MINGW_PREFIX})
endif()
if(NOT VREN_MINGW_PREFIX)
  message(FATAL_ERROR "Set VREN_MINGW_PREFIX to the folder printed by scripts/windows/deps.sh")
endif()
set(VREN_MINGW_PREFIX ${VREN_MINGW_PREFIX} CACHE PATH "Static Windows libraries")
# try_compile projects read this file again and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VREN_MINGW_PREFIX)

# The libraries, then the MinGW-w64 system libraries (wx-config names them with -l).
set(CMAKE_FIND_ROOT_PATH ${VREN_MINGW_PREFIX} /usr/${VREN_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_PREFIX_PATH ${VREN_MINGW_PREFIX})

# pkg-config sees only the Windows libraries.
set(ENV{PKG_CONFIG_LIBDIR} ${VREN_MINGW_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# wxWidgets through its wx-config, static MSW build.
set(wxWidgets_CONFIG_EXECUTABLE ${VREN_MINGW_PREFIX}/bin/wx-config CACHE FILEPATH "")
set(wxWidgets_CONFIG_OPTIONS --static=yes CACHE STRING "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Wine's 64-bit loader runs the Windows programs during the build and the tests.
find_program(VREN_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT VREN_WINE64)
  find_program(VREN_WINE64 NAMES wine64)
endif()
if(VREN_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VREN_WINE64})
endif()
