// The stand-ins of the Windows-side tests report what they were asked for by appending lines to
// a file beside their own module, where the test that placed them reads it.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace velmora::testing {

// Appends line and a line break to fileName in the folder of module (nullptr: the program).
inline void appendLineBesideModule(HMODULE module, const char* fileName, const std::string& line) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    std::string file(path);
    file = file.substr(0, file.find_last_of('\\') + 1) + fileName;
    if (FILE* f = std::fopen(file.c_str(), "ab")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}

} // namespace velmora::testing
