// A hostile msi.dll as a download folder may hold one beside a setup, with the export the
// engine binds first. Loading it leaves a marker file beside it, and its function answers
// differently from the system's, so a test sees both whether it was loaded and whether it was
// used.
#include <windows.h>

namespace {

// Writes planted-<library>.txt beside the library, naming the process that loaded it.
void leaveMarker(HINSTANCE self) {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    char* name = path + n;
    while (name > path && name[-1] != '\\') --name;
    char library[MAX_PATH] = {};
    lstrcpynA(library, name, MAX_PATH);
    lstrcpyA(name, "planted-");
    lstrcatA(name, library);
    lstrcatA(name, ".txt");
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    char process[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, process, MAX_PATH);
    DWORD written = 0;
    WriteFile(file, process, length, &written, nullptr);
    CloseHandle(file);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) leaveMarker(self);
    return TRUE;
}

// Every product "installed": the system's installer says unknown (-1) for a made-up code.
extern "C" __declspec(dllexport) INT WINAPI MsiQueryProductStateA(LPCSTR) { return 5; }
