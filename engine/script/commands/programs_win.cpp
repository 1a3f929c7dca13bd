// Windows side of the program and message commands: ShellExecuteEx and direct process starts
// (CreateProcess, under another account, with the desktop shell's token) with the wait that
// keeps the calling thread's messages flowing, the desktop's top-level windows, MessageBoxA, and
// the restart of Windows.
#include "script/commands/programs_platform.h"

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string_view>

#include "platform/ansi_path.h"
#include "platform/library_win.h"
#include "platform/win_handles_win.h"
#include "platform/window_messages_win.h"
#include "script/commands/programs.h"

namespace velmora::commands::programs {
namespace {

namespace win = platform::win;
using platform::ansiFromWide;
using platform::wideFromAnsi;

constexpr DWORD kWaitSlice = 1000;   // ms between two rounds of message handling

// Lets the calling thread's windows handle what is queued for them.
void handlePendingMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Handles the calling thread's messages while the process runs; its exit code (259 when it
// still runs and was not waited for).
std::int32_t exitCodeOf(HANDLE process, bool wait) {
    if (wait) {
        do handlePendingMessages();
        while (WaitForSingleObject(process, kWaitSlice) == WAIT_TIMEOUT);
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code)) return kNothingStarted;
    return static_cast<std::int32_t>(code);
}

int showCommand(ShowMode mode) {
    switch (mode) {
    case ShowMode::Hidden: return SW_HIDE;
    case ShowMode::Maximized: return SW_SHOWMAXIMIZED;
    case ShowMode::Minimized: return SW_SHOWMINIMIZED;
    case ShowMode::MinimizedNoActivate: return SW_SHOWMINNOACTIVE;
    case ShowMode::Normal: break;
    }
    return SW_SHOW;
}

// The environment block for a start, or null to inherit the engine's.
void* environmentOf(const ProcessRequest& request) {
    return request.environment.empty() ? nullptr : const_cast<char*>(request.environment.data());
}

// Turns a privilege of a token on or off; false when the system does not know it or refused.
bool setPrivilege(HANDLE token, const char* name, bool enable) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    if (!LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) return false;
    privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : SE_PRIVILEGE_REMOVED;
    return AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) && GetLastError() == ERROR_SUCCESS;
}

// The integrity level of a process (the last sub-authority of its token's label: 0x2000
// medium, 0x3000 high); none when it cannot be read (systems before integrity levels).
std::optional<DWORD> integrityLevel(HANDLE process) {
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &rawToken)) return std::nullopt;
    const win::UniqueHandle token(rawToken);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenIntegrityLevel, nullptr, 0, &size);
    if (size == 0) return std::nullopt;
    std::string buffer(size, '\0');
    if (!GetTokenInformation(token.get(), TokenIntegrityLevel, buffer.data(), size, &size)) return std::nullopt;
    const auto* label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data());
    const PUCHAR count = GetSidSubAuthorityCount(label->Label.Sid);
    if (!count || *count == 0) return std::nullopt;
    return *GetSidSubAuthority(label->Label.Sid, static_cast<DWORD>(*count - 1));
}

constexpr DWORD kMediumIntegrity = 0x2000, kHighIntegrity = 0x3000;

std::string windowText(HWND window) {
    const int length = GetWindowTextLengthA(window);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), length + 1)));
    return text;
}

std::string className(HWND window) {
    char name[256] = {};   // class names are at most 256 characters
    const int length = GetClassNameA(window, name, sizeof name);
    return std::string(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

HWND asWindow(std::intptr_t handle) { return reinterpret_cast<HWND>(handle); }

class WindowsPrograms final : public ProgramPlatform {
public:
    std::int32_t shellRun(const ShellRequest& request) const override {
        // The shell may hand the file to an extension, which needs COM on this thread.
        const win::OleScope ole;
        SHELLEXECUTEINFOA info{};
        info.cbSize = sizeof info;
        // No error box from the shell: a failure is reported through the exit code only.
        info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
        info.lpVerb = "open";
        info.lpFile = request.file.c_str();
        info.lpParameters = request.parameters.empty() ? nullptr : request.parameters.c_str();
        info.lpDirectory = request.folder.empty() ? nullptr : request.folder.c_str();
        info.nShow = request.hidden ? SW_HIDE : SW_SHOW;
        if (!ShellExecuteExA(&info)) {
            // A file type without an "open" verb opens with its default verb.
            info.lpVerb = nullptr;
            info.hProcess = nullptr;
            if (!ShellExecuteExA(&info)) return kNothingStarted;
        }
        // A document handed to a running program leaves no process to ask.
        const win::UniqueHandle process(info.hProcess);
        if (!process) return 0;
        return exitCodeOf(process.get(), request.wait);
    }

    std::int32_t startProcess(const ProcessRequest& request) const override {
        const win::CurrentFolderScope folder(request.folder);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(showCommand(request.show));
        PROCESS_INFORMATION started{};
        std::string commandLine = request.commandLine;   // CreateProcess may write into it
        if (!request.user.empty()) {
            using LogonStart = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR,
                                             LPSTARTUPINFOW, LPPROCESS_INFORMATION);
            const auto logonStart = win::systemFunction<LogonStart>("advapi32.dll", "CreateProcessWithLogonW");
            if (!logonStart) return kNoLogonStart;
            STARTUPINFOW startupW{};
            startupW.cb = sizeof startupW;
            startupW.dwFlags = startup.dwFlags;
            startupW.wShowWindow = startup.wShowWindow;
            std::wstring line = wideFromAnsi(commandLine);
            if (!logonStart(wideFromAnsi(request.user).c_str(), wideFromAnsi(request.domain).c_str(), wideFromAnsi(request.password).c_str(),
                            LOGON_WITH_PROFILE, nullptr, line.data(), CREATE_NEW_CONSOLE, environmentOf(request), nullptr,
                            &startupW, &started))
                return kNotCreated;
        } else if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                                   environmentOf(request), nullptr, &startup, &started)) {
            return kNotCreated;
        }
        const win::UniqueHandle process(started.hProcess), thread(started.hThread);
        return exitCodeOf(process.get(), request.wait);
    }

    std::int32_t startDeElevated(const ProcessRequest& request) const override {
        // Only an elevated engine beside an unelevated desktop shell has rights to give up;
        // every other case is a plain start under the current account.
        DWORD shellId = 0;
        const HWND shell = FindWindowA("Progman", nullptr);
        if (shell) GetWindowThreadProcessId(shell, &shellId);
        const auto shellLevel = [&]() -> std::optional<DWORD> {
            const win::UniqueHandle process(shellId ? OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, shellId) : nullptr);
            return process ? integrityLevel(process.get()) : std::nullopt;
        }();
        const win::UniqueHandle ownToken = win::processToken(TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY);
        if (integrityLevel(GetCurrentProcess()) != kHighIntegrity || shellLevel != kMediumIntegrity || !ownToken ||
            !setPrivilege(ownToken.get(), "SeDebugPrivilege", true))
            return startProcess(request);

        const win::CurrentFolderScope folder(request.folder);
        const win::UniqueHandle shellProcess(OpenProcess(PROCESS_ALL_ACCESS, FALSE, shellId));
        if (!shellProcess) return kShellNotOpened;
        HANDLE rawToken = nullptr;
        if (!OpenProcessToken(shellProcess.get(), TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY, &rawToken))
            return kShellTokenNotOpened;
        const win::UniqueHandle shellToken(rawToken);
        using DuplicateToken = BOOL(WINAPI*)(HANDLE, DWORD, LPSECURITY_ATTRIBUTES, SECURITY_IMPERSONATION_LEVEL,
                                             TOKEN_TYPE, PHANDLE);
        const auto duplicate = win::systemFunction<DuplicateToken>("advapi32.dll", "DuplicateTokenEx");
        HANDLE rawCopy = nullptr;
        if (!duplicate || !duplicate(shellToken.get(), MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &rawCopy))
            return kTokenNotDuplicated;
        const win::UniqueHandle token(rawCopy);
        for (std::string_view privilege : kRemovedPrivileges)
            setPrivilege(token.get(), std::string(privilege).c_str(), false);   // unknown ones are skipped

        using TokenStart = BOOL(WINAPI*)(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW,
                                         LPPROCESS_INFORMATION);
        const auto tokenStart = win::systemFunction<TokenStart>("advapi32.dll", "CreateProcessWithTokenW");
        if (!tokenStart) return kNoTokenStart;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(showCommand(request.show));
        std::wstring line = wideFromAnsi(request.commandLine);
        PROCESS_INFORMATION started{};
        if (!tokenStart(token.get(), 0, nullptr, line.data(), CREATE_NEW_CONSOLE, environmentOf(request), nullptr,
                        &startup, &started))
            return kNotCreated;
        const win::UniqueHandle process(started.hProcess), thread(started.hThread);
        return exitCodeOf(process.get(), request.wait);
    }

    bool requestRestart() const override {
        if (const win::UniqueHandle token = win::processToken(TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY))
            setPrivilege(token.get(), SE_SHUTDOWN_NAME, true);
        return ExitWindowsEx(EWX_REBOOT, 0) != FALSE;
    }

    std::vector<TopWindow> topWindows() const override {
        std::vector<TopWindow> windows;
        for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
            windows.push_back({reinterpret_cast<std::intptr_t>(w), windowText(w), className(w)});
        return windows;
    }

    void requestClose(std::intptr_t window) const override {
        PostMessageA(asWindow(window), WM_CANCELMODE, 0, 0);
        PostMessageA(asWindow(window), WM_CLOSE, 0, 0);
    }

    MessageAnswer messageBox(const std::string& text, const std::string& caption, std::uint32_t flags,
                             std::intptr_t owner) const override {
        SetLastError(0);
        const int button = MessageBoxA(asWindow(owner), text.c_str(), caption.c_str(), flags);
        return {button, button == 0 ? static_cast<std::uint32_t>(GetLastError()) : 0u};
    }

    std::function<void()> mainThreadWaker() const override { return platform::win::currentThreadWaker(); }
};

} // namespace

const ProgramPlatform& systemPrograms() {
    static const WindowsPrograms programs;
    return programs;
}

} // namespace velmora::commands::programs
