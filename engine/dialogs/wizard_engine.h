// The wizard on screen as the script sees it: showing a bound page modal (waiting for the
// user's Next, Back, Cancel or named result) or non-modal, switching pages without flicker,
// hiding them, and the click actions of the controls whose Tag gives them one. The windows
// themselves are behind PageScreen, so this logic runs the same over real windows and over the
// tests' fake screen.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "dialogs/dialog_pages.h"
#include "dialogs/page_layout.h"
#include "script/script_host.h"
#include "state/run_context.h"

namespace velmora::dialogs {

// One page's window.
class PageSurface {
public:
    virtual ~PageSurface() = default;
    virtual std::intptr_t Handle() const = 0;
    // The window's frame on the screen.
    virtual ScreenRect Bounds() const = 0;
    virtual void MoveTo(int left, int top) = 0;
    virtual bool Visible() const = 0;
    // Shows the page and gives it the focus (on its first control the keyboard reaches), with
    // its Close command greyed.
    virtual void Present() = 0;
    virtual void Hide() = 0;
    // Double buffering while pages are switched; a glass-active page keeps its own.
    virtual void SetDoubleBuffered(bool on) = 0;
};

// What a page's window reports to the wizard.
class PageEvents {
public:
    virtual ~PageEvents() = default;
    // A control whose click handler is attached was clicked (a shape: the mouse was released).
    virtual void ClickAction(Control& control) = 0;
    // The user asked to close the page (Alt+F4, the Close command): true lets it close.
    virtual bool CloseQuery(Form& form) = 0;
    // The page's one-second timer fired.
    virtual void TimerTick() = 0;
};

// The screen the pages are shown on and the little dialogs they open.
class PageScreen {
public:
    virtual ~PageScreen() = default;
    virtual std::unique_ptr<PageSurface> CreateSurface(Form& form, PageEvents& events) = 0;
    // The part of the screen pages are centred in.
    virtual ScreenRect WorkArea() const = 0;
    // Waits for one event of the user interface and handles it.
    virtual void HandleOneEvent() = 0;
    virtual void ProcessPendingEvents() = 0;
    // A Yes/No question owned by the page, No the default; true for Yes.
    virtual bool AskYesNo(PageSurface& owner, const std::string& text, const std::string& caption) = 0;
    // An error message owned by the page (the stop sign), waiting for OK.
    virtual void ShowError(PageSurface& owner, const std::string& text, const std::string& caption) = 0;
    // The shell's folder browser owned by the page (file-system folders only); none when the
    // user abandons it, an empty text for a choice that is no folder.
    virtual std::optional<std::string> BrowseForFolder(PageSurface& owner) = 0;
    // Hides any window of the process by its handle; 0 is ignored.
    virtual void HideWindow(std::intptr_t window) = 0;
    // Shows the window again, brings it to the top, restores and activates it.
    virtual void BringBack(std::intptr_t window) = 0;
    virtual void LockWindowUpdates(std::intptr_t window, bool locked) = 0;
    // The process's working folder (relative names on a page, such as its links, start there).
    virtual std::string WorkingFolder() const = 0;
    virtual void SetWorkingFolder(const std::string& folder) = 0;
    // The engine's tray icon: shown (or its hint changed) with clicked called on a click or
    // double click; hidden.
    virtual void ShowTrayIcon(const std::string& hint, std::function<void()> clicked) = 0;
    virtual void HideTrayIcon() = 0;
    // A balloon over the tray icon, which is on screen.
    virtual void ShowTrayBalloon(const Balloon& balloon) = 0;
    // The extraction retry dialog owned by a window (0: none); cancels where there is no screen.
    virtual ExtractRetryChoice AskExtractRetry(std::intptr_t owner) { return ExtractRetryChoice::Cancel; }
    virtual bool AskDownloadRetry(std::intptr_t owner, DownloadSettings& settings, DownloadRetryDialog dialog) { return false; }
    // The language dialog, centred on the screen; takes the starting entry where there is none.
    virtual std::optional<std::size_t> ChooseSetupLanguage(const std::vector<std::string>& languages, std::size_t start) {
        return start;
    }
};

class WizardDialogEngine final : public DialogEngine, private PageEvents {
public:
    WizardDialogEngine(DialogPages& pages, TVariableManager& vars, RunContext& run, std::unique_ptr<PageScreen> screen);
    ~WizardDialogEngine() override;

    void BindDialog(const std::string& key) override { pages_.BindDialog(key); }
    void UnbindDialog(const std::string& key) override { pages_.UnbindDialog(key); }
    std::intptr_t ShowDialog(const std::string& key, std::string& resultName, bool modal) override;
    void HideCurrentDialog(const std::string& extraKey) override;
    void FreeDialogEngine() override;
    void LockWindowUpdates(std::intptr_t window, bool locked) override;
    ExtractRetryChoice AskExtractRetry() override;
    bool AskDownloadRetry(DownloadSettings& settings, DownloadRetryDialog dialog) override;
    std::optional<std::size_t> ChooseSetupLanguage(const std::vector<std::string>& languages, std::size_t start) override {
        return screen_->ChooseSetupLanguage(languages, start);
    }
    bool UpdateProgressDisplay(const std::string& text, bool writeCancel, std::int64_t minimum, std::int64_t maximum,
                               std::int64_t position) override;
    void WatchBackgroundWork(std::function<bool()> busy) override { backgroundBusy_ = std::move(busy); }
    void ShowTrayIcon(const std::string& hint) override;
    void HideTrayIcon() override { screen_->HideTrayIcon(); }
    void HideToTray(std::intptr_t window) override;
    void RestoreFromTray(std::intptr_t window) override;
    void ShowBalloon(const std::string& hint, const Balloon& balloon) override;
    // True while the wizard is hidden behind the tray icon.
    bool HiddenToTray() const { return hiddenToTray_; }

    // The page being shown or left on screen non-modal; empty once a modal page has returned.
    const std::string& CurrentDialogKey() const { return currentKey_; }
    // The page window on screen; 0 after a hide.
    std::intptr_t VisibleWindow() const { return visibleWindow_; }

private:
    struct Page {
        std::unique_ptr<PageSurface> surface;
        std::intptr_t result = -1;
        std::string resultName;
        bool hiding = false;
    };

    void ClickAction(Control& control) override;
    bool CloseQuery(Form& form) override;
    void TimerTick() override;

    Page* pageOf(const Form& form);
    std::intptr_t retryOwner() const;
    Page& pageFor(Form& form);
    void present(Form& form, Page& page);
    void switchTo(Form& form, Page& page);
    void hideWindows(Page& page);
    void remember(const Page& page);
    void browseTargetFolder(Control& control, Page& page);

    DialogPages& pages_;
    TVariableManager& vars_;
    RunContext& run_;
    std::unique_ptr<PageScreen> screen_;
    std::map<const Form*, Page> windows_;
    std::string currentKey_;
    Page* lastShown_ = nullptr;
    std::intptr_t visibleWindow_ = 0;
    PagePlacement placement_;
    std::function<bool()> backgroundBusy_;
    bool hiddenToTray_ = false;
};

} // namespace velmora::dialogs
