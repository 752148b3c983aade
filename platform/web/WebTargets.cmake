# The browser build's own targets. The data is packed beside the page, under /resources.
set_property(TARGET spinshot_core PROPERTY INTERFACE_COMPILE_DEFINITIONS SPINSHOT_RESOURCE_DIR="/resources")
set_property(TARGET spinshot_core PROPERTY COMPILE_DEFINITIONS SPINSHOT_RESOURCE_DIR="/resources")
add_library(spinshot_netproto STATIC protocol/Protocol.cpp)
target_include_directories(spinshot_netproto PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(spinshot_netproto PRIVATE ${SPINSHOT_WARNINGS})
# The engine's client with the page's transport (platform/net/web/) instead of ENet.
file(GLOB SPINSHOT_NET_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/net/*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/platform/net/web/*.cpp)
add_library(spinshot_net STATIC ${SPINSHOT_NET_SOURCES})
target_compile_options(spinshot_net PRIVATE ${SPINSHOT_WARNINGS})
target_link_libraries(spinshot_net PUBLIC spinshot_core spinshot_netproto)
# A page serves no room: the facade's page edition says so.
add_library(spinshot_server_lib STATIC server/web/EmbeddedService.cpp)
target_include_directories(spinshot_server_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(spinshot_server_lib PRIVATE ${SPINSHOT_WARNINGS})
target_link_libraries(spinshot_battle PUBLIC spinshot_net)
target_link_libraries(spinshot_flow PUBLIC spinshot_server_lib)

# The page: the engine's browser side (frame loop, storage, files, page), index.html from the
# shell, the packed resources in index.data.
file(GLOB SPINSHOT_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/*.cpp)
target_sources(spinshot_app PRIVATE ${SPINSHOT_WEB_SOURCES})
set(web ${CMAKE_CURRENT_SOURCE_DIR}/platform/web)
set(SPINSHOT_WEB_OUTPUT_DIR ${CMAKE_BINARY_DIR} CACHE PATH "Where the page goes")
file(GLOB_RECURSE SPINSHOT_WEB_RESOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/*)
set_target_properties(spinshot PROPERTIES OUTPUT_NAME index SUFFIX .html
                      RUNTIME_OUTPUT_DIRECTORY ${SPINSHOT_WEB_OUTPUT_DIR})
target_link_options(spinshot PRIVATE
  # The browser's WebSocket for the room service (platform/net/web/).
  -lwebsocket.js
  -O2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sENVIRONMENT=web
  -sEXIT_RUNTIME=0 -sMINIFY_HTML=0 -sFORCE_FILESYSTEM=1 -lidbfs.js -sMIN_WEBGL_VERSION=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','callMain']"
  # What SDL2's page side calls, as the toolchain's own SDL2 would bring it.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web}/library-funcs.json
  # (SHELL: keeps CMake from folding the repeated flags into one)
  "SHELL:--shell-file ${web}/shell.html" "SHELL:--pre-js ${web}/pre.js"
  "SHELL:--preload-file ${CMAKE_CURRENT_SOURCE_DIR}/resources@/resources")
set_property(TARGET spinshot APPEND PROPERTY LINK_DEPENDS ${web}/shell.html ${web}/pre.js ${SPINSHOT_WEB_RESOURCES})
