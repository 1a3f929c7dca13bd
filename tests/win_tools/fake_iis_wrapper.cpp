// A stand-in for the IIS 7 library with the same exports: every call appends its name and
// arguments to calls.log beside the library and answers from fixed values, so a test sees what
// the engine passed and what it made of the answers.
//
//   GetIISSiteList       "Default Web Site$NEWLINE$Shop"
//   GetIISSiteIndex      2 for "Shop", else leaves the number alone
//   GetIISSiteState      4 (stopped) for site 2, else leaves the state alone
//   GetIISProperty       "value of NAME" and 1, or 0 without writing for NAME "missing"
//   GetIISAnonUser       "IUSR_FAKE"
//   GetIISUniqueAccountID  7
//   DeleteIISSite        writes through a null pointer for site 666; else 1
//   the others           1
// GetIISSiteFolder... exports that the engine does not call are not here.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "line_beside_module.h"

namespace {

HMODULE self = nullptr;

void log(const std::string& line) { velmora::testing::appendLineBesideModule(self, "calls.log", line); }

std::string n(int value) { return std::to_string(value); }

void copy(char* buffer, int size, const char* text) {
    if (size > 0) lstrcpynA(buffer, text, size);
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) self = instance;
    return TRUE;
}

__declspec(dllexport) int WINAPI CreateIISSite(const char* d, const char* num, const char* ip, const char* host,
                                               const char* port, const char* secure, int timeout, int keepAlive,
                                               int logging, int asp, int exe, int unlimited, int extra, int maxConn,
                                               int size) {
    log(std::string("CreateIISSite ") + d + "|" + num + "|" + ip + "|" + host + "|" + port + "|" + secure + "|" +
        n(timeout) + "|" + n(keepAlive) + n(logging) + n(asp) + n(exe) + n(unlimited) + n(extra) + "|" + n(maxConn) +
        "|" + n(size));
    return 1;
}

__declspec(dllexport) int WINAPI CreateIISSiteFolder(const char* folder, int site, const char* path, int source, int read,
                                                     int write, int browse, int logVisits, int index, int protection,
                                                     int execute, int defaultDoc, const char* docs, const char* footer,
                                                     int anonymous, int integrated, int basic, const char* mime,
                                                     const char* pool) {
    log(std::string("CreateIISSiteFolder ") + folder + "|" + n(site) + "|" + path + "|" + n(source) + n(read) + n(write) +
        n(browse) + n(logVisits) + n(index) + "|" + n(protection) + "|" + n(execute) + "|" + n(defaultDoc) + "|" + docs +
        "|" + footer + "|" + n(anonymous) + n(integrated) + n(basic) + "|" + mime + "|" + pool);
    return 1;
}

__declspec(dllexport) int WINAPI DeleteIISSiteFolder(int site, const char* folder) {
    log("DeleteIISSiteFolder " + n(site) + "|" + folder);
    return 1;
}

__declspec(dllexport) int WINAPI DeleteIISSite(int site) {
    log("DeleteIISSite " + n(site));
    if (site == 666) *static_cast<volatile int*>(nullptr) = 1;
    return 1;
}

__declspec(dllexport) int WINAPI ControlIISSite(int site, int action) {
    log("ControlIISSite " + n(site) + "|" + n(action));
    return 1;
}

__declspec(dllexport) int WINAPI GetIISSiteState(int site, int* state) {
    log("GetIISSiteState " + n(site) + "|" + n(*state));
    if (site == 2) *state = 4;
    return 1;
}

__declspec(dllexport) int WINAPI GetIISSiteList(char* buffer, int size) {
    log("GetIISSiteList " + n(size) + "|" + n(buffer[0]));
    copy(buffer, size, "Default Web Site$NEWLINE$Shop");
    return 1;
}

__declspec(dllexport) int WINAPI GetIISSiteIndex(const char* description, int* number) {
    log(std::string("GetIISSiteIndex ") + description + "|" + n(*number));
    if (std::strcmp(description, "Shop") == 0) *number = 2;
    return 1;
}

__declspec(dllexport) int WINAPI GetIISProperty(int site, const char* folder, const char* name, char* buffer, int size) {
    log("GetIISProperty " + n(site) + "|" + folder + "|" + name + "|" + n(size));
    if (std::strcmp(name, "missing") == 0) return 0;
    copy(buffer, size, (std::string("value of ") + name).c_str());
    return 1;
}

__declspec(dllexport) int WINAPI SetIISProperty(int site, const char* folder, const char* name, const char* value) {
    log("SetIISProperty " + n(site) + "|" + folder + "|" + name + "|" + value);
    return std::strcmp(name, "missing") != 0;
}

__declspec(dllexport) int WINAPI GetIISAnonUser(char* buffer, int size) {
    log("GetIISAnonUser " + n(size));
    copy(buffer, size, "IUSR_FAKE");
    return 1;
}

__declspec(dllexport) int WINAPI GetIISUniqueAccountID(int* number) {
    log("GetIISUniqueAccountID " + n(*number));
    *number = 7;
    return 1;
}

} // extern "C"
