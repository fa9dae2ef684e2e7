// The player plug-in for Netscape-API browsers, as far as installing and
// recognising it goes: the three entry points and the version strings by
// which a browser learns which content it plays. It plays nothing itself.
#include <windows.h>

using NPError = short;
constexpr NPError kNoError = 0;

extern "C" {

__declspec(dllexport) NPError WINAPI NP_GetEntryPoints(void* pluginFuncs) { return pluginFuncs ? kNoError : 3; }
__declspec(dllexport) NPError WINAPI NP_Initialize(void* browserFuncs) { return browserFuncs ? kNoError : 3; }
__declspec(dllexport) NPError WINAPI NP_Shutdown() { return kNoError; }

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

}  // extern "C"
