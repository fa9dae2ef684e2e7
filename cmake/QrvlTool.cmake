# One way to declare a publisher tool's program (tools/): the same sources
# build the Linux tool and the Windows console program.
#
# qrvl_add_tool(<name> SOURCES ... [NATIVE_SOURCES ...] [WINDOWS_SOURCES ...]
#               LIBS ... [WINDOWS_LIBS ...])
#   NATIVE_SOURCES / WINDOWS_SOURCES: what only one of the two builds compiles
#   (the system's side of a tool); WINDOWS_LIBS likewise (qrvl_win).
# Every tool links the tools' common code (tools/common: command line, files).
# The fuzz build takes the tools' libraries only, not their programs.
function(qrvl_add_tool name)
  if(QRVL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;NATIVE_SOURCES;WINDOWS_SOURCES;LIBS;WINDOWS_LIBS" ${ARGN})
  if(QRVL_WINDOWS)
    add_executable(${name} ${ARG_SOURCES} ${ARG_WINDOWS_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${ARG_WINDOWS_LIBS} qrvl_tool_common)
  else()
    add_executable(${name} ${ARG_SOURCES} ${ARG_NATIVE_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} qrvl_tool_common)
  endif()
endfunction()
