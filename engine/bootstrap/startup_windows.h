// The two small windows a user sees before the first page: the splash picture (setup.bmp
// beside the engine) and the initialization window, whose bar advances while the pages load.
// The interface and the placement rule are pure; the windows are made by the Windows system
// (startup_windows_win.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/page_layout.h"

namespace velmora {

using dialogs::ScreenRect;

// Client size of the initialization window.
inline constexpr int kInitWindowClientWidth = 369;
inline constexpr int kInitWindowClientHeight = 89;

// Where the initialization window of that outer size goes. Beside a splash: its left edge half
// way across the splash plus 50, its top 25 below the splash, then pulled back so that it keeps
// 45 pixels to the screen's bottom and 25 to its right. Without a splash: centred.
ScreenRect PlaceInitializationWindow(const ScreenRect* splash, int width, int height, int screenWidth, int screenHeight);

// The initialization window's picture: the newer one from Windows XP (5.1) on.
bool UsesNewerPicture(unsigned major, unsigned minor);

// The start-up windows while they exist; destroying this hides and destroys both.
class StartupWindows {
public:
    virtual ~StartupWindows() = default;
    // The bar runs from 0 to count and starts at 1.
    virtual void SetPreloadRange(int count) = 0;
    // One page more is loaded: the bar advances and both windows are painted again.
    virtual void AdvancePreload() = 0;
    // The window that owns the start-up's message boxes.
    virtual std::intptr_t Owner() const = 0;
};

} // namespace velmora
