/*
 * Marks windows with a property, runs keyboard messages of a marked root window through
 * IsDialogMessageA before normal translation and dispatch, and builds wakers that post an empty
 * message to the thread that made them.
 */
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

std::function<void()> currentThreadWaker() {
    MSG message;
    // Peeking makes the thread's message queue exist now, so a post from a worker right after this
    // returns is queued.
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    const DWORD thread = GetCurrentThreadId();
    return [thread] { PostThreadMessageA(thread, WM_NULL, 0, 0); };
}

} // namespace velmora::platform::win
