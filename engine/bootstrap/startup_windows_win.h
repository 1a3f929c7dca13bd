// The start-up windows on screen. Windows builds only.
#pragma once

#include <memory>
#include <string>

#include "bootstrap/startup_windows.h"

namespace velmora {

// Shows the splash (when splashPicture names a bitmap that loads) and the initialization window.
std::unique_ptr<StartupWindows> showWindowsStartupWindows(const std::string& splashPicture);

} // namespace velmora
