# The versions of our player components, each set here once. Each program
# carries one version: its literal CarriedPluginVersion and the archives in its
# resources are made from the same variable. The install tests need a copy
# older and one newer than both besides.
set(QRVL_STARTER_CARRIED_VERSION 1.7.9.116)
set(QRVL_INSTALLER_CARRIED_VERSION 1.7.9.174)
set(QRVL_OLDER_TEST_VERSION 1.7.9.99)
set(QRVL_NEWER_TEST_VERSION 1.7.9.999)

# qrvl_components_target(<var> <version>): sets <var> to the name of the target
# that builds the component archives of that version (components/CMakeLists.txt).
function(qrvl_components_target var version)
  string(REPLACE "." "_" tag ${version})
  set(${var} components_${tag} PARENT_SCOPE)
endfunction()

# qrvl_carrying_program(<name> VERSION <version> SOURCES ... LIBS ... [RESOURCE_DEPENDS ...])
# One of the two Windows programs that carry the components: its resource
# script <name>.rc and manifest <name>.manifest from resources/, the carried
# version's literal and archives from <version>, rebuilt when an archive (or a
# file of RESOURCE_DEPENDS) changes; the program lands in bin/. The variables
# the templates read are set here, in the caller's scope.
macro(qrvl_carrying_program name)
  cmake_parse_arguments(QCP "" "VERSION" "SOURCES;LIBS;RESOURCE_DEPENDS" ${ARGN})
  set(QRVL_VERSION ${PROJECT_VERSION})
  string(REPLACE "." "," QRVL_VERSION_COMMAS ${PROJECT_VERSION})
  set(QRVL_CARRIED_VERSION ${QCP_VERSION})
  set(QRVL_COMPONENTS ${CMAKE_BINARY_DIR}/components/${QRVL_CARRIED_VERSION})
  configure_file(${CMAKE_SOURCE_DIR}/resources/${name}.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/resources/${name}.manifest ${CMAKE_CURRENT_BINARY_DIR}/${name}.manifest @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/resources/CarriedVersion.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/CarriedVersion.cpp @ONLY)
  add_executable(${name} WIN32 ${QCP_SOURCES} ${CMAKE_CURRENT_BINARY_DIR}/CarriedVersion.cpp
    ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}.rc PROPERTIES
    OBJECT_DEPENDS "${QRVL_COMPONENTS}/NPQRVL32.zip;${QRVL_COMPONENTS}/QuorvelActiveX.zip;${QCP_RESOURCE_DEPENDS}")
  qrvl_components_target(qcp_archives ${QRVL_CARRIED_VERSION})
  add_dependencies(${name} ${qcp_archives})
  target_link_libraries(${name} PRIVATE ${QCP_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/resources ${CMAKE_CURRENT_BINARY_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endmacro()
