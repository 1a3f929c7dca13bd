// velmora-test-program: a program for the launch and window tests.
//   exit CODE            waits a moment (so that a caller that does not wait sees it running),
//                        then ends with CODE
//   window TITLE         shows a top-level window of class VelmoraTestClass titled TITLE and
//                        ends with 21 when it is closed (3 when nobody closes it within a minute)
//   await TITLE present  ends with 0 once a VelmoraTestClass window titled TITLE exists, with 1
//   await TITLE gone     (or once none exists) when that does not happen within 20 seconds
//   env NAME             ends with the number in the environment variable NAME (99 when unset)
//   exists FILE          ends with 0 when FILE exists (relative names from the current folder), 1 if not
//   awaitfile FILE       ends with 0 once FILE exists, with 1 when it does not appear within 20 seconds
//   sleep MS             waits MS milliseconds, then ends with 0 (a slow step inside an installation)
//   acl KEY FILE         writes the access list of HKEY_CURRENT_USER\KEY to FILE, one entry a line
//                        ("SID mask flags", hex mask), or "no list"; ends with 1 when it cannot be read
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kClass = "VelmoraTestClass";
constexpr int kClosed = 21, kNotClosed = 3;

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_DESTROY: PostQuitMessage(kClosed); return 0;
    case WM_TIMER: PostQuitMessage(kNotClosed); return 0;
    default: return DefWindowProcA(window, message, w, l);
    }
}

int showWindow(const char* title) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kClass;
    if (!RegisterClassA(&windowClass)) return 2;
    HWND window = CreateWindowA(kClass, title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
    if (!window) return 2;
    ShowWindow(window, SW_SHOWNORMAL);   // drivers that look for visible windows find it
    SetTimer(window, 1, 60000, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return static_cast<int>(message.wParam);
}

int awaitFile(const char* path) {
    for (int i = 0; i < 400; ++i) {
        if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return 0;
        Sleep(50);
    }
    return 1;
}

int await(const char* title, bool present) {
    for (int i = 0; i < 400; ++i) {
        if ((FindWindowA(kClass, title) != nullptr) == present) return 0;
        Sleep(50);
    }
    return 1;
}

// Read through the open key, as a program of the system would, independently of how the list
// was written.
int writeAccessList(const char* key, const char* file) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, READ_CONTROL, &handle) != ERROR_SUCCESS) return 1;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read =
        GetSecurityInfo(handle, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list, nullptr, &descriptor);
    RegCloseKey(handle);
    if (read != ERROR_SUCCESS) return 1;
    FILE* out = std::fopen(file, "w");
    if (!out) return 1;
    if (!list) std::fputs("no list\n", out);
    for (DWORD i = 0; list && i < list->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (!GetAce(list, i, reinterpret_cast<void**>(&ace))) break;
        char* sid = nullptr;
        ConvertSidToStringSidA(&ace->SidStart, &sid);
        std::fprintf(out, "%s %lX %u\n", sid ? sid : "?", static_cast<unsigned long>(ace->Mask), ace->Header.AceFlags);
        LocalFree(sid);
    }
    std::fclose(out);
    LocalFree(descriptor);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "exit") == 0) {
        Sleep(1500);
        return std::atoi(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "sleep") == 0) {
        Sleep(static_cast<DWORD>(std::atoi(argv[2])));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "window") == 0) return showWindow(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "env") == 0) {
        const char* value = std::getenv(argv[2]);
        return value ? std::atoi(value) : 99;
    }
    if (argc == 3 && std::strcmp(argv[1], "exists") == 0) return GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES ? 1 : 0;
    if (argc == 3 && std::strcmp(argv[1], "awaitfile") == 0) return awaitFile(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "acl") == 0) return writeAccessList(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "await") == 0) return await(argv[2], std::strcmp(argv[3], "present") == 0);
    return 2;
}
