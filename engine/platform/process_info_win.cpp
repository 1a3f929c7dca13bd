// Facts about the running process on Win32: its file, the temporary folder, the command line.
#include "platform/process_info.h"

#include <windows.h>

#include <vector>

#include "core/text.h"
#include "platform/ansi_path.h"
#include "platform/file_utils.h"
#include "platform/library_win.h"

namespace velmora::platform {
namespace {

std::string ansiPathOf(const std::wstring& wide, std::size_t maxLength = std::string::npos) {
    return ansiPath(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()), maxLength);
}

// The support folder, its sub-folders and the files the setup carries go below the temporary
// folder, and every ANSI path must stay under MAX_PATH: this much is kept free for them.
constexpr std::size_t kRoomBelowTemp = 100;

} // namespace

std::string exeFilePath() {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string ansi(path, n);
    if (n > 0 && n < MAX_PATH && ansi.find('?') == std::string::npos && fileExists(ansi)) return ansi;
    std::vector<wchar_t> wide(32768);
    const DWORD w = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
    return ansiPathOf(std::wstring(wide.data(), w), MAX_PATH - 1);
}

std::string exeFileDisplayPath() {
    std::vector<wchar_t> wide(32768);
    const DWORD w = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
    return ansiFromWide(std::wstring_view(wide.data(), w));
}

std::string tempFolder() {
    // Asked in UTF-16 at whatever length it has: a TEMP longer than MAX_PATH, or one the code
    // page cannot express, is then reached by its short form. A TEMP no usable ANSI text names
    // gives an empty answer, which the start-up refuses (an empty folder would be the current one).
    std::vector<wchar_t> buffer(GetTempPathW(0, nullptr) + 1);
    const DWORD n = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0 || n >= buffer.size()) return {};
    const std::wstring wide(buffer.data(), n);
    CreateDirectoryW(wide.c_str(), nullptr);
    const std::string folder = ansiPathOf(wide, MAX_PATH - kRoomBelowTemp);
    return folder.empty() ? std::string() : addTrailingBackslash(folder);
}

// The wide command line converted without best fit: a TARGETDIR= the code page cannot express
// arrives with '?' and is refused, never turned into a look-alike folder.
std::string rawCommandLine() { return text::fromUtf16(reinterpret_cast<const char16_t*>(GetCommandLineW())); }

void restrictToFirstProcessor() {
    using SetAffinity = BOOL(WINAPI*)(HANDLE, DWORD_PTR);
    if (const auto set = win::systemFunction<SetAffinity>("kernel32.dll", "SetProcessAffinityMask"))
        set(GetCurrentProcess(), 1);
}

void showErrorMessage(const std::string& text, const std::string& caption, void* owner) {
    MessageBoxA(static_cast<HWND>(owner), text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

bool copyFileNormal(const std::string& from, const std::string& to) {
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) return false;
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    return true;
}

bool deleteFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

std::string environmentValue(const std::string& name) {
    char buffer[4096];
    const DWORD n = GetEnvironmentVariableA(name.c_str(), buffer, sizeof(buffer));
    return n > 0 && n < sizeof(buffer) ? std::string(buffer, n) : std::string();
}

} // namespace velmora::platform
