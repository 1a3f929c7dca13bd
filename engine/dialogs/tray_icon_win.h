// The engine's tray icon: a notification-area icon with a hint, owned by a hidden window of
// the engine that hears its clicks. Windows builds only.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "platform/window_handles_win.h"
#include "script/script_host.h"

namespace velmora::dialogs {

class TrayIcon {
public:
    TrayIcon() = default;
    ~TrayIcon() { Hide(); }
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Shows the icon, or changes its hint; clicked runs on a click or double click.
    void Show(const std::string& hint, std::function<void()> clicked);
    void Hide();
    // A balloon over the icon, which must be shown; false when the shell refused it.
    bool ShowBalloon(const Balloon& balloon);
    bool Visible() const { return shown_; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool notify(DWORD action, const std::string& hint, const Balloon* balloon = nullptr);

    platform::win::UniqueWindow window_;
    std::function<void()> clicked_;
    bool shown_ = false;
};

} // namespace velmora::dialogs
