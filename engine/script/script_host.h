// The narrow interfaces through which the script engine reaches the rest of the system: the
// dialog engine and the platform (events, message boxes, clock, a few registry and file
// operations). The Windows build plugs in real ones; native tests use small fakes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/acquire_media.h"
#include "platform/event_pump.h"

namespace velmora {

// A balloon over the engine's tray icon.
enum class BalloonIcon : std::uint8_t { Information, Warning, Error };
struct Balloon {
    std::string title;
    std::string text;
    BalloonIcon icon = BalloonIcon::Information;
    std::uint32_t timeoutMs = 10000;
};

// Results of ShowDialog for modal pages.
enum DialogResult : std::intptr_t { kDialogCancel = 2, kDialogNext = 6, kDialogBack = 7, kDialogNamedButton = 8 };

class DialogEngine {
public:
    virtual ~DialogEngine() = default;
    virtual void BindDialog(const std::string& key) = 0;
    virtual void UnbindDialog(const std::string& key) = 0;
    // Modal: 6 Next, 7 Back, 2 Cancel, 8 a named button (its name in resultName). Non-modal: the
    // window handle of the page left on screen.
    virtual std::intptr_t ShowDialog(const std::string& key, std::string& resultName, bool modal) = 0;
    virtual void HideCurrentDialog(const std::string& extraKey) = 0;
    virtual void FreeDialogEngine() = 0;
    // Stops and restarts the redrawing of a window while a page is bound.
    virtual void LockWindowUpdates(std::intptr_t window, bool locked) {}
    // Refreshes the page on screen from progress (text "$QORV$": the worker's published
    // progress); with writeCancel the user's cancel is handed to the worker. Returns whether the
    // user had cancelled.
    virtual bool UpdateProgressDisplay(const std::string& text, bool writeCancel, std::int64_t minimum,
                                       std::int64_t maximum, std::int64_t position) {
        return false;
    }
    // Tells the pages how to learn that a command waits for a worker: while it does, the page on
    // screen refreshes itself from the worker's progress once a second.
    virtual void WatchBackgroundWork(std::function<bool()> busy) {}
    // The engine's tray icon with the hint shown over it; hidden again (also when the script
    // ends). A click on it brings the wizard back.
    virtual void ShowTrayIcon(const std::string& hint) {}
    virtual void HideTrayIcon() {}
    // A page window hidden behind the tray icon, and brought back (shown, on top, restored,
    // active); 0 is ignored.
    virtual void HideToTray(std::intptr_t window) {}
    virtual void RestoreFromTray(std::intptr_t window) {}
    // Shows the tray icon with the hint and a balloon over it.
    virtual void ShowBalloon(const std::string& hint, const Balloon& balloon) {}
    // The extraction retry dialog over the page on screen; it answers FreshDownload by itself
    // when nobody does within a minute. An engine without windows cancels.
    virtual ExtractRetryChoice AskExtractRetry() { return ExtractRetryChoice::Cancel; }
    // The download retry dialog: the resume choice or the proxy values to edit; true for another
    // try with the settings as the user left them.
    virtual bool AskDownloadRetry(DownloadSettings& settings, DownloadRetryDialog dialog) { return false; }
    // The language dialog: the setup's languages with the starting entry selected; the entry
    // chosen with OK, none for Cancel. An engine without windows takes the starting entry.
    virtual std::optional<std::size_t> ChooseSetupLanguage(const std::vector<std::string>& languages, std::size_t start) {
        return start;
    }
};

// The dialog engine of a run without pages: every page answers Next at once, as silent runs do.
class SilentDialogEngine : public DialogEngine {
public:
    void BindDialog(const std::string&) override {}
    void UnbindDialog(const std::string&) override {}
    std::intptr_t ShowDialog(const std::string&, std::string&, bool modal) override { return modal ? std::intptr_t{kDialogNext} : 0; }
    void HideCurrentDialog(const std::string&) override {}
    void FreeDialogEngine() override {}
};

class ScriptPlatform : public EventPump {
public:
    // An error message box (error icon, OK button); owner is a window handle or 0.
    virtual void ShowErrorMessage(const std::string& text, const std::string& caption, std::intptr_t owner) = 0;
    virtual bool FileExists(const std::string& path) = 0;
    // Today's date in the user's short date format and the time in the long time format.
    virtual std::string DateText() = 0;
    virtual std::string TimeText() = 0;
    // Deletes a value of SOFTWARE\Microsoft\Windows\CurrentVersion\Run under HKEY_CURRENT_USER
    // and then HKEY_LOCAL_MACHINE; failures are ignored.
    virtual void DeleteRunValue(const std::string& valueName) = 0;
    // Writes a string value of SOFTWARE\Microsoft\Windows\CurrentVersion\Run under
    // HKEY_LOCAL_MACHINE (allUsers) or HKEY_CURRENT_USER, creating the key; failures are ignored.
    virtual void WriteRunValue(bool allUsers, const std::string& valueName, const std::string& command) = 0;
};

#if defined(_WIN32)
// The platform of a real run: the thread's message queue, message boxes, the user's date and
// time formats, the registry.
std::unique_ptr<ScriptPlatform> createWindowsScriptPlatform(bool process64Bit);
#endif

} // namespace velmora
