// The one way the engine's message loops hand a window message on: keyboard input of a window
// marked for dialog keys first goes through the dialog navigation (Tab and the arrows between
// controls, Enter for the default button, Esc for the cancel button), wherever the loop runs.
// Windows builds only.
#pragma once

#include <windows.h>

#include <functional>

namespace velmora::platform::win {

// Marks a top-level window whose controls are navigated with the dialog keys.
void enableDialogKeys(HWND window);
// Takes the mark away again (before the window is destroyed).
void disableDialogKeys(HWND window);

// Translates and dispatches one message taken from the queue.
void dispatchWindowMessage(MSG& message);

// For a worker to wake the calling thread's message wait when it is done (an empty message
// posted to the thread; its queue is made first, so nothing posted early is lost).
std::function<void()> currentThreadWaker();

} // namespace velmora::platform::win
