// The script engine's platform on Win32.
#include <windows.h>

#include <ctime>

#include "platform/file_utils.h"
#include "platform/platform_switches.h"
#include "platform/registry_win.h"
#include "platform/window_messages_win.h"
#include "script/script_host.h"

namespace velmora {
namespace {

// Programs started at every log-on; a restarted setup resumes through it.
constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Runs on the thread whose message queue it pumps, because PeekMessageA and WaitMessage only see
// the calling thread's queue.
class WindowsScriptPlatform final : public ScriptPlatform {
public:
    explicit WindowsScriptPlatform(bool process64Bit) : process64Bit_(process64Bit) {}

    // Removes and dispatches every message already queued, then returns without waiting.
    void ProcessPendingEvents() override {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) dispatch(msg);
    }

    // Dispatches at most one message. When the queue is empty, it blocks in WaitMessage until
    // something arrives.
    void HandleOneEvent() override {
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            WaitMessage();
            // The second peek can still find nothing. The method then returns without dispatching,
            // so a caller's loop, such as the worker wait, can check its own condition again.
            if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return;
        }
        dispatch(msg);
    }

    void ShowErrorMessage(const std::string& text, const std::string& caption, std::intptr_t owner) override {
        // An owner of 0 becomes a null HWND, so the box has no owner window.
        MessageBoxA(reinterpret_cast<HWND>(owner), text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
    }

    bool FileExists(const std::string& path) override { return platform::fileExists(path); }

    // Formatted once per second: the interpreter asks before every statement.
    std::string DateText() override {
        // The date and time come from the same formatting pass, so both reflect the same second.
        refreshClock();
        return date_;
    }
    std::string TimeText() override {
        refreshClock();
        return time_;
    }

    void DeleteRunValue(const std::string& valueName) override {
        // The access view is ORed into KEY_SET_VALUE, so the deletion goes to the same registry
        // view under both roots.
        const REGSAM view = platform::registryAccessView(platform::kRegistryViewDefault, process64Bit_);
        // HKEY_CURRENT_USER is tried first. A root whose key does not open is skipped, and the
        // other root is still tried.
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            if (auto key = platform::win::RegKey::open(root, kRunKey,
                                                       KEY_SET_VALUE | view))
                key->deleteValue(valueName);
    }

    void WriteRunValue(bool allUsers, const std::string& valueName, const std::string& command) override {
        // The default view: the entry is read back by a start of this same engine.
        if (auto key = platform::win::RegKey::create(allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kRunKey, KEY_WRITE))
            key->writeString(valueName, command);
    }

private:
    // Static, because dispatching uses no state of this object.
    static void dispatch(MSG& msg) { platform::win::dispatchWindowMessage(msg); }

    // Reformats only when std::time reports a new second. Repeated asks within one second return
    // the cached strings.
    void refreshClock() {
        const std::time_t now = std::time(nullptr);
        if (now == formattedAt_) return;
        formattedAt_ = now;
        char buffer[128];
        // A null date formats the current local date in the user's short format. If the call
        // fails, the text becomes empty rather than stale.
        date_ = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, buffer, sizeof(buffer)) ? buffer : "";
        // Flag 0 gives the user's long time format. The same buffer is reused after the date text
        // has already been copied into date_.
        time_ = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, buffer, sizeof(buffer)) ? buffer : "";
    }

    bool process64Bit_;
    // Starts at -1 so that the first call always formats, as a real current time does not equal
    // it.
    std::time_t formattedAt_ = -1;
    std::string date_, time_;
};

} // namespace

// The caller owns the returned platform. process64Bit selects the registry view that
// DeleteRunValue uses.
std::unique_ptr<ScriptPlatform> createWindowsScriptPlatform(bool process64Bit) {
    return std::make_unique<WindowsScriptPlatform>(process64Bit);
}

} // namespace velmora
