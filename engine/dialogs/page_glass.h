// A page's glass: the frame a glass component of its definition extends into the client area
// (Windows Vista and later), and whether the page counts as glass-active, which keeps its
// double buffering on while the wizard switches pages.
#pragma once

#include <optional>

#include "dialogs/control_model.h"

namespace velmora::dialogs {

struct GlassFrame {
    bool enabled = false;
    bool sheet = false;   // the whole client area is glass
    int left = 0, right = 0, top = 0, bottom = 0;
};

// The glass of a page: from its glass component (the first one), none without one. A page whose
// Tag is 1 keeps its glass switched off whatever the component says.
std::optional<GlassFrame> PageGlass(const Form& form);

// Glass-active: a system of version 6.0 or later and a page with its glass switched on.
bool IsGlassActive(const std::optional<GlassFrame>& glass, unsigned osMajor);

} // namespace velmora::dialogs
