/*
 * Paints the controls that the page draws itself instead of leaving them to native windows.
 * PaintControl picks a painter by the control's kind: bevels, shapes, gauges and images have their
 * own, and every other painted kind falls to a sunken frame showing its text. PaintContainer fills
 * every container with its background and adds bevels and a caption for panels, or an etched frame
 * and caption for group boxes. Colours come from the control's properties or design data through
 * ParseColor and ScreenColor, with system colours as fallbacks. Fonts and brushes come from the
 * PageResources passed in, and pens, brushes and fonts are selected into the device context
 * through SelectionScope objects that live only inside each helper.
 */
#include "dialogs/painted_controls_win.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/text.h"
#include "dialogs/page_appearance.h"
#include "dialogs/page_picture.h"

namespace velmora::dialogs {
namespace {

using C = ControlClass;
using platform::win::SelectionScope;
using platform::win::UniquePen;

// The control's background colour in screen form, with the button-face system colour as
// ScreenColor's fallback.
COLORREF background(const Control& c) { return ScreenColor(BackgroundColor(c), GetSysColor(COLOR_BTNFACE)); }

// A colour the definition stores in design data (Brush.Color, Pen.Color), or fallback.
COLORREF designColor(const Control& c, std::string_view name, COLORREF fallback) {
    const forms::FormValue* value = c.design(name);
    if (!value) return fallback;
    // Design data may hold a colour as an integer, so it is turned into decimal text first and
    // ParseColor always sees text.
    const std::string textValue = value->kind == forms::ValueKind::Integer ? text::decimal(value->integer) : value->text;
    const auto color = ParseColor(textValue);
    return color ? ScreenColor(*color, fallback) : fallback;
}

// Only identifier values count; a missing entry or any other kind gives an empty string, which
// matches none of the style names it is compared with.
std::string designText(const Control& c, std::string_view name) {
    const forms::FormValue* value = c.design(name);
    return value && value->kind == forms::ValueKind::Identifier ? value->text : std::string();
}

// The same as designColor, but read from a text property of the control instead of design data.
COLORREF colorProperty(const Control& c, std::string_view name, COLORREF fallback) {
    const auto color = ParseColor(c.text(name));
    return color ? ScreenColor(*color, fallback) : fallback;
}

void fill(HDC dc, const RECT& r, COLORREF color) {
    SetBkColor(dc, color);
    // ExtTextOut with ETO_OPAQUE and no text paints the rectangle in the background colour, which
    // fills it without creating a brush. The dc's background colour stays changed afterwards.
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void line(HDC dc, COLORREF color, int x1, int y1, int x2, int y2) {
    // A new one-pixel solid pen is made for every line drawn.
    UniquePen pen(CreatePen(PS_SOLID, 1, color));
    SelectionScope selected(dc, pen.get());
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// The framework's bevel rectangle: top and left in the first colour, bottom and right in the second.
void bevelRect(HDC dc, RECT r, COLORREF first, COLORREF second) {
    // LineTo leaves out its end pixel, so each edge stops one pixel short and the next edge starts
    // there. The last edge runs to r.left - 1 so the bottom-left corner pixel is drawn too.
    // r.right and r.bottom are therefore inclusive, which is why callers pass w - 1 and h - 1.
    line(dc, first, r.left, r.bottom, r.left, r.top);
    line(dc, first, r.left, r.top, r.right, r.top);
    line(dc, second, r.right, r.top, r.right, r.bottom);
    line(dc, second, r.right, r.bottom, r.left - 1, r.bottom);
}

void paintBevel(HDC dc, const RECT& client, const Control& c) {
    // By default the bevel is lowered, with shadow on top and left and highlight on bottom and
    // right; "bsRaised" swaps the two colours.
    COLORREF first = GetSysColor(COLOR_BTNSHADOW), second = GetSysColor(COLOR_BTNHIGHLIGHT);
    if (c.text(prop::Style) == "bsRaised") std::swap(first, second);
    // The client's right and bottom are used as width and height, so the rectangle must start at
    // 0,0.
    const int w = client.right, h = client.bottom;
    const std::string shape = c.text(prop::Shape);
    if (shape == "bsBox") {
        bevelRect(dc, {0, 0, w - 1, h - 1}, first, second);
    } else if (shape == "bsFrame") {
        // bsFrame draws a second-colour rectangle one pixel in, then a first-colour one at the
        // origin over it, giving a double line. A shape name not listed draws nothing beyond the
        // fill.
        bevelRect(dc, {1, 1, w - 1, h - 1}, second, second);
        bevelRect(dc, {0, 0, w - 2, h - 2}, first, first);
    } else if (shape == "bsTopLine") {
        line(dc, first, 0, 0, w, 0);
        line(dc, second, 0, 1, w, 1);
    } else if (shape == "bsBottomLine") {
        line(dc, first, 0, h - 2, w, h - 2);
        line(dc, second, 0, h - 1, w, h - 1);
    } else if (shape == "bsLeftLine") {
        line(dc, first, 0, 0, 0, h);
        line(dc, second, 1, 0, 1, h);
    } else if (shape == "bsRightLine") {
        line(dc, first, w - 2, 0, w - 2, h);
        line(dc, second, w - 1, 0, w - 1, h);
    }
}

void paintShape(HDC dc, const RECT& client, const Control& c) {
    const bool hollow = designText(c, prop::BrushStyle) == "bsClear";
    const std::string penStyle = designText(c, prop::PenStyle);
    const forms::FormValue* widthValue = c.design(prop::PenWidth);
    const int penWidth = widthValue && widthValue->kind == forms::ValueKind::Integer
                             ? static_cast<int>(std::clamp<std::int64_t>(widthValue->integer, 0, 100)) : 1;
    // "psClear" gives a null pen, so no outline is drawn; the pen colour defaults to black and the
    // brush colour to white.
    UniquePen pen(CreatePen(penStyle == "psClear" ? PS_NULL : PS_SOLID, penWidth, designColor(c, prop::PenColor, RGB(0, 0, 0))));
    LOGBRUSH brushStyle{hollow ? static_cast<UINT>(BS_HOLLOW) : static_cast<UINT>(BS_SOLID),
                       designColor(c, prop::BrushColor, RGB(255, 255, 255)), 0};
    platform::win::UniqueBrush brush(CreateBrushIndirect(&brushStyle));
    SelectionScope penScope(dc, pen.get());
    SelectionScope brushScope(dc, brush.get());
    // The figure is inset by half the pen width so a wide pen stays inside the client. For
    // example, width 4 on 100x60 gives x = y = 2, w = 97 and h = 57.
    int x = penWidth / 2, y = penWidth / 2;
    int w = client.right - penWidth + 1, h = client.bottom - penWidth + 1;
    const std::string shape = c.text(prop::Shape);
    if (shape == "stSquare" || shape == "stRoundSquare" || shape == "stCircle") {
        // Square kinds take the shorter side and centre it. In the example above, side = 57 and x
        // moves by (97 - 57) / 2 = 20.
        const int side = std::min(w, h);
        x += (w - side) / 2;
        y += (h - side) / 2;
        w = h = side;
    }
    if (shape == "stEllipse" || shape == "stCircle") Ellipse(dc, x, y, x + w, y + h);
    else if (shape == "stRoundRect" || shape == "stRoundSquare") RoundRect(dc, x, y, x + w, y + h, std::min(w, h) / 4, std::min(w, h) / 4);
    else Rectangle(dc, x, y, x + w, y + h);
}

void paintGauge(HDC dc, const RECT& client, const Control& c, PageResources& resources) {
    const std::int64_t minimum = c.integer(prop::MinValue), maximum = c.integer(prop::MaxValue);
    // The progress is clamped into the range whichever of the two bounds is larger.
    const std::int64_t progress = std::clamp(c.integer(prop::Progress), std::min(minimum, maximum), std::max(minimum, maximum));
    // share is the filled fraction, and it is 0 when max <= min. For example, min 0, max 200 and
    // progress 50 give 0.25.
    const double share = maximum > minimum ? static_cast<double>(progress - minimum) / static_cast<double>(maximum - minimum) : 0.0;
    RECT inner = client;
    // A single border is framed in black and the inner area shrinks by one pixel on each side.
    if (c.text(prop::BorderStyle) == "bsSingle") {
        FrameRect(dc, &client, resources.Brush(RGB(0, 0, 0)));
        InflateRect(&inner, -1, -1);
    }
    const COLORREF fore = colorProperty(c, prop::ForeColor, RGB(0, 0, 0));
    const COLORREF back = colorProperty(c, prop::BackColor, RGB(255, 255, 255));
    fill(dc, inner, back);
    const std::string kind = c.text(prop::Kind);
    if (kind == "gkPie") {
        platform::win::UniqueBrush brush(CreateSolidBrush(fore));
        SelectionScope brushScope(dc, brush.get());
        const int cx = (inner.left + inner.right) / 2, cy = (inner.top + inner.bottom) / 2;
        const double angle = 6.283185307179586 * share;
        // A full share draws the whole ellipse and a zero share draws nothing. Otherwise the pie's
        // radials start at twelve o'clock and at share of a full turn, with the second point put
        // 1000 pixels out along that direction.
        if (share >= 1.0) Ellipse(dc, inner.left, inner.top, inner.right, inner.bottom);
        else if (share > 0.0)
            Pie(dc, inner.left, inner.top, inner.right, inner.bottom, cx, inner.top,
                cx + static_cast<int>(1000 * std::sin(angle)), cy - static_cast<int>(1000 * std::cos(angle)));
    } else if (kind != "gkText") {
        RECT bar = inner;
        // A vertical bar grows from the bottom: a height of 100 with share 0.25 sets top = bottom
        // - 25.
        if (kind == "gkVerticalBar") bar.top = inner.bottom - static_cast<int>((inner.bottom - inner.top) * share);
        else bar.right = inner.left + static_cast<int>((inner.right - inner.left) * share);
        fill(dc, bar, fore);
    }
    if (c.flag(prop::ShowText)) {
        // The percentage is truncated, so a share of 0.999 shows as 99%.
        const std::string percent = std::to_string(static_cast<int>(share * 100.0)) + "%";
        SelectionScope fontScope(dc, resources.Font(ResolveFont(c)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(128, 128, 128));
        RECT r = inner;
        DrawTextA(dc, percent.c_str(), static_cast<int>(percent.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void paintImage(HDC dc, const RECT& client, const Control& c) {
    const forms::FormValue* data = c.design(prop::PictureData);
    // Picture data that is absent, not binary, or unreadable leaves only the background fill.
    if (!data || data->kind != forms::ValueKind::Binary) return;
    const auto bitmap = ReadStoredBitmap(data->text);
    if (!bitmap) return;
    // The height is taken as absolute because a DIB's height may be negative.
    const int imageW = bitmap->width, imageH = std::abs(bitmap->height);
    int w = imageW, h = imageH;
    const int areaW = client.right, areaH = client.bottom;
    // Stretch fills the area; with Proportional it also keeps the aspect ratio. For example, a
    // 200x100 image in 100x100 gets scale 0.5 and is drawn at 100x50.
    if (c.flag(prop::Stretch)) {
        w = areaW;
        h = areaH;
        if (c.flag(prop::Proportional)) {
            const double scale = std::min(static_cast<double>(areaW) / imageW, static_cast<double>(areaH) / imageH);
            w = static_cast<int>(imageW * scale);
            h = static_cast<int>(imageH * scale);
        }
    } else if (c.flag(prop::Proportional) && (imageW > areaW || imageH > areaH)) {
        const double scale = std::min(static_cast<double>(areaW) / imageW, static_cast<double>(areaH) / imageH);
        w = static_cast<int>(imageW * scale);
        h = static_cast<int>(imageH * scale);
    }
    int x = 0, y = 0;
    // Centring an image larger than the area gives negative offsets, so it is cropped equally on
    // both sides.
    if (c.flag(prop::Center)) {
        x = (areaW - w) / 2;
        y = (areaH - h) / 2;
    }
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, x, y, w, h, 0, 0, imageW, imageH, bitmap->bits.data(),
                  reinterpret_cast<const BITMAPINFO*>(bitmap->info.data()), DIB_RGB_COLORS, SRCCOPY);
}

// Kinds without a native counterpart yet: a sunken frame with the text they would show.
// A Flash frame is a panel without bevels: its caption shows where no movie plays.
void paintFrame(HDC dc, const RECT& client, const Control& c, PageResources& resources) {
    RECT r = client;
    const bool movie = c.is(C::FlashFrame);
    // Flash frames and animations use the control's background; the other kinds use the window
    // colour.
    fill(dc, r, movie || c.is(C::Animate) ? background(c) : GetSysColor(COLOR_WINDOW));
    // BF_ADJUST shrinks r to the inside of the sunken edge, so the text is kept within it.
    if (!movie) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    // A Flash frame shows its caption; the other kinds show their lines joined.
    const std::string shown = movie ? c.text(prop::Caption) : c.joinedLines();
    if (shown.empty()) return;
    InflateRect(&r, -4, -4);
    SelectionScope fontScope(dc, resources.Font(ResolveFont(c)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    UINT format = DT_WORDBREAK | DT_NOPREFIX;
    if (movie) {
        // Centred in both directions, as a panel's caption is.
        RECT measured = r;
        // DT_CALCRECT measures the wrapped text's height without drawing it. The text is centred
        // vertically only when it fits; otherwise it starts at the top.
        DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &measured, format | DT_CENTER | DT_CALCRECT);
        const LONG height = measured.bottom - measured.top;
        if (height < r.bottom - r.top) r.top += (r.bottom - r.top - height) / 2;
        format |= DT_CENTER;
    }
    DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &r, format);
}

} // namespace

bool IsPaintedKind(const Control& c) { return KindOf(c.kind()).window == WindowShape::Painted; }

bool IsContainerKind(const Control& c) { return KindOf(c.kind()).traits.container; }

// The default branch covers every painted kind that is not listed, including Flash frames and
// animations.
void PaintControl(HDC dc, const RECT& client, const Control& c, PageResources& resources) {
    switch (c.kind()) {
    case C::Bevel:
        fill(dc, client, background(c));
        paintBevel(dc, client, c);
        break;
    case C::Shape:
        fill(dc, client, background(c));
        paintShape(dc, client, c);
        break;
    case C::Gauge: paintGauge(dc, client, c, resources); break;
    case C::Image:
    // RzFormShape is painted the same way as an image.
    case C::RzFormShape:
        fill(dc, client, background(c));
        paintImage(dc, client, c);
        break;
    default: paintFrame(dc, client, c, resources); break;
    }
}

void PaintContainer(HDC dc, const RECT& client, const Control& c, PageResources& resources) {
    // Every container gets the fill; only panels and group boxes get more, so any other container
    // is just its background.
    fill(dc, client, background(c));
    if (c.is(C::Panel)) {
        RECT r = client;
        // The bevel width is clamped to 1..20 pixels.
        const int width = static_cast<int>(std::clamp<std::int64_t>(c.integer(prop::BevelWidth), 1, 20));
        // Each bevel draws width nested rectangles and shrinks r after each one, so the inner
        // bevel sits inside the outer one and the caption gets what remains. Any other value, such
        // as "bvNone", draws nothing and leaves r as it is.
        auto bevel = [&](const std::string& kind) {
            if (kind != "bvRaised" && kind != "bvLowered") return;
            const bool raised = kind == "bvRaised";
            const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
            for (int i = 0; i < width; ++i) {
                bevelRect(dc, {r.left, r.top, r.right - 1, r.bottom - 1}, raised ? light : dark, raised ? dark : light);
                InflateRect(&r, -1, -1);
            }
        };
        bevel(c.text(prop::BevelOuter));
        bevel(c.text(prop::BevelInner));
        const std::string caption = c.text(prop::Caption);
        if (caption.empty()) return;
        const PageFont font = ResolveFont(c);
        SelectionScope fontScope(dc, resources.Font(font));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ScreenColor(font.color, GetSysColor(COLOR_WINDOWTEXT)));
        const std::string align = c.text(prop::Alignment);
        // Any alignment other than left or right justify centres the caption.
        const UINT flags = DT_VCENTER | DT_SINGLELINE | (align == "taLeftJustify" ? DT_LEFT : align == "taRightJustify" ? DT_RIGHT : DT_CENTER);
        DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &r, flags);
        return;
    }
    if (c.is(C::GroupBox)) {
        const PageFont font = ResolveFont(c);
        SelectionScope fontScope(dc, resources.Font(font));
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        RECT frame = client;
        // The frame's top is half a text line down, so the etched line passes through the middle
        // of the caption.
        frame.top = metrics.tmHeight / 2;
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        const std::string caption = c.text(prop::Caption);
        if (caption.empty()) return;
        // The caption is measured from x = 8. A gap two pixels wider on each side is then filled
        // with the background to cut the frame line before the text is drawn.
        RECT textRect{8, 0, client.right - 8, metrics.tmHeight};
        DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &textRect, DT_SINGLELINE | DT_CALCRECT);
        RECT gap = textRect;
        gap.left -= 2;
        gap.right += 2;
        fill(dc, gap, background(c));
        SetBkMode(dc, TRANSPARENT);
        // A disabled group box shows its caption in the grey-text colour.
        SetTextColor(dc, c.flag(prop::Enabled) ? ScreenColor(font.color, GetSysColor(COLOR_WINDOWTEXT)) : GetSysColor(COLOR_GRAYTEXT));
        DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &textRect, DT_SINGLELINE);
    }
}

} // namespace velmora::dialogs
