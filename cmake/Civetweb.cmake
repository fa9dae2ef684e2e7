# civetweb 1.15 (MIT), the loopback server's HTTP layer, built as a static
# library from Debian's source package, which scripts/setup.sh unpacks outside
# the repository. Only plain HTTP/1.1 with request callbacks is compiled in:
# no TLS, CGI, Lua, Duktape, WebSockets, HTTP/2, compression or statistics,
# and no file serving of its own (NO_FILES): the server's own code maps paths
# to files, so every file it reads passes our path checks.
set(QRVL_CIVETWEB_SOURCE "${CMAKE_SOURCE_DIR}/build/third_party/civetweb-1.15+dfsg"
    CACHE PATH "civetweb 1.15 source tree (Debian source package, see scripts/setup.sh)")

if(NOT EXISTS "${QRVL_CIVETWEB_SOURCE}/src/civetweb.c")
  message(FATAL_ERROR "civetweb source not found in ${QRVL_CIVETWEB_SOURCE}: run scripts/setup.sh")
endif()

# Compiled through a file of ours that includes civetweb.c unchanged and adds
# one function (cutting a connection off from another thread, for the body
# deadline); see core/web/CivetwebWithCut.c.
add_library(qrvl_civetweb STATIC "${CMAKE_SOURCE_DIR}/core/web/CivetwebWithCut.c")
target_include_directories(qrvl_civetweb SYSTEM PUBLIC "${QRVL_CIVETWEB_SOURCE}/include")
target_include_directories(qrvl_civetweb PRIVATE "${QRVL_CIVETWEB_SOURCE}/src")
target_compile_definitions(qrvl_civetweb PRIVATE
  NO_SSL NO_CGI NO_FILES NO_CACHING NDEBUG)
# Third-party C: its own warnings are not ours to fix.
target_compile_options(qrvl_civetweb PRIVATE -w)
set_target_properties(qrvl_civetweb PROPERTIES C_STANDARD 99 C_EXTENSIONS ON)
if(QRVL_WINDOWS)
  target_link_libraries(qrvl_civetweb PUBLIC ws2_32)
else()
  find_package(Threads REQUIRED)
  target_link_libraries(qrvl_civetweb PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
endif()
