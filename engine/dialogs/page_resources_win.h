// The GDI objects a page's windows draw with: one font per distinct font of the page and one
// brush per colour, made on first use and deleted with the page. Windows builds only.
#pragma once

#include <windows.h>

#include <map>
#include <tuple>

#include "dialogs/page_appearance.h"
#include "platform/window_handles_win.h"

namespace velmora::dialogs {

// The screen colour of a page colour; fallback for clNone and clDefault.
COLORREF ScreenColor(const PageColor& color, COLORREF fallback);

class PageResources {
public:
    HFONT Font(const FontSpec& spec);
    HBRUSH Brush(COLORREF color);

private:
    using FontKey = std::tuple<std::string, int, bool, bool, bool, bool, int>;
    std::map<FontKey, platform::win::UniqueFont> fonts_;
    std::map<COLORREF, platform::win::UniqueBrush> brushes_;
};

} // namespace velmora::dialogs
