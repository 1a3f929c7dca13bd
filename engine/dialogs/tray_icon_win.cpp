/*
 * Shows one notification-area icon through Shell_NotifyIconA, which is looked up in shell32 at run
 * time, and a hidden popup window that receives the icon's callback message. Show creates that
 * window once, registering its class on the first call in the process, and then either adds the
 * icon or changes its hint. ShowBalloon and Hide act only after an add has succeeded. The window
 * procedure finds its TrayIcon through the pointer stored at WM_NCCREATE and runs clicked_ on a
 * left click or double click.
 */
#include "dialogs/tray_icon_win.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "platform/library_win.h"
#include "platform/resource_ids.h"

namespace velmora::dialogs {
namespace {

constexpr UINT kTrayMessage = WM_APP + 17;
constexpr const char* kEngineWindowClass = "VelmoraEngine";

// Copies text into a fixed field of the notification data, cut to fit with its NUL.
template <std::size_t N>
void copyInto(char (&field)[N], const std::string& text) {
    // The NUL is never copied: the field must already be zero, as it is in notify. For example,
    // with N = 64 a 100-character text copies 63 bytes and the last byte stays 0.
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

} // namespace

LRESULT CALLBACK TrayIcon::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE carries the create parameter, which is this from Show. Messages that arrive
    // before it find no object and go to DefWindowProcA.
    if (message == WM_NCCREATE)
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<TrayIcon*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // The mouse message that hit the icon arrives in the low word of lParam.
    if (self && message == kTrayMessage && (LOWORD(lParam) == WM_LBUTTONUP || LOWORD(lParam) == WM_LBUTTONDBLCLK)) {
        if (self->clicked_) self->clicked_();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool TrayIcon::notify(DWORD action, const std::string& hint, const Balloon* balloon) {
    using NotifyIcon = BOOL(WINAPI*)(DWORD, NOTIFYICONDATAA*);
    const auto shellNotify = platform::win::systemFunction<NotifyIcon>("shell32.dll", "Shell_NotifyIconA");
    if (!shellNotify || !window_) return false;
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = window_.get();
    // Add, modify and delete must name the same window and this same id, or the shell treats them
    // as a different icon.
    data.uID = 1;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(VELMORA_ICON_STARTUP_NEWER),
                                               IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                               LR_SHARED));
    // If the resource icon cannot be loaded, the system's generic application icon is used
    // instead.
    if (!data.hIcon) data.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    copyInto(data.szTip, hint);
    if (balloon) {
        // The flags are replaced rather than added to, so a balloon leaves the icon, the hint and
        // the callback untouched. That is why ShowBalloon can pass an empty hint.
        data.uFlags = NIF_INFO;
        copyInto(data.szInfo, balloon->text);
        copyInto(data.szInfoTitle, balloon->title);
        data.uTimeout = balloon->timeoutMs;
        data.dwInfoFlags = balloon->icon == BalloonIcon::Error     ? NIIF_ERROR
                           : balloon->icon == BalloonIcon::Warning ? NIIF_WARNING
                                                                   : NIIF_INFO;
    }
    return shellNotify(action, &data) != FALSE;
}

void TrayIcon::Show(const std::string& hint, std::function<void()> clicked) {
    clicked_ = std::move(clicked);
    if (!window_) {
        static const bool registered = [] {
            WNDCLASSEXA type{};
            type.cbSize = sizeof type;
            type.lpfnWndProc = procedure;
            type.hInstance = GetModuleHandleA(nullptr);
            type.lpszClassName = kEngineWindowClass;
            return RegisterClassExA(&type) != 0;
        }();
        (void)registered;
        // Never shown: it only hears the icon.
        window_.reset(CreateWindowExA(0, kEngineWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), this));
    }
    // The result of the modify is ignored, so shown_ stays true even if the shell refuses the
    // change.
    if (shown_) {
        notify(NIM_MODIFY, hint);
        return;
    }
    // A failed add leaves shown_ false. The next Show then retries the add, and balloons are
    // refused until it succeeds.
    shown_ = notify(NIM_ADD, hint);
}

bool TrayIcon::ShowBalloon(const Balloon& balloon) {
    return shown_ && notify(NIM_MODIFY, "", &balloon);
}

void TrayIcon::Hide() {
    // shown_ is cleared even when the delete fails.
    if (shown_) notify(NIM_DELETE, "");
    shown_ = false;
}

} // namespace velmora::dialogs
