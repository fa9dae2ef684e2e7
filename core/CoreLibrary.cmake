# The core's base library: text helpers, the menu and the start-up rules.
# Portable logic: no <windows.h>; builds and is tested for every target. An
# include file of its own so that the host build (tools/host) can take it
# without every module.
add_library(qrvl_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/text/AnsiText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text/Hex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text/PercentEncoding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text/Utf8.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu/UiTextTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu/ProductConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu/MenuGeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu/DisplayScale.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu/LaunchRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup/StartupRules.cpp
)
target_include_directories(qrvl_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
