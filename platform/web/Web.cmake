# The browser build's libraries (configured by scripts/build-web.sh with emscripten's CMake
# wrapper): SDL2, SDL2_ttf, FreeType, Box2D, libpng and zlib built for WebAssembly by
# scripts/web-deps.sh into the prefixes in SPINSHOT_WEB_PREFIXES; the header-only JSON library
# from the machine's own headers.
set(SPINSHOT_WEB_PREFIXES "" CACHE STRING "Prefixes of the libraries built for the browser (scripts/web-deps.sh)")
list(APPEND CMAKE_PREFIX_PATH ${SPINSHOT_WEB_PREFIXES})
list(APPEND CMAKE_FIND_ROOT_PATH ${SPINSHOT_WEB_PREFIXES})
# The toolchain's gaps (coroutines under std::experimental, no std::bit_cast) in every file.
add_compile_options(-include ${CMAKE_CURRENT_SOURCE_DIR}/platform/core/Compat.h
                    -Wno-deprecated-experimental-coroutine -fexceptions)
add_link_options(-fexceptions)

# Ours, not the toolchain's stand-in configs that would fetch its own SDL2 at build time.
foreach(pkg box2d SDL2 SDL2_ttf)
  find_package(${pkg} REQUIRED CONFIG PATHS ${SPINSHOT_WEB_PREFIXES} NO_DEFAULT_PATH)
endforeach()
find_package(PNG REQUIRED)
# SDL2's include folders come as -I, ahead of the toolchain's own SDL 1 headers (its
# include/SDL folder is on the system path).
set_target_properties(SDL2::SDL2-static SDL2_ttf::SDL2_ttf-static PROPERTIES IMPORTED_NO_SYSTEM ON)
if(NOT TARGET SDL2_ttf::SDL2_ttf)
  add_library(SDL2_ttf::SDL2_ttf INTERFACE IMPORTED)
  set_target_properties(SDL2_ttf::SDL2_ttf PROPERTIES INTERFACE_LINK_LIBRARIES SDL2_ttf::SDL2_ttf-static)
endif()
# Only the JSON library's own folder of the machine's headers, never /usr/include itself,
# whose C library would hide the toolchain's.
find_path(SPINSHOT_JSON_HEADER nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(SPINSHOT_WEB_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${SPINSHOT_WEB_HEADERS})
file(CREATE_LINK ${SPINSHOT_JSON_HEADER}/nlohmann ${SPINSHOT_WEB_HEADERS}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${SPINSHOT_WEB_HEADERS})
