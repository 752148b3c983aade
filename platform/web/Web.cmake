# The browser build's libraries (configured by scripts/build-web.sh with emscripten's CMake
# wrapper): SDL2, SDL2_ttf, FreeType, Box2D, libpng and zlib built for WebAssembly by
# scripts/web-deps.sh into the prefixes in SPINSHOT_WEB_PREFIXES; the header-only JSON library
# from the machine's own headers.
set(SPINSHOT_WEB_PREFIXES "" CACHE STRING "Prefixes of the libraries built for the browser (scripts/web-deps.sh)")
list(APPEND CMAKE_PREFIX_PATH ${SPINSHOT_WEB_PREFIXES})
list(APPEND CMAKE_FIND_ROOT_PATH ${SPINSHOT_WEB_PREFIXES})
# The toolchain's gaps (coroutines under std::experimental, no std::bit_cast) in every file.
add_compile_options(-include ${CMAKE_CURRENT_SOURCE_DIR}/platform/core/Compat.h
                    -Wno-deprecated-experimental-coroutine -Wno-dollar-in-identifier-extension -fexceptions)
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
# The header-only libraries (JSON, CLI11) from the machine's headers: only their own folders,
# never /usr/include itself, whose C library would hide the toolchain's.
set(SPINSHOT_WEB_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${SPINSHOT_WEB_HEADERS})
foreach(lib nlohmann_json:nlohmann/json.hpp CLI11:CLI/CLI.hpp)
  string(REPLACE ":" ";" parts ${lib})
  list(GET parts 0 name)
  list(GET parts 1 header)
  get_filename_component(folder ${header} DIRECTORY)
  find_path(SPINSHOT_${name}_HEADER ${header} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(CREATE_LINK ${SPINSHOT_${name}_HEADER}/${folder} ${SPINSHOT_WEB_HEADERS}/${folder} SYMBOLIC)
  add_library(${name}::${name} INTERFACE IMPORTED)
  set_target_properties(${name}::${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${SPINSHOT_WEB_HEADERS})
endforeach()
