#include "dialogs/page_resources_win.h"

#include <cstring>

namespace velmora::dialogs {

COLORREF ScreenColor(const PageColor& color, COLORREF fallback) {
    switch (color.kind) {
    case PageColor::Kind::System: return GetSysColor(static_cast<int>(color.value));
    case PageColor::Kind::Rgb: return static_cast<COLORREF>(color.value);
    case PageColor::Kind::None:
    case PageColor::Kind::Default: break;
    }
    return fallback;
}

HFONT PageResources::Font(const FontSpec& spec) {
    FontKey key{spec.name, spec.height, spec.bold, spec.italic, spec.underline, spec.strikeOut, spec.charset};
    auto& font = fonts_[key];
    if (!font) {
        LOGFONTA request{};
        request.lfHeight = spec.height;
        request.lfWeight = spec.bold ? FW_BOLD : FW_NORMAL;
        request.lfItalic = spec.italic;
        request.lfUnderline = spec.underline;
        request.lfStrikeOut = spec.strikeOut;
        request.lfCharSet = static_cast<BYTE>(spec.charset);
        request.lfQuality = DEFAULT_QUALITY;
        std::strncpy(request.lfFaceName, spec.name.c_str(), LF_FACESIZE - 1);
        font.reset(CreateFontIndirectA(&request));
    }
    return font.get();
}

HBRUSH PageResources::Brush(COLORREF color) {
    auto& brush = brushes_[color];
    if (!brush) brush.reset(CreateSolidBrush(color));
    return brush.get();
}

} // namespace velmora::dialogs
