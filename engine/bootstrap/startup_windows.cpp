/*
 * Pure placement arithmetic and the version test behind the start-up windows; nothing here creates
 * a window.
 */
#include "bootstrap/startup_windows.h"

#include <algorithm>

namespace velmora {

ScreenRect PlaceInitializationWindow(const ScreenRect* splash, int width, int height, int screenWidth, int screenHeight) {
    if (!splash) return {(screenWidth - width) / 2, (screenHeight - height) / 2, width, height};
    // Example: a splash at 100,100 of 400x300 gives left 350 and top 425, before either is
    // clamped.
    int left = splash->left + splash->width / 2 + 50;
    int top = splash->top + splash->height + 25;
    top = std::min(top, screenHeight - height - 45);
    left = std::min(left, screenWidth - width - 25);
    return {left, top, width, height};
}

bool UsesNewerPicture(unsigned major, unsigned minor) { return major > 5 || (major == 5 && minor > 0); }

} // namespace velmora
