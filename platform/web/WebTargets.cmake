# The browser build's own targets: the data is packed beside the page, under /resources.
set_property(TARGET spinshot_core PROPERTY INTERFACE_COMPILE_DEFINITIONS SPINSHOT_RESOURCE_DIR="/resources")
set_property(TARGET spinshot_core PROPERTY COMPILE_DEFINITIONS SPINSHOT_RESOURCE_DIR="/resources")
add_library(spinshot_netproto STATIC protocol/Protocol.cpp)
target_include_directories(spinshot_netproto PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(spinshot_netproto PRIVATE ${SPINSHOT_WARNINGS})
