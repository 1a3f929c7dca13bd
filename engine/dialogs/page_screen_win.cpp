/*
 * Implements the PageScreen interface on Win32 for the wizard engine. Page surfaces are PageWindow
 * objects, waiting for events drains the thread's message queue, and questions and errors go
 * through message boxes and the helper dialog functions. Tray calls are forwarded to one TrayIcon
 * member. Window handles cross the interface as intptr_t and are cast back to HWND by handleOf.
 * CreateWindowsWizard builds a WindowsPageScreen over the given pages and passes it as a
 * unique_ptr to a WizardDialogEngine along with the variables and run context.
 */
#include "dialogs/page_screen_win.h"

#include <windows.h>
#include <shlobj.h>

#include "core/text.h"
#include "dialogs/language_dialog_win.h"
#include "dialogs/page_window_win.h"
#include "dialogs/retry_dialog_win.h"
#include "dialogs/tray_icon_win.h"
#include "dialogs/wizard_engine.h"
#include "platform/win_handles_win.h"
#include "platform/window_messages_win.h"

namespace velmora::dialogs {
namespace {

HWND handleOf(std::intptr_t window) { return reinterpret_cast<HWND>(window); }
HWND handleOf(PageSurface& surface) { return handleOf(surface.Handle()); }

class WindowsPageScreen final : public PageScreen {
public:
    explicit WindowsPageScreen(DialogPages& pages) : pages_(pages) {}

    std::unique_ptr<PageSurface> CreateSurface(Form& form, PageEvents& events) override {
        return std::make_unique<PageWindow>(form, pages_, events);
    }

    ScreenRect WorkArea() const override {
        // The full screen size is the starting value of r, and it is returned as it is if the
        // work-area query does not overwrite it.
        RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
        return {r.left, r.top, r.right - r.left, r.bottom - r.top};
    }

    void HandleOneEvent() override {
        MSG message;
        // Dispatches at most one message: with none queued it blocks in WaitMessage, and it
        // returns without dispatching if the queue is still empty after waking, so callers loop on
        // it.
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            WaitMessage();
            if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return;
        }
        platform::win::dispatchWindowMessage(message);
    }

    void ProcessPendingEvents() override {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) platform::win::dispatchWindowMessage(message);
    }

    ExtractRetryChoice AskExtractRetry(std::intptr_t owner) override { return askExtractRetryWindow(owner); }
    std::optional<std::size_t> ChooseSetupLanguage(const std::vector<std::string>& languages, std::size_t start) override {
        return chooseLanguageWindow(languages, start);
    }
    bool AskDownloadRetry(std::intptr_t owner, DownloadSettings& settings, DownloadRetryDialog dialog) override {
        if (dialog == DownloadRetryDialog::Resume) return askResumeRetryWindow(owner, settings.resume);
        return askDownloadRetryWindow(owner, settings);
    }

    bool AskYesNo(PageSurface& owner, const std::string& text, const std::string& caption) override {
        // MB_DEFBUTTON2 makes No the default button, so pressing Enter alone does not answer yes.
        return MessageBoxA(handleOf(owner), text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
               IDYES;
    }

    void ShowError(PageSurface& owner, const std::string& text, const std::string& caption) override {
        MessageBoxA(handleOf(owner), text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
    }

    std::optional<std::string> BrowseForFolder(PageSurface& owner) override {
        // The new dialog style needs OLE on the calling thread.
        platform::win::OleScope ole;
        BROWSEINFOA request{};
        request.hwndOwner = handleOf(owner);
        request.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
        platform::win::CoTaskPtr<ITEMIDLIST> chosen(SHBrowseForFolderA(&request));
        if (!chosen) return std::nullopt;
        // The wide path, converted without best fit: a folder the code page cannot express comes
        // back with '?' and is refused when the page is left, never renamed to a look-alike.
        wchar_t path[MAX_PATH] = {};
        // A chosen item with no file-system path gives an empty string rather than nullopt, so the
        // caller sees a choice that names no folder.
        if (!SHGetPathFromIDListW(chosen.get(), path)) return std::string();
        return text::fromUtf16(reinterpret_cast<const char16_t*>(path));
    }

    void HideWindow(std::intptr_t window) override {
        if (window) ShowWindow(handleOf(window), SW_HIDE);
    }

    void BringBack(std::intptr_t window) override {
        if (!window) return;
        HWND w = handleOf(window);
        // The window is shown, raised, restored from minimized and then made foreground;
        // SendMessage makes the restore finish before SetForegroundWindow runs.
        ShowWindow(w, SW_SHOW);
        BringWindowToTop(w);
        SendMessageA(w, WM_SYSCOMMAND, SC_RESTORE, 0);
        SetForegroundWindow(w);
    }

    void LockWindowUpdates(std::intptr_t window, bool locked) override {
        if (!window || !IsWindow(handleOf(window))) return;
        // WM_SETREDRAW FALSE suspends painting. On unlock, the window, its frame and every child
        // are invalidated and erased, so changes made while locked get drawn.
        SendMessageA(handleOf(window), WM_SETREDRAW, locked ? FALSE : TRUE, 0);
        if (!locked) RedrawWindow(handleOf(window), nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    }

    std::string WorkingFolder() const override {
        char folder[MAX_PATH] = {};
        const DWORD n = GetCurrentDirectoryA(MAX_PATH, folder);
        // GetCurrentDirectoryA returns 0 on failure and the needed size when the path does not
        // fit, so both cases give an empty string instead of a truncated path.
        return n > 0 && n < MAX_PATH ? std::string(folder, n) : std::string();
    }

    void SetWorkingFolder(const std::string& folder) override {
        // An empty folder leaves the current directory as it is, so restoring an empty result from
        // WorkingFolder does nothing.
        if (!folder.empty()) SetCurrentDirectoryA(folder.c_str());
    }

    void ShowTrayIcon(const std::string& hint, std::function<void()> clicked) override {
        tray_.Show(hint, std::move(clicked));
    }

    void HideTrayIcon() override { tray_.Hide(); }
    void ShowTrayBalloon(const Balloon& balloon) override { tray_.ShowBalloon(balloon); }

private:
    DialogPages& pages_;
    // The one tray icon shared by the show, hide and balloon calls.
    TrayIcon tray_;
};

} // namespace

std::unique_ptr<DialogEngine> CreateWindowsWizard(DialogPages& pages, TVariableManager& vars, RunContext& run) {
    return std::make_unique<WizardDialogEngine>(pages, vars, run, std::make_unique<WindowsPageScreen>(pages));
}

} // namespace velmora::dialogs
