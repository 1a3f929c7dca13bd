#include "platform/window_messages_win.h"

namespace velmora::platform::win {
namespace {

constexpr const char* kDialogKeys = "VelmoraDialogKeys";

} // namespace

void enableDialogKeys(HWND window) { SetPropA(window, kDialogKeys, reinterpret_cast<HANDLE>(1)); }

void disableDialogKeys(HWND window) { RemovePropA(window, kDialogKeys); }

void dispatchWindowMessage(MSG& message) {
    if (message.hwnd && message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) {
        HWND root = GetAncestor(message.hwnd, GA_ROOT);
        if (root && GetPropA(root, kDialogKeys) && IsDialogMessageA(root, &message)) return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

} // namespace velmora::platform::win
