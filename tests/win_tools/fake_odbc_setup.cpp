// A stand-in for an ODBC driver's setup library: the driver manager calls its ConfigDSN to add
// or remove a data source. Every call appends "request|driver|attributes" (attributes joined by
// ";") to odbc-calls.log beside the library, so a test sees which data sources a package made
// and removed, and with which attributes, without a real database driver.
#include <windows.h>

#include <cstring>
#include <string>

#include "line_beside_module.h"

namespace {

HMODULE self = nullptr;

void record(WORD request, const std::string& driver, const char* attributes) {
    std::string line = std::to_string(request) + "|" + driver + "|";
    // The attributes are a list of texts, each ending in a null, the list in an empty one.
    for (const char* at = attributes; at && *at; at += std::strlen(at) + 1) {
        if (line.back() != '|') line += ";";
        line += at;
    }
    velmora::testing::appendLineBesideModule(self, "odbc-calls.log", line);
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) self = instance;
    return TRUE;
}

__declspec(dllexport) BOOL WINAPI ConfigDSN(HWND, WORD request, LPCSTR driver, LPCSTR attributes) {
    record(request, driver ? driver : "", attributes);
    return TRUE;
}

__declspec(dllexport) BOOL WINAPI ConfigDSNW(HWND, WORD request, LPCWSTR driver, LPCWSTR attributes) {
    const auto narrow = [](LPCWSTR wide, std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) out += static_cast<char>(wide[i] < 128 ? wide[i] : '?');
        return out;
    };
    std::string list;   // the same list in single-byte text
    for (LPCWSTR at = attributes; at && *at; at += wcslen(at) + 1) list += narrow(at, wcslen(at)) + '\0';
    list += '\0';
    record(request, driver ? narrow(driver, wcslen(driver)) : "", list.c_str());
    return TRUE;
}

} // extern "C"
