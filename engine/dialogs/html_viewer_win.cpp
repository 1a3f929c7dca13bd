/*
 * Lays out and paints a parsed HTML document in a child window, and acts on its links and its
 * refresh timer. Load and ShowMessage hand a document to show, which resets scrolling and calls
 * layout. Layout turns each block's items into Pieces whose boxes are in document coordinates,
 * collects rule rectangles and bullet points, and sets the scroll range. Message sends WM_PAINT to
 * paint, which draws those lists shifted up by top_, and sends clicks through pieceAt to the
 * hotSpot event or to follow. Pieces point into document_'s items, so they hold only until the
 * next show. RunHotSpot carries out the actions a page keeps for itself.
 */
#include "dialogs/html_viewer_win.h"

#include <olectl.h>
#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "platform/ansi_path.h"
#include "platform/file_system.h"
#include "platform/file_utils.h"
#include "core/text.h"
#include "platform/library_win.h"
#include "platform/win_handles_win.h"

namespace velmora::dialogs {
namespace {

namespace win = platform::win;
using platform::win::SelectionScope;

constexpr int kMargin = 6;
constexpr int kIndentStep = 20;      // pixels per list level
constexpr int kRuleHeight = 10;
// Each wheel notch scrolls three lines of 16 pixels.
constexpr int kWheelLines = 3;
constexpr COLORREF kLinkBlue = RGB(0, 0, 255);
// The one timer id that WM_TIMER answers; setting it again replaces a pending refresh.
constexpr UINT_PTR kRefreshTimer = 1;

// Heading sizes against the body text, h1 to h6.
constexpr double kHeadingScale[] = {2.0, 1.5, 1.17, 1.0, 0.83, 0.67};

// ParseHtmlColor gives 0xRRGGBB, while COLORREF keeps red in its low byte, so the channels are
// taken apart and rebuilt with RGB. An empty or unknown text gives the fallback.
COLORREF fromHtml(const std::string& text, COLORREF fallback) {
    const auto rgb = ParseHtmlColor(text);
    return rgb ? RGB((*rgb >> 16) & 0xFF, (*rgb >> 8) & 0xFF, *rgb & 0xFF) : fallback;
}

// Case is ignored, so "INDEX.HTM" counts as a page.
bool isPage(const std::string& path) {
    const std::string lower = text::lower(path);
    return lower.ends_with(".htm") || lower.ends_with(".html");
}

} // namespace

HtmlViewer::HtmlViewer(HWND window, PageResources& resources, PageFont font, Events events)
    : window_(window), resources_(resources), font_(std::move(font)), events_(std::move(events)) {}

// An unreadable file still replaces the view with an empty document under the new path. The
// metaRefresh event fires only for a file that was read and that asked to refresh.
bool HtmlViewer::Load(const std::string& path) {
    const auto html = localFileSystem().ReadWholeFile(path);
    const bool ok = html.has_value();
    show(ok ? ParseHtml(*html) : HtmlDocument{}, path);
    if (ok && document_.refresh && events_.metaRefresh) events_.metaRefresh(document_.refresh->seconds, document_.refresh->url);
    return ok;
}

// The refresh is tied to the document shown now: WM_TIMER loads target only if path_ still equals
// refreshFrom_. Negative seconds become 0, and 5 seconds become 5000 ms.
void HtmlViewer::ScheduleRefresh(std::string target, int seconds) {
    refreshFrom_ = path_;
    refreshTo_ = std::move(target);
    SetTimer(window_, kRefreshTimer, static_cast<UINT>(std::max(seconds, 0)) * 1000u, nullptr);
}

// The whole text becomes a single Word item in the default style. The empty path means that a
// refresh scheduled from a loaded document no longer matches and is dropped.
void HtmlViewer::ShowMessage(const std::string& text) {
    HtmlDocument message;
    message.blocks.emplace_back();
    HtmlInline item;
    item.text = text;
    message.blocks.back().items.push_back(item);
    show(std::move(message), "");
}

// Every new document starts scrolled to the top. Invalidating without erasing relies on paint to
// cover the whole client area.
void HtmlViewer::show(HtmlDocument document, std::string path) {
    document_ = std::move(document);
    path_ = std::move(path);
    top_ = 0;
    layout();
    InvalidateRect(window_, nullptr, FALSE);
}

// Styles can only add to the base font, and any link is underlined.
HFONT HtmlViewer::fontFor(const HtmlStyle& style) {
    PageFont wanted = font_;
    wanted.bold = wanted.bold || style.bold;
    wanted.italic = wanted.italic || style.italic;
    wanted.underline = wanted.underline || style.underline || !style.link.empty();
    if (style.heading >= 1 && style.heading <= 6)
        wanted.height = static_cast<int>(wanted.height * kHeadingScale[style.heading - 1] - (wanted.height < 0 ? 0.5 : -0.5));
    return resources_.Font(wanted);
}

HtmlViewer::Picture& HtmlViewer::picture(const std::string& source) {
    // Pictures are cached by their source text as written. A picture that fails to load is cached
    // too, with no bitmap, so it is not tried again and paints as a sunken frame.
    auto [it, added] = pictures_.try_emplace(source);
    if (!added) return it->second;
    Picture& p = it->second;
    const std::string file = ResolveLink(path_, source);
    if (text::lower(file).ends_with(".bmp")) {
        p.bitmap.reset(static_cast<HBITMAP>(LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
    } else if (platform::fileExists(file)) {
        // Other formats (GIF, JPEG, icons) through the system's picture loader, drawn once into a bitmap.
        using LoadPicture = HRESULT(WINAPI*)(LPOLESTR, LPUNKNOWN, DWORD, OLE_COLOR, REFIID, LPVOID*);
        // The loader is looked up at run time; without it, the picture stays empty.
        const auto load = win::systemFunction<LoadPicture>("oleaut32.dll", "OleLoadPicturePath");
        win::ComPtr<IPicture> loaded;
        std::wstring name = platform::wideFromAnsi(file);
        if (load && SUCCEEDED(load(name.data(), nullptr, 0, 0, IID_IPicture, reinterpret_cast<void**>(loaded.out()))) &&
            loaded) {
            OLE_XSIZE_HIMETRIC w = 0;
            OLE_YSIZE_HIMETRIC h = 0;
            loaded->get_Width(&w);
            loaded->get_Height(&h);
            const win::ScreenDc screen;
            // IPicture sizes are in HIMETRIC (0.01 mm, 2540 per inch). A width of 2540 at 96 dots
            // per inch gives 96 pixels.
            const int pw = MulDiv(w, GetDeviceCaps(screen.get(), LOGPIXELSX), 2540);
            const int ph = MulDiv(h, GetDeviceCaps(screen.get(), LOGPIXELSY), 2540);
            if (pw > 0 && ph > 0) {
                p.bitmap.reset(CreateCompatibleBitmap(screen.get(), pw, ph));
                const win::UniqueMemoryDc memory(CreateCompatibleDC(screen.get()));
                SelectionScope selected(memory.get(), p.bitmap.get());
                const RECT all{0, 0, pw, ph};
                FillRect(memory.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
                // HIMETRIC y grows upward, so the source starts at h with a height of -h to draw
                // the picture upright on the white-filled bitmap.
                loaded->Render(memory.get(), 0, 0, pw, ph, 0, h, w, -h, nullptr);
            }
        }
    }
    // The size is read back from the bitmap itself, which covers both the .bmp and the rendered
    // path.
    if (p.bitmap) {
        BITMAP info{};
        GetObjectA(p.bitmap.get(), sizeof info, &info);
        p.size = {info.bmWidth, info.bmHeight};
    }
    return p;
}

// Precedence: the item's own colour, then the body link colour (blue by default) for links, then
// the body text colour. An item colour that does not parse falls back to the body colour.
COLORREF HtmlViewer::textColor(const HtmlStyle& style) const {
    const COLORREF body = fromHtml(document_.textColor, GetSysColor(COLOR_WINDOWTEXT));
    if (!style.color.empty()) return fromHtml(style.color, body);
    if (!style.link.empty()) return fromHtml(document_.linkColor, kLinkBlue);
    return body;
}

void HtmlViewer::layout() {
    pieces_.clear();
    rules_.clear();
    bullets_.clear();
    RECT client;
    GetClientRect(window_, &client);
    // The right edge never falls below 46, so a very narrow window still lays out.
    const int right = std::max<int>(client.right - kMargin, kMargin + 40);
    const win::ScreenDc screen;
    HDC dc = screen.get();

    struct Placed {
        Piece piece;
        int ascent = 0;
    };
    std::vector<Placed> line;
    int y = kMargin;
    int lineStart = kMargin;
    // Aligns every piece of a line on one baseline. With a word of ascent 12 and height 16 beside
    // an image 30 high, ascent is 30 and descent 4, so the word's top goes to y + 18 and the line
    // takes 34 pixels.
    const auto finishLine = [&](bool centered, HFONT emptyFont) {
        int ascent = 0, descent = 0;
        for (const Placed& p : line) {
            ascent = std::max(ascent, p.ascent);
            descent = std::max<int>(descent, (p.piece.box.bottom - p.piece.box.top) - p.ascent);
        }
        if (line.empty()) {
            // An empty line (two breaks in a row) is as high as the text.
            SelectionScope selected(dc, emptyFont);
            TEXTMETRICA metrics{};
            GetTextMetricsA(dc, &metrics);
            y += metrics.tmHeight;
            return;
        }
        // Centring moves the whole line by half the room left after its last piece: a line ending
        // at 300 with right at 400 shifts by 50.
        const int shift = centered ? std::max(0, (right - static_cast<int>(line.back().piece.box.right)) / 2) : 0;
        for (Placed& p : line) {
            const int height = p.piece.box.bottom - p.piece.box.top;
            p.piece.box.top = y + ascent - p.ascent;
            p.piece.box.bottom = p.piece.box.top + height;
            OffsetRect(&p.piece.box, shift, 0);
            pieces_.push_back(p.piece);
        }
        y += ascent + descent;
        line.clear();
    };

    for (const HtmlBlock& block : document_.blocks) {
        if (block.rule) {
            rules_.push_back({kMargin, y + kRuleHeight / 2 - 1, right, y + kRuleHeight / 2 + 1});
            y += kRuleHeight;
            continue;
        }
        lineStart = kMargin + block.indent * kIndentStep;
        int x = lineStart;
        const int blockTop = y;
        // Starts as the body font, so a break before any text still advances by a body line.
        HFONT lastFont = fontFor(HtmlStyle{});
        int lastAscent = 0, firstLineHeight = 0;
        for (const HtmlInline& item : block.items) {
            if (item.kind == HtmlInline::Kind::Break) {
                finishLine(block.centered, lastFont);
                x = lineStart;
                continue;
            }
            Placed placed;
            placed.piece.item = &item;
            SIZE size{};
            if (item.kind == HtmlInline::Kind::Image) {
                const Picture& p = picture(item.source);
                // The tag's size wins, then the bitmap's own size; a missing picture takes 16 x
                // 16. Images sit on the baseline, all ascent.
                size.cx = item.width > 0 ? item.width : (p.bitmap ? p.size.cx : 16);
                size.cy = item.height > 0 ? item.height : (p.bitmap ? p.size.cy : 16);
                placed.ascent = size.cy;
            } else {
                HFONT font = fontFor(item.style);
                lastFont = font;
                placed.piece.font = font;
                SelectionScope selected(dc, font);
                // A Space is measured and drawn as one blank.
                const std::string& shown = item.kind == HtmlInline::Kind::Space ? std::string(" ") : item.text;
                GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
                TEXTMETRICA metrics{};
                GetTextMetricsA(dc, &metrics);
                placed.ascent = metrics.tmAscent;
                size.cy = metrics.tmHeight;
                lastAscent = metrics.tmAscent;
            }
            // Blanks never cause a wrap and are dropped at a line start. A word that does not fit
            // starts a new line after trailing blanks are removed. A word wider than the window on
            // an empty line stays and overflows.
            if (item.kind == HtmlInline::Kind::Space) {
                if (line.empty()) continue;   // no blank at the start of a line
            } else if (x + size.cx > right && !line.empty()) {
                while (!line.empty() && line.back().piece.item->kind == HtmlInline::Kind::Space) line.pop_back();
                finishLine(block.centered, lastFont);
                x = lineStart;
            }
            placed.piece.box = {x, 0, x + size.cx, size.cy};
            x += size.cx;
            line.push_back(placed);
            if (firstLineHeight == 0) firstLineHeight = size.cy;
        }
        while (!line.empty() && line.back().piece.item->kind == HtmlInline::Kind::Space) line.pop_back();
        if (!line.empty()) finishLine(block.centered, lastFont);
        // The bullet sits half an indent step left of the text, two thirds of an ascent below the
        // block top, using the block's last text ascent (or else its first height). An ascent of
        // 12 puts it 8 pixels down.
        if (block.bullet) bullets_.push_back({lineStart - kIndentStep / 2, blockTop + (lastAscent ? lastAscent : firstLineHeight) * 2 / 3});
        // Paragraphs are apart by half a line.
        SelectionScope selected(dc, fontFor(HtmlStyle{}));
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        // With a body font 16 high, list items are 4 pixels apart and other blocks 8.
        y += block.bullet ? metrics.tmHeight / 4 : metrics.tmHeight / 2;
    }
    contentHeight_ = y + kMargin;

    SCROLLINFO scroll{};
    scroll.cbSize = sizeof scroll;
    scroll.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    scroll.nMin = 0;
    // nPage is the client height, and top_ is clamped so the last page fills the window rather
    // than scrolling past the end.
    scroll.nMax = contentHeight_ - 1;
    scroll.nPage = static_cast<UINT>(std::max<LONG>(client.bottom, 1));
    top_ = std::clamp(top_, 0, std::max(0, contentHeight_ - static_cast<int>(client.bottom)));
    scroll.nPos = top_;
    SetScrollInfo(window_, SB_VERT, &scroll, TRUE);
}

void HtmlViewer::paint(HDC target, const RECT& client) {
    // Drawn into a bitmap first and copied at once, so scrolling does not flicker.
    const win::UniqueMemoryDc memory(CreateCompatibleDC(target));
    // At least 1 x 1, since a zero-sized bitmap cannot be created for a minimised window.
    const win::UniqueBitmap canvas(CreateCompatibleBitmap(target, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1)));
    SelectionScope selectedCanvas(memory.get(), canvas.get());
    HDC dc = memory.get();
    const COLORREF paper = fromHtml(document_.background, GetSysColor(COLOR_WINDOW));
    SetBkColor(dc, paper);
    // An opaque ExtTextOut with no text fills the rectangle with the background colour; the
    // bullets below use it the same way.
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
    SetBkMode(dc, TRANSPARENT);

    for (const RECT& rule : rules_) {
        RECT r = rule;
        OffsetRect(&r, 0, -top_);
        DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP);
    }
    const COLORREF text = fromHtml(document_.textColor, GetSysColor(COLOR_WINDOWTEXT));
    for (const POINT& bullet : bullets_) {
        const RECT dot{bullet.x - 2, bullet.y - 2 - top_, bullet.x + 3, bullet.y + 3 - top_};
        // Each bullet is a 5 x 5 square in the body text colour, not in any item colour.
        SetBkColor(dc, text);
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &dot, nullptr, 0, nullptr);
    }
    const win::UniqueMemoryDc pictures(CreateCompatibleDC(target));
    for (const Piece& piece : pieces_) {
        RECT box = piece.box;
        OffsetRect(&box, 0, -top_);
        // Pieces entirely above or below the window are skipped.
        if (box.bottom < 0 || box.top > client.bottom) continue;
        const HtmlInline& item = *piece.item;
        if (item.kind == HtmlInline::Kind::Image) {
            const Picture& p = picture(item.source);
            if (p.bitmap) {
                SelectionScope selected(pictures.get(), p.bitmap.get());
                SetStretchBltMode(dc, HALFTONE);
                // The bitmap is stretched to the laid-out box, so width and height from the tag
                // rescale it.
                StretchBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, pictures.get(), 0, 0, p.size.cx,
                           p.size.cy, SRCCOPY);
            } else {
                DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
            }
            continue;
        }
        SelectionScope selected(dc, piece.font);
        SetTextColor(dc, textColor(item.style));
        const std::string& shown = item.kind == HtmlInline::Kind::Space ? std::string(" ") : item.text;
        TextOutA(dc, box.left, box.top, shown.c_str(), static_cast<int>(shown.size()));
    }
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
}

// Uses the same clamp as layout, so SB_BOTTOM and VK_END can pass contentHeight_ and still stop at
// the last page.
void HtmlViewer::scrollTo(int top) {
    RECT client;
    GetClientRect(window_, &client);
    top = std::clamp(top, 0, std::max(0, contentHeight_ - static_cast<int>(client.bottom)));
    if (top == top_) return;
    top_ = top;
    SetScrollPos(window_, SB_VERT, top_, TRUE);
    InvalidateRect(window_, nullptr, FALSE);
}

// Turns the client point into document coordinates and answers only for pieces with a link; the
// first one hit wins.
const HtmlViewer::Piece* HtmlViewer::pieceAt(POINT point) const {
    point.y += top_;
    for (const Piece& piece : pieces_)
        if (!piece.item->style.link.empty() && PtInRect(&piece.box, point)) return &piece;
    return nullptr;
}

void HtmlViewer::follow(const std::string& link) {
    std::string target = link.substr(0, link.find('#'));
    if (target.empty()) return;   // an anchor on this page
    const std::size_t colon = target.find(':');
    const bool address = colon != std::string::npos && colon > 1 && text::lower(target).rfind("file:", 0) != 0;
    if (!address) {
        target = ResolveLink(path_, target);
        if (isPage(target) && platform::fileExists(target)) {
            Load(target);
            return;
        }
        if (!platform::fileExists(target)) return;
    }
    // Addresses and files that are no page open in the system's program for them.
    ShellExecuteA(window_, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool HtmlViewer::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    switch (message) {
    // Reports the background as erased, since paint fills it; this avoids a flash.
    case WM_ERASEBKGND:
        result = 1;
        return true;
    case WM_PAINT: {
        platform::win::PaintScope scope(window_);
        RECT client;
        GetClientRect(window_, &client);
        paint(scope.dc(), client);
        return true;
    }
    case WM_SIZE:
        layout();
        InvalidateRect(window_, nullptr, FALSE);
        return true;
    case WM_VSCROLL: {
        RECT client;
        GetClientRect(window_, &client);
        // A page is the window height less one line, but never less than a line.
        const int line = 16, page = std::max<int>(client.bottom - line, line);
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(window_, SB_VERT, &info);
        switch (LOWORD(wParam)) {
        case SB_LINEUP: scrollTo(top_ - line); break;
        case SB_LINEDOWN: scrollTo(top_ + line); break;
        case SB_PAGEUP: scrollTo(top_ - page); break;
        case SB_PAGEDOWN: scrollTo(top_ + page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: scrollTo(info.nTrackPos); break;
        case SB_TOP: scrollTo(0); break;
        // scrollTo clamps this to the last page.
        case SB_BOTTOM: scrollTo(contentHeight_); break;
        default: break;
        }
        return true;
    }
    case WM_MOUSEWHEEL:
        // One notch (WHEEL_DELTA, 120) forward moves the view up 48 pixels.
        scrollTo(top_ - GET_WHEEL_DELTA_WPARAM(wParam) * kWheelLines * 16 / WHEEL_DELTA);
        return true;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_UP: scrollTo(top_ - 16); return true;
        case VK_DOWN: scrollTo(top_ + 16); return true;
        case VK_PRIOR: SendMessageA(window_, WM_VSCROLL, SB_PAGEUP, 0); return true;
        case VK_NEXT: SendMessageA(window_, WM_VSCROLL, SB_PAGEDOWN, 0); return true;
        case VK_HOME: scrollTo(0); return true;
        case VK_END: scrollTo(contentHeight_); return true;
        default: return false;
        }
    case WM_GETDLGCODE:
        // Without this a dialog would keep the arrow keys for moving the focus.
        result = DLGC_WANTARROWS;
        return true;
    case WM_SETCURSOR: {
        POINT at;
        GetCursorPos(&at);
        ScreenToClient(window_, &at);
        // The hand shows only over links in the client area; elsewhere the default cursor stays.
        if (LOWORD(lParam) == HTCLIENT && pieceAt(at)) {
            SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)));
            result = TRUE;
            return true;
        }
        return false;
    }
    case WM_LBUTTONDOWN:
        // Takes the focus so the keys scroll this view.
        SetFocus(window_);
        return true;
    case WM_TIMER:
        if (wParam != kRefreshTimer) return false;
        // Killing the timer makes the refresh run once. The exchange clears the target before
        // Load, so the same refresh cannot run again.
        KillTimer(window_, kRefreshTimer);
        if (path_ == refreshFrom_ && !refreshTo_.empty()) {
            Load(std::exchange(refreshTo_, std::string()));
            if (events_.refreshed) events_.refreshed(document_.title);
        }
        return true;
    case WM_LBUTTONUP: {
        // Coordinates go through short so positions left of or above the window stay negative.
        const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (const Piece* piece = pieceAt(at)) {
            const std::string link = piece->item->style.link;   // the document may change below
            if (!(events_.hotSpot && events_.hotSpot(link))) follow(link);
        }
        return true;
    }
    default:
        return false;
    }
}

// Returns true once an action is started, even when the sound function cannot be found; false
// leaves the link to the viewer.
bool RunHotSpot(const HotSpot& spot, const std::string& currentDocument) {
    switch (spot.action) {
    case HotSpotAction::PlaySound: {
        using PlaySoundFile = BOOL(WINAPI*)(LPCSTR, UINT);
        constexpr UINT kAsynchronous = 0x0001;   // SND_ASYNC
        if (const auto play = win::systemFunction<PlaySoundFile>("winmm.dll", "sndPlaySoundA"))
            play(ResolveLink(currentDocument, spot.file).c_str(), kAsynchronous);
        return true;
    }
    case HotSpotAction::RunProgram: {
        // The program in quotes, so a folder with blanks cannot be read as another program.
        std::string command = "\"" + ResolveLink(currentDocument, spot.file) + "\"";
        if (!spot.parameters.empty()) command += " " + spot.parameters;
        WinExec(command.c_str(), SW_SHOWNORMAL);
        return true;
    }
    case HotSpotAction::ShellOpen:
        // The address goes to the shell as it is, without being resolved against the current
        // document.
        ShellExecuteA(nullptr, "open", spot.file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        return true;
    case HotSpotAction::LeftToViewer: break;
    }
    return false;
}

} // namespace velmora::dialogs
