/*
 * Creates the GDI objects that page windows draw with and owns them for the PageResources object's
 * lifetime. Fonts are keyed by every PageFont field but colour, and brushes by COLORREF; both are
 * made on first request, and the same handle is returned afterwards. The component image list is
 * drawn once. Each Glyph call decodes a new bitmap and keeps it in a list, so its handle stays
 * valid.
 */
#include "dialogs/page_resources_win.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dialogs/page_picture.h"
#include "platform/library_win.h"
#include "platform/win_handles_win.h"

namespace velmora::dialogs {

COLORREF ScreenColor(const PageColor& color, COLORREF fallback) {
    switch (color.kind) {
    // GetSysColor takes the system index directly; an Rgb value already has COLORREF's 0x00BBGGRR
    // layout.
    case PageColor::Kind::System: return GetSysColor(static_cast<int>(color.value));
    case PageColor::Kind::Rgb: return static_cast<COLORREF>(color.value);
    case PageColor::Kind::None:
    case PageColor::Kind::Default: break;
    }
    return fallback;
}

HFONT PageResources::Font(const PageFont& wanted) {
    // Colour is not in the key because an HFONT carries none, so fonts that differ only in colour
    // share one handle.
    FontKey key{wanted.name, wanted.height, wanted.bold, wanted.italic, wanted.underline, wanted.strikeOut, wanted.charset};
    auto& font = fonts_[key];
    // operator[] inserts an empty entry on a miss; a failed CreateFontIndirectA leaves it null, so
    // the next call tries again.
    if (!font) {
        LOGFONTA request{};
        request.lfHeight = wanted.height;
        request.lfWeight = wanted.bold ? FW_BOLD : FW_NORMAL;
        request.lfItalic = wanted.italic;
        request.lfUnderline = wanted.underline;
        request.lfStrikeOut = wanted.strikeOut;
        request.lfCharSet = static_cast<BYTE>(wanted.charset);
        request.lfQuality = DEFAULT_QUALITY;
        // The zeroed request and the LF_FACESIZE - 1 limit keep the last byte zero, so a longer
        // name is cut but stays terminated.
        std::strncpy(request.lfFaceName, wanted.name.c_str(), LF_FACESIZE - 1);
        font.reset(CreateFontIndirectA(&request));
    }
    return font.get();
}

HBRUSH PageResources::Brush(COLORREF color) {
    auto& brush = brushes_[color];
    if (!brush) brush.reset(CreateSolidBrush(color));
    return brush.get();
}

void ImageListDestroyer::operator()(HIMAGELIST list) const {
    using Destroy = BOOL(WINAPI*)(HIMAGELIST);
    // The function is looked up at each destruction; if it cannot be found, the list is not
    // destroyed.
    if (auto destroy = platform::win::systemFunction<Destroy>("comctl32.dll", "ImageList_Destroy")) destroy(list);
}

namespace {

// Draws the two node images side by side on a magenta background (the transparent colour).
platform::win::UniqueBitmap drawComponentImages(HDC screen) {
    using platform::win::SelectionScope;
    constexpr int kSide = 16;
    platform::win::UniqueBitmap bitmap(CreateCompatibleBitmap(screen, 2 * kSide, kSide));
    const platform::win::UniqueMemoryDc memory(CreateCompatibleDC(screen));
    HDC dc = memory.get();
    {
        SelectionScope selected(dc, bitmap.get());
        RECT all{0, 0, 2 * kSide, kSide};
        SetBkColor(dc, RGB(255, 0, 255));
        // ExtTextOutA with ETO_OPAQUE and no text fills the rectangle with the background colour,
        // here magenta.
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
        auto box = [&](int left, COLORREF fill, COLORREF edge) {
            platform::win::UniqueBrush brush(CreateSolidBrush(fill));
            platform::win::UniquePen pen(CreatePen(PS_SOLID, 1, edge));
            SelectionScope brushScope(dc, brush.get());
            SelectionScope penScope(dc, pen.get());
            RoundRect(dc, left + 1, 2, left + 15, 15, 4, 4);
        };
        auto stroke = [&](COLORREF color, std::initializer_list<POINT> points) {
            platform::win::UniquePen pen(CreatePen(PS_SOLID, 2, color));
            SelectionScope penScope(dc, pen.get());
            const POINT* p = points.begin();
            MoveToEx(dc, p->x, p->y, nullptr);
            for (++p; p != points.end(); ++p) LineTo(dc, p->x, p->y);
        };
        box(0, RGB(250, 250, 250), RGB(128, 128, 128));           // left out: a grey box with a red cross
        stroke(RGB(200, 40, 40), {{5, 6}, {11, 12}});
        stroke(RGB(200, 40, 40), {{11, 6}, {5, 12}});
        box(kSide, RGB(230, 245, 230), RGB(40, 130, 40));         // installed: a green tick
        stroke(RGB(30, 140, 30), {{kSide + 4, 8}, {kSide + 7, 11}, {kSide + 12, 5}});
    }
    return bitmap;
}

} // namespace

HIMAGELIST PageResources::ComponentImages() {
    // A failed creation leaves the list empty, so a later call tries again.
    if (componentImages_) return componentImages_.get();
    using Create = HIMAGELIST(WINAPI*)(int, int, UINT, int, int);
    using AddMasked = int(WINAPI*)(HIMAGELIST, HBITMAP, COLORREF);
    auto create = platform::win::systemFunction<Create>("comctl32.dll", "ImageList_Create");
    auto add = platform::win::systemFunction<AddMasked>("comctl32.dll", "ImageList_AddMasked");
    if (!create || !add) return nullptr;
    componentImages_.reset(create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 0));
    if (!componentImages_) return nullptr;
    const platform::win::UniqueBitmap images = drawComponentImages(platform::win::ScreenDc().get());
    // Magenta becomes the mask, and the 32-pixel strip splits into two 16-pixel images: index 0 is
    // the cross and index 1 the tick.
    add(componentImages_.get(), images.get(), RGB(255, 0, 255));
    return componentImages_.get();
}

HBITMAP PageResources::Glyph(std::string_view bitmapData, int numGlyphs) {
    const auto stored = ReadGlyphBitmap(bitmapData);
    if (!stored) return nullptr;
    const int fullWidth = stored->width, height = std::abs(stored->height);
    // A 64-pixel strip with numGlyphs 4 gives 16; a strip narrower than the count still gets width
    // 1.
    const int width = std::max(1, fullWidth / std::clamp(numGlyphs, 1, 4));
    // The whole strip in 32 bits per pixel, top-down, whatever the stored format.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = fullWidth;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    platform::win::UniqueBitmap strip(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!strip || !bits) return nullptr;
    {
        const platform::win::UniqueMemoryDc memory(CreateCompatibleDC(nullptr));
        platform::win::SelectionScope selected(memory.get(), strip.get());
        // Converts the stored depth, palette and row direction into the 32-bit top-down strip at
        // the same size.
        StretchDIBits(memory.get(), 0, 0, fullWidth, height, 0, 0, fullWidth, height, stored->bits.data(),
                      reinterpret_cast<const BITMAPINFO*>(stored->info.data()), DIB_RGB_COLORS, SRCCOPY);
    }
    // GDI may batch drawing, so it is flushed before the section's memory is read directly.
    GdiFlush();
    // The glyph: the first image of the strip, its transparent pixels in the button's colour.
    info.bmiHeader.biWidth = width;
    void* glyphBits = nullptr;
    platform::win::UniqueBitmap glyph(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &glyphBits, nullptr, 0));
    if (!glyph || !glyphBits) return nullptr;
    const auto* from = static_cast<const std::uint32_t*>(bits);
    auto* to = static_cast<std::uint32_t*>(glyphBits);
    // In top-down rows, row height - 1, column 0 is the bottom-left pixel; only the low 24 bits
    // are compared.
    const std::uint32_t transparent = from[static_cast<std::size_t>(height - 1) * static_cast<std::size_t>(fullWidth)] & 0xFFFFFF;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // COLORREF keeps red in the low byte while a 32-bit DIB pixel keeps blue there, so the
    // channels are swapped.
    const std::uint32_t faceBits = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = from[static_cast<std::size_t>(y) * fullWidth + x] & 0xFFFFFF;
            to[static_cast<std::size_t>(y) * width + x] = pixel == transparent ? faceBits : pixel;
        }
    // Glyphs are not cached: each call adds one, freed only with the PageResources object.
    glyphs_.push_back(std::move(glyph));
    return glyphs_.back().get();
}

} // namespace velmora::dialogs
