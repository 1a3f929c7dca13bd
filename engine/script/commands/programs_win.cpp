// Windows side of the program and message commands: ShellExecuteEx with the wait that keeps the
// calling thread's messages flowing, the desktop's top-level windows, and MessageBoxA.
#include "script/commands/programs_platform.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win_handles_win.h"
#include "platform/window_messages_win.h"
#include "script/commands/programs.h"

namespace velmora::commands::programs {
namespace {

namespace win = platform::win;

constexpr DWORD kWaitSlice = 1000;   // ms between two rounds of message handling

// Lets the calling thread's windows handle what is queued for them.
void handlePendingMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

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
        if (request.wait) {
            do handlePendingMessages();
            while (WaitForSingleObject(process.get(), kWaitSlice) == WAIT_TIMEOUT);
        }
        DWORD code = 0;
        if (!GetExitCodeProcess(process.get(), &code)) return kNothingStarted;
        return static_cast<std::int32_t>(code);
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
