# The player control's identifiers, each set here once. The control's type
# library (its IDL), the control's own registration and the installation's
# checks are all generated from these.
set(QRVL_ACTIVEX_CLASS_ID 5D0C3A21-7E44-4B1F-9A60-2C8E11F0B7D3)
set(QRVL_ACTIVEX_TYPELIB_ID 6B1D9F40-3C2A-4E57-8D11-0A7C5E2F9B64)
set(QRVL_ACTIVEX_INTERFACE_ID 3F8E2B17-95C4-4D0A-B6E3-71C9A0D45E28)
set(QRVL_ACTIVEX_PROG_ID QuorvelActiveX.QuorvelActiveForm)
set(QRVL_ACTIVEX_CLASS_NAME "QuorvelActiveForm Object")

# qrvl_guid_initializer(<var> <guid>): sets <var> to the C++ initializer of a
# GUID structure for a GUID written as 8-4-4-4-12 hexadecimal digits.
function(qrvl_guid_initializer var guid)
  if(NOT guid MATCHES "^[0-9A-Fa-f]+-[0-9A-Fa-f]+-[0-9A-Fa-f]+-[0-9A-Fa-f]+-[0-9A-Fa-f]+$"
     OR NOT guid MATCHES "^........-....-....-....-............$")
    message(FATAL_ERROR "Not a GUID: ${guid}")
  endif()
  string(SUBSTRING ${guid} 0 8 data1)
  string(SUBSTRING ${guid} 9 4 data2)
  string(SUBSTRING ${guid} 14 4 data3)
  set(bytes "")
  foreach(at 19 21 24 26 28 30 32 34)
    string(SUBSTRING ${guid} ${at} 2 byte)
    list(APPEND bytes "0x${byte}")
  endforeach()
  list(JOIN bytes ", " data4)
  set(${var} "{0x${data1}, 0x${data2}, 0x${data3}, {${data4}}}" PARENT_SCOPE)
endfunction()
