# One way to declare a GoogleTest program for every target:
#  - native builds run it directly (test cases discovered after the build);
#  - the 64-bit Windows build runs it under Wine, inside the harness fixture
#    (own WINEPREFIX, persistent wineserver, Xvfb when there is no display);
#  - the 32-bit release build compiles it but does not run it.
include(GoogleTest)

set(QRVL_HARNESS ${CMAKE_SOURCE_DIR}/cmake/wine-harness.sh)
set(QRVL_WINE_STATE ${CMAKE_BINARY_DIR}/wine)

if(QRVL_WINE_TESTS)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QRVL_HARNESS} run ${QRVL_WINE_STATE})
  add_test(NAME wine_harness_setup COMMAND ${QRVL_HARNESS} setup ${QRVL_WINE_STATE})
  add_test(NAME wine_harness_teardown COMMAND ${QRVL_HARNESS} teardown ${QRVL_WINE_STATE})
  set_tests_properties(wine_harness_setup PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  set_tests_properties(wine_harness_teardown PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
  # Displays at 150% and 200%: a prefix of their own each (made once, its
  # LogPixels set before anything runs in it) with its own wineserver and Xvfb.
  foreach(dpi 144 192)
    set(state ${CMAKE_BINARY_DIR}/wine-dpi${dpi})
    add_test(NAME wine_harness_setup_dpi${dpi} COMMAND ${QRVL_HARNESS} setup ${state} --dpi ${dpi})
    add_test(NAME wine_harness_teardown_dpi${dpi} COMMAND ${QRVL_HARNESS} teardown ${state})
    set_tests_properties(wine_harness_setup_dpi${dpi} PROPERTIES FIXTURES_SETUP wine_dpi${dpi} TIMEOUT 300)
    set_tests_properties(wine_harness_teardown_dpi${dpi} PROPERTIES FIXTURES_CLEANUP wine_dpi${dpi} TIMEOUT 60)
  endforeach()
endif()

# Headers precompiled once per build and shared by many targets: parsing them
# is most of the compile time of a small file. GoogleTest's header for every
# test program; in a Windows build, <windows.h> and the standard headers the
# Windows code uses most, for the Windows code and its tests (never for the
# portable code, which must build without <windows.h>). The headers go in
# before the file's own, so a file still includes what it uses.
set(QRVL_WINDOWS_PCH_HEADERS <windows.h> <string> <string_view> <vector> <memory> <optional> <algorithm>
    <functional> <chrono> <cstdint>)

# qrvl_make_pch(<name> <library or "">  <header>...): made once, at its first use.
function(qrvl_make_pch name library)
  if(NOT TARGET ${name})
    set(anchor ${CMAKE_BINARY_DIR}/${name}.cpp)
    # Written only when its text changes: a new time stamp at every configure
    # made the anchor and all that reuse its precompiled header build again.
    file(CONFIGURE OUTPUT ${anchor} CONTENT "// The unit that the precompiled headers of ${name} are made for.\n")
    add_library(${name} OBJECT ${anchor})
    target_precompile_headers(${name} PRIVATE ${ARGN})
    if(library)
      target_link_libraries(${name} PRIVATE ${library})
    endif()
  endif()
endfunction()

function(qrvl_use_gtest_pch target windows)
  if(windows)
    qrvl_make_pch(qrvl_windows_gtest_pch GTest::gtest ${QRVL_WINDOWS_PCH_HEADERS} <gtest/gtest.h>)
    target_precompile_headers(${target} REUSE_FROM qrvl_windows_gtest_pch)
  else()
    qrvl_make_pch(qrvl_gtest_pch GTest::gtest <gtest/gtest.h>)
    target_precompile_headers(${target} REUSE_FROM qrvl_gtest_pch)
  endif()
endfunction()

# For a Windows program or library (not a test program: qrvl_add_gtest knows).
function(qrvl_use_windows_pch target)
  if(QRVL_WINDOWS)
    qrvl_make_pch(qrvl_windows_pch "" ${QRVL_WINDOWS_PCH_HEADERS})
    target_precompile_headers(${target} REUSE_FROM qrvl_windows_pch)
  endif()
endfunction()

# qrvl_add_gtest(<target> SOURCES ... [LIBS ...] [ENVIRONMENT VAR=value ...] [GUI] [DPI 144 192])
# GUI: the tests drive real windows on the shared display and run one at a time.
# DPI: under Wine each test case runs in the prefix of each display scale
# given (named <case>@<dpi>dpi, with QRVL_DISPLAY_DPI set to it), not in the
# build folder's own prefix.
function(qrvl_add_gtest target)
  if(QRVL_FUZZ)
    return()  # the fuzz build has no GoogleTest
  endif()
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS;ENVIRONMENT;DPI" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  # A test program is compiled as a few units of up to eight files each: the
  # headers and GoogleTest's templates its files share are compiled once per
  # unit, not once per file. (The lint checks each file on its own.)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Included into a unit, a test file's fixture in an anonymous namespace
    # would draw GCC's warning about the test classes derived from it.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  # The tests of the Windows code, whose folders hold nothing portable.
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(windows OFF)
  if(QRVL_WINDOWS AND folder MATCHES "^(starter|installer|library|win|tests|web|bench)(/|$)")
    set(windows ON)
  endif()
  qrvl_use_gtest_pch(${target} ${windows})
  if(QRVL_WINE_TESTS AND ARG_DPI)
    qrvl_add_scaled_gtest_cases(${target} "${ARG_SOURCES}" "${ARG_DPI}" "${ARG_ENVIRONMENT}")
  elseif(QRVL_WINE_TESTS)
    # Test cases are read from the sources: listing them would need Wine at build time.
    gtest_add_tests(TARGET ${target} SOURCES ${ARG_SOURCES} TEST_LIST cases)
    set_tests_properties(${cases} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120)
    # A Windows program takes its locale from Wine's Unix locale when Wine
    # starts, not from variables set later: tests named ...InDutch run with a
    # Dutch locale, every other test with a neutral (English) one.
    foreach(case IN LISTS cases)
      if(case MATCHES "InDutch")
        set(locale nl_NL.UTF-8)
      else()
        set(locale C.UTF-8)
      endif()
      set_tests_properties(${case} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT};LC_ALL=${locale};LANG=${locale}")
    endforeach()
    if(ARG_GUI)
      set_tests_properties(${cases} PROPERTIES RESOURCE_LOCK display)
    endif()
  elseif(NOT QRVL_WINDOWS)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 30 PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
endfunction()

# The cases of a test program, each run in the prefix of each display scale.
function(qrvl_add_scaled_gtest_cases target sources dpis environment)
  set(cases)
  foreach(source IN LISTS sources)
    file(READ ${CMAKE_CURRENT_SOURCE_DIR}/${source} text)
    string(REGEX MATCHALL "TEST_?F?\\(([A-Za-z_0-9]+), *([A-Za-z_0-9]+)\\)" found "${text}")
    foreach(match IN LISTS found)
      string(REGEX REPLACE "TEST_?F?\\(([A-Za-z_0-9]+), *([A-Za-z_0-9]+)\\)" "\\1.\\2" name "${match}")
      list(APPEND cases ${name})
    endforeach()
  endforeach()
  foreach(dpi IN LISTS dpis)
    foreach(case IN LISTS cases)
      set(name ${case}@${dpi}dpi)
      add_test(NAME ${name}
        COMMAND ${QRVL_HARNESS} run ${CMAKE_BINARY_DIR}/wine-dpi${dpi} $<TARGET_FILE:${target}> --gtest_filter=${case})
      set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_dpi${dpi} TIMEOUT 120 RESOURCE_LOCK display
        ENVIRONMENT "${environment};QRVL_DISPLAY_DPI=${dpi};LC_ALL=C.UTF-8;LANG=C.UTF-8")
    endforeach()
  endforeach()
endfunction()

# The harness's own behaviour, with a stand-in for Wine: it needs no Windows
# build, so the plain native build runs it.
if(NOT CMAKE_CROSSCOMPILING AND NOT QRVL_SANITIZE AND NOT QRVL_FUZZ)
  add_test(NAME wine_harness_run COMMAND bash ${CMAKE_SOURCE_DIR}/tests/harness/harness_test.sh ${QRVL_HARNESS})
  set_tests_properties(wine_harness_run PROPERTIES TIMEOUT 120)
  # The lint's verdict on clang-tidy's logs, which needs no build either.
  add_test(NAME lint_judge COMMAND bash ${CMAKE_SOURCE_DIR}/tests/lint/lint_judge_test.sh
           ${CMAKE_SOURCE_DIR}/scripts/lint.sh)
  set_tests_properties(lint_judge PROPERTIES TIMEOUT 60)
endif()
