// The folder of the running test program, with its trailing backslash: the libraries and tools
// the Windows-side tests load are built beside it.
#pragma once

#include <windows.h>

#include <string>

inline std::string exeFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}
