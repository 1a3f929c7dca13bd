// A library that carries nothing but a version resource (versioned_library.rc): the file whose
// version the query tests read and compare.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
