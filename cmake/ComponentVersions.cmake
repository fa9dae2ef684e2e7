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
