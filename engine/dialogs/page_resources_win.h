// The GDI objects a page's windows draw with: one font per distinct font of the page and one
// brush per colour, made on first use and deleted with the page. Windows builds only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string_view>
#include <tuple>
#include <vector>

#include "dialogs/page_appearance.h"
#include "platform/window_handles_win.h"

namespace velmora::dialogs {

// The screen colour of a page colour; fallback for clNone and clDefault.
COLORREF ScreenColor(const PageColor& color, COLORREF fallback);

struct ImageListDestroyer {
    void operator()(HIMAGELIST list) const;
};
using UniqueImageList = std::unique_ptr<std::remove_pointer_t<HIMAGELIST>, ImageListDestroyer>;

class PageResources {
public:
    HFONT Font(const PageFont& wanted);
    HBRUSH Brush(COLORREF color);
    // The images of a component tree's nodes: 0 a component left out, 1 one to be installed.
    // Null when the common controls cannot make an image list.
    HIMAGELIST ComponentImages();
    // A button's glyph from its stored bitmap (the first of numGlyphs side by side), with the
    // bitmap's transparent colour (its bottom-left pixel) turned into the button face. Null
    // when the data is not a usable bitmap. Kept until the page goes.
    HBITMAP Glyph(std::string_view bitmapData, int numGlyphs);

private:
    std::vector<platform::win::UniqueBitmap> glyphs_;
    UniqueImageList componentImages_;
    using FontKey = std::tuple<std::string, int, bool, bool, bool, bool, int>;
    std::map<FontKey, platform::win::UniqueFont> fonts_;
    std::map<COLORREF, platform::win::UniqueBrush> brushes_;
};

} // namespace velmora::dialogs
