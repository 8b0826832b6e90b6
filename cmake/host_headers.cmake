# CLI11, nlohmann_json and tl-expected are header-only. A cross build takes the host's headers
# from a folder of their own, so that no other host header reaches the compiler.
set(_vren_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_vren_host_headers})
foreach(_dir CLI nlohmann tl)
  if(NOT EXISTS /usr/include/${_dir})
    message(FATAL_ERROR "/usr/include/${_dir} is missing: install the host's -dev package")
  endif()
  file(CREATE_LINK /usr/include/${_dir} ${_vren_host_headers}/${_dir} SYMBOLIC)
endforeach()
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_vren_host_headers})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                      INTERFACE_INCLUDE_DIRECTORIES ${_vren_host_headers})
add_library(tl::expected INTERFACE IMPORTED)
set_target_properties(tl::expected PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_vren_host_headers})
