// Folders the Windows-side tests work with.
#pragma once

#include <windows.h>

#include <string>

namespace velmora::testing {

// The folder of the test program, with its trailing backslash: the libraries the tests load
// are built beside it.
inline std::string exeFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

} // namespace velmora::testing
