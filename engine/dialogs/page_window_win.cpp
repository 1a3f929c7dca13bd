// A page's top-level window: the window classes, construction and tear-down, the routing of
// messages to the concerns in the other page_window files, the focus and dialog keys, the
// colours of the child windows and the check-list items it draws.
#include "dialogs/page_window_win.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "core/text.h"
#include "dialogs/control_windows_win.h"
#include "dialogs/painted_controls_win.h"
#include "platform/win_handles_win.h"
#include "platform/window_messages_win.h"

namespace velmora::dialogs {
namespace {

using platform::win::PaintScope;

// Identifier of the page's one-second timer, set in the constructor and killed in the destructor;
// a WM_TIMER with any other identifier is left to the default procedure.
constexpr UINT_PTR kTimerId = 1;

// The style pair both AdjustWindowRectEx and CreateWindowExA are given, so the computed outer size
// matches the frame the window really gets.
struct FrameStyle {
    DWORD style;
    DWORD exStyle;
};

// The page's BorderStyle picks the frame, and BorderIcons adds boxes by substring search, so
// "biSystemMenu" anywhere in the text counts. Names are matched case-sensitively. A bsDialog page
// returns before the tool, sizing, minimize and maximize bits, so it never gets them. Example:
// bsSizeToolWin with icons "[biSystemMenu,biMinimize]" gives WS_POPUP | WS_CLIPCHILDREN |
// WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, with WS_EX_TOOLWINDOW added to the
// extended style.
FrameStyle frameStyle(const Control& form) {
    const std::string border = form.text(prop::BorderStyle);
    const std::string icons = form.text(prop::BorderIcons);
    // Every page has its own taskbar button; its controls are reached with the dialog keys.
    FrameStyle f{WS_POPUP | WS_CLIPCHILDREN, WS_EX_APPWINDOW | WS_EX_CONTROLPARENT};
    if (border == "bsNone") return f;
    f.style |= WS_CAPTION;
    if (icons.find("biSystemMenu") != std::string::npos) f.style |= WS_SYSMENU;
    if (border == "bsDialog") {
        f.exStyle |= WS_EX_DLGMODALFRAME;
        return f;
    }
    if (border == "bsToolWindow" || border == "bsSizeToolWin") f.exStyle |= WS_EX_TOOLWINDOW;
    if (border == "bsSizeable" || border == "bsSizeToolWin") f.style |= WS_THICKFRAME;
    if (icons.find("biMinimize") != std::string::npos) f.style |= WS_MINIMIZEBOX;
    if (icons.find("biMaximize") != std::string::npos) f.style |= WS_MAXIMIZEBOX;
    return f;
}

// Exceptions must not cross the system's window procedure frames; a handler's failure is shown
// to the user as the framework would show it, and the page goes on.
template <class Body>
LRESULT guarded(HWND window, Body&& body) {
    // Only std::exception is caught; after the message box the message's result is 0, whatever the
    // handler would have returned.
    try {
        return body();
    } catch (const std::exception& e) {
        MessageBoxA(GetAncestor(window, GA_ROOT), e.what(), nullptr, MB_OK | MB_ICONERROR);
    }
    return 0;
}

} // namespace

// The four classes are registered once per process, however many pages are built. Each class
// copies the one before, so all share the instance and cursor. Only the page class has an icon.
// The painted and HTML viewer classes also redraw whole on every resize.
void PageWindow::registerClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXA page{};
        page.cbSize = sizeof page;
        page.lpfnWndProc = pageProcedure;
        page.hInstance = instance();
        page.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        page.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
        page.lpszClassName = kPageClass;
        RegisterClassExA(&page);
        WNDCLASSEXA container = page;
        container.lpfnWndProc = containerProcedure;
        container.hIcon = nullptr;
        container.lpszClassName = kContainerClass;
        RegisterClassExA(&container);
        WNDCLASSEXA painted = container;
        painted.style = CS_HREDRAW | CS_VREDRAW;
        painted.lpfnWndProc = paintedProcedure;
        painted.lpszClassName = kPaintedClass;
        RegisterClassExA(&painted);
        WNDCLASSEXA html = painted;
        html.lpfnWndProc = htmlProcedure;
        html.lpszClassName = kHtmlViewerClass;
        RegisterClassExA(&html);
    });
}

// Order matters: the syncing scope covers every write made while creating, so refreshAll and
// applyGlass are not taken for user input. The model's callbacks are attached only after the
// windows exist, so changes made during creation do not reach modelChanged.
PageWindow::PageWindow(Form& form, DialogPages& pages, PageEvents& events)
    : form_(form), pages_(pages), events_(events), folders_(form, [this](const Control& c) { return windowOf(c); }) {
    registerClasses();
    PrepareControlLibraries();
    // Held in an optional so the scope can end before the constructor does, ahead of the
    // read-to-end checks.
    std::optional<SyncScope> creating(std::in_place, syncing_);
    const Control& self = form_.self();
    const FrameStyle frame = frameStyle(self);
    // A positive client size is grown to the outer size for this frame and caption. Otherwise
    // Width and Height are used as the outer size as they stand.
    RECT bounds{0, 0, static_cast<LONG>(self.integer(prop::ClientWidth)), static_cast<LONG>(self.integer(prop::ClientHeight))};
    if (bounds.right > 0 && bounds.bottom > 0) {
        AdjustWindowRectEx(&bounds, frame.style, FALSE, frame.exStyle);
    } else {
        bounds = {0, 0, static_cast<LONG>(self.integer(prop::Width)), static_cast<LONG>(self.integer(prop::Height))};
    }
    const std::string caption = self.text(prop::Caption);
    // The page pointer travels as the creation parameter; owningPage stores it on WM_NCCREATE.
    // Until window_ holds the handle, pageProcedure skips the page-only messages.
    window_.reset(CreateWindowExA(frame.exStyle, kPageClass, caption.c_str(), frame.style, 0, 0,
                                  bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr, nullptr, instance(),
                                  this));
    if (!window_) throw std::runtime_error("Cannot create the window of page " + form_.fileName());
    platform::win::enableDialogKeys(window_.get());
    SetTimer(window_.get(), kTimerId, 1000, nullptr);
    SendMessageA(window_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(resources_.Font(ResolveFont(self))), FALSE);
    createChildren(form_.self(), window_.get());
    // Refreshed only after all children exist, because an up-down control looks up its buddy's
    // window, and a folder control looks up its window, through windowOf.
    for (const auto& control : form_.components()) refreshAll(*control);
    applyGlass();
    creating.reset();
    form_.onChange = [this](Control& control, ControlChange change) { modelChanged(control, change); };
    form_.onAdvanceFocus = [this](Control& edit) { advanceFocus(edit); };
    // Run after the syncing scope has ended, so a memo whose whole text already fits reports
    // itself as read at once.
    for (const auto& control : form_.components()) checkReadToEnd(*control);
}

// destroying_ is set first: from then on owningPage yields no page, so the procedures fall back to
// the default one and modelChanged returns early. Removing the property stops hookedProcedure from
// reaching this object.
PageWindow::~PageWindow() {
    destroying_ = true;
    form_.onChange = nullptr;
    form_.onAdvanceFocus = nullptr;
    for (auto& [window, hook] : hooks_) RemovePropA(window, kSelfProperty);
    hooks_.clear();
    if (window_) {
        KillTimer(window_.get(), kTimerId);
        platform::win::disableDialogKeys(window_.get());
    }
}

// --- creating the windows ---

// --- painting and colours ---

// Read-only edits ask with WM_CTLCOLORSTATIC too, so the colours follow the control's kind,
// not the message.
LRESULT PageWindow::colors(HWND controlWindow, HDC dc) {
    // Windows unknown to the page get 0, which parentMessage passes on to the default procedure.
    Control* c = controlOf(controlWindow);
    if (!c) return 0;
    const PageFont font = ResolveFont(*c);
    SetTextColor(dc, ScreenColor(font.color, GetSysColor(COLOR_WINDOWTEXT)));
    COLORREF back;
    // Input-coloured kinds use their Color property, else the system window colour. Every other
    // kind paints its background colour over the button face. The returned brush is taken from
    // resources_ by colour.
    if (KindOf(c->kind()).traits.inputColours) back = ScreenColor(ParseColor(c->text(prop::Color)).value_or(PageColor{PageColor::Kind::System, COLOR_WINDOW}),
                                         GetSysColor(COLOR_WINDOW));
    else back = ScreenColor(BackgroundColor(*c), GetSysColor(COLOR_BTNFACE));
    SetBkColor(dc, back);
    return reinterpret_cast<LRESULT>(resources_.Brush(back));
}

// Fills the whole item first, then draws a flat check box and the line's text. An itemID of -1 (an
// empty list) gets only the fill and the focus rectangle. With the 16-pixel items set in
// WM_MEASUREITEM, the box side is min(16 - 2, 13) = 13, its top is (16 - 13) / 2 = 1 below the
// item's top, and the text starts 2 + 13 + 4 = 19 pixels in.
void PageWindow::drawCheckItem(const DRAWITEMSTRUCT& item) {
    Control* c = controlOf(item.hwndItem);
    if (!c) return;
    RECT r = item.rcItem;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const COLORREF back = selected ? GetSysColor(COLOR_HIGHLIGHT)
                                   : ScreenColor(ParseColor(c->text(prop::Color)).value_or(PageColor{}), GetSysColor(COLOR_WINDOW));
    SetBkColor(item.hDC, back);
    ExtTextOutA(item.hDC, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    if (item.itemID != static_cast<UINT>(-1) && item.itemID < c->lines().size()) {
        const int side = std::min<int>(r.bottom - r.top - 2, 13);
        RECT box{r.left + 2, r.top + (r.bottom - r.top - side) / 2, 0, 0};
        box.right = box.left + side;
        box.bottom = box.top + side;
        UINT state = DFCS_BUTTONCHECK | DFCS_FLAT;
        if (c->checks()[item.itemID]) state |= DFCS_CHECKED;
        if (!c->flag(prop::Enabled)) state |= DFCS_INACTIVE;
        DrawFrameControl(item.hDC, &box, DFC_BUTTON, state);
        RECT textRect = r;
        textRect.left = box.right + 4;
        SetBkMode(item.hDC, TRANSPARENT);
        SetTextColor(item.hDC, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
        const std::string& line = c->lines()[item.itemID];
        DrawTextA(item.hDC, line.c_str(), static_cast<int>(line.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &r);
}

// --- the focus and the dialog keys ---

HWND PageWindow::defaultButton(bool cancel) const {
    // The first push button, in component order, flagged Cancel (or Default) that is both visible
    // and enabled. A hidden or disabled one is skipped, so a later one can serve.
    for (const auto& control : form_.components()) {
        const Control& c = *control;
        if (!IsPushButtonKind(c) || !c.flag(cancel ? prop::Cancel : prop::Default)) continue;
        HWND w = windowOf(c);
        if (w && IsWindowVisible(w) && IsWindowEnabled(w)) return w;
    }
    return nullptr;
}

void PageWindow::focusFirst() {
    // The control the page names as its active one (a page without input gives the focus to
    // its Next or Install button, so Enter goes on instead of back); else the first tab stop.
    const std::string active = form_.self().text(prop::ActiveControl);
    // Names match case-insensitively. A named control that is hidden or disabled does not stop the
    // search, and failing all matches, the first tab stop takes the focus, then the page itself.
    for (const auto& control : form_.components()) {
        if (active.empty() || !text::equalsIgnoreCase(control->name(), active)) continue;
        HWND w = windowOf(*control);
        if (w && IsWindowVisible(w) && IsWindowEnabled(w)) {
            SetFocus(w);
            return;
        }
    }
    if (HWND first = GetNextDlgTabItem(window_.get(), nullptr, FALSE)) SetFocus(first);
    else SetFocus(window_.get());
}

// --- PageSurface ---

ScreenRect PageWindow::Bounds() const {
    // Screen coordinates of the outer window, turned into position and size.
    RECT r;
    GetWindowRect(window_.get(), &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void PageWindow::MoveTo(int left, int top) {
    SetWindowPos(window_.get(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool PageWindow::Visible() const { return IsWindowVisible(window_.get()) != FALSE; }

// The system menu is reset to its default copy before Close is greyed, and only when the page is
// being shown. The focus goes back to the last focused child if it is still visible and enabled,
// else to focusFirst. The read-to-end check runs again now that the memos are on screen.
void PageWindow::Present() {
    HWND w = window_.get();
    if (!IsWindowVisible(w)) {
        // Pages are closed by the wizard only: the system menu's Close is greyed.
        GetSystemMenu(w, TRUE);
        if (HMENU menu = GetSystemMenu(w, FALSE)) EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        ShowWindow(w, SW_SHOW);
    }
    SetForegroundWindow(w);
    if (!GetFocus() || !IsChild(w, GetFocus())) {
        if (lastFocus_ && IsChild(w, lastFocus_) && IsWindowVisible(lastFocus_) && IsWindowEnabled(lastFocus_))
            SetFocus(lastFocus_);
        else
            focusFirst();
    }
    UpdateWindow(w);
    for (const auto& control : form_.components()) checkReadToEnd(*control);
}

void PageWindow::Hide() { ShowWindow(window_.get(), SW_HIDE); }

// --- window procedures ---

Control* PageWindow::controlOf(HWND window) const {
    // The two maps are each other's inverse; a window or control not in them yields null.
    const auto found = controls_.find(window);
    return found == controls_.end() ? nullptr : found->second;
}

HWND PageWindow::windowOf(const Control& control) const {
    const auto found = windows_.find(&control);
    return found == windows_.end() ? nullptr : found->second;
}

// Handles the messages that both the page and its container windows receive as parents. It returns
// true with result set when handled, false to leave the message to the default procedure. Every
// WM_COMMAND is taken as handled, even when it is neither a child's notification nor Esc.
bool PageWindow::parentMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    switch (message) {
    case WM_COMMAND:
        if (lParam) {
            command(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        } else if (LOWORD(wParam) == IDCANCEL) {
            // Esc: the page's Cancel button, as if clicked.
            if (HWND cancel = defaultButton(true)) command(cancel, BN_CLICKED);
        }
        return true;
    case WM_NOTIFY:
        notified(*reinterpret_cast<const NMHDR*>(lParam));
        return true;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // A zero lParam means the window's own scroll bar, not a child's, so it is left to the
        // default procedure.
        if (!lParam) return false;
        scrolled(reinterpret_cast<HWND>(lParam));
        return true;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        result = colors(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam));
        // A zero brush means the window is not a known control, so the message goes on to the
        // default procedure.
        return result != 0;
    case WM_MEASUREITEM: {
        // Check-list items (the only owner-drawn lists) are as tall as their check boxes need.
        auto& measure = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (measure.CtlType != ODT_LISTBOX) return false;
        // Sixteen pixels fit the 13-pixel check box drawn in drawCheckItem with a pixel to spare
        // above and below.
        measure.itemHeight = 16;
        result = TRUE;
        return true;
    }
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.CtlType != ODT_LISTBOX) return false;
        drawCheckItem(item);
        result = TRUE;
        return true;
    }
    // Erasing is skipped because WM_PAINT paints the whole client area. The page paints as its
    // form, a container as its control, and an unknown window only validates its area.
    case WM_ERASEBKGND:
        result = 1;
        return true;
    case WM_PAINT: {
        PaintScope paint(window);
        RECT client;
        GetClientRect(window, &client);
        const Control* owner = window == window_.get() ? &form_.self() : controlOf(window);
        if (owner) PaintContainer(paint.dc(), client, *owner, resources_);
        return true;
    }
    default:
        return false;
    }
}

// Messages only the top-level page handles. pageProcedure tries them before parentMessage.
bool PageWindow::pageMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    result = 0;
    switch (message) {
    case WM_CLOSE:
        // Pages are hidden by the wizard, never closed by the user: Alt+F4 brings the page back.
        if (events_.CloseQuery(form_)) ShowWindow(window_.get(), SW_HIDE);
        return true;
    case WM_TIMER:
        if (wParam != kTimerId) return false;
        events_.TimerTick();
        return true;
    // The dialog manager asks this on Enter; the answer is the button's control identifier with
    // DC_HASDEFID, or 0 when there is none.
    case DM_GETDEFID: {
        // Enter clicks the focused push button, else the page's default button.
        HWND focus = GetFocus();
        const Control* focused = controlOf(focus);
        HWND button = focused && IsPushButtonKind(*focused) ? focus : defaultButton(false);
        result = button ? MAKELRESULT(GetDlgCtrlID(button), DC_HASDEFID) : 0;
        return true;
    }
    case WM_ACTIVATE:
        // Remembers the focused child on deactivation so it gets the focus back later; the default
        // handling still runs.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(window_.get(), focus)) lastFocus_ = focus;
            return false;
        }
        if (HIWORD(wParam)) return false;   // minimized
        if (lastFocus_ && IsChild(window_.get(), lastFocus_) && IsWindowVisible(lastFocus_) && IsWindowEnabled(lastFocus_))
            SetFocus(lastFocus_);
        else
            focusFirst();
        // Handled, so the default procedure does not move the focus after it has been set.
        return true;
    default:
        return false;
    }
}

// The page a window of it belongs to (handed in at creation and kept in the window's user
// data); none while the window is being made or the page is going away.
PageWindow* PageWindow::owningPage(HWND window, UINT message, LPARAM lParam) {
    // WM_NCCREATE stores the creation parameter and still goes to the default procedure, which
    // lets creation continue. Messages sent before it find empty user data and get no page.
    if (message == WM_NCCREATE) {
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
        return nullptr;
    }
    auto* self = reinterpret_cast<PageWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    return self && !self->destroying_ ? self : nullptr;
}

LRESULT CALLBACK PageWindow::pageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PageWindow* self = owningPage(window, message, lParam);
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    return guarded(window, [&]() -> LRESULT {
        LRESULT result;
        if (self->window_ && self->pageMessage(message, wParam, lParam, result)) return result;
        if (self->parentMessage(window, message, wParam, lParam, result)) return result;
        return DefWindowProcA(window, message, wParam, lParam);
    });
}

LRESULT CALLBACK PageWindow::containerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PageWindow* self = owningPage(window, message, lParam);
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    return guarded(window, [&]() -> LRESULT {
        LRESULT result;
        if (self->parentMessage(window, message, wParam, lParam, result)) return result;
        return DefWindowProcA(window, message, wParam, lParam);
    });
}

LRESULT CALLBACK PageWindow::paintedProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PageWindow* self = owningPage(window, message, lParam);
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    return guarded(window, [&]() -> LRESULT {
        // A click is reported on the left button's release, and never while syncing_ is set.
        Control* c = self->controlOf(window);
        switch (message) {
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PaintScope paint(window);
            RECT client;
            GetClientRect(window, &client);
            if (c) PaintControl(paint.dc(), client, *c, self->resources_);
            return 0;
        }
        case WM_LBUTTONUP:
            if (c && !self->syncing_) self->click(*c);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
        }
    });
}

LRESULT CALLBACK PageWindow::htmlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PageWindow* self = owningPage(window, message, lParam);
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    return guarded(window, [&]() -> LRESULT {
        LRESULT result = 0;
        const auto viewer = self->viewers_.find(window);
        // The HTML viewer gets the first say; messages it does not take go to the default
        // procedure.
        if (viewer != self->viewers_.end() && viewer->second->Message(message, wParam, lParam, result)) return result;
        return DefWindowProcA(window, message, wParam, lParam);
    });
}

LRESULT CALLBACK PageWindow::hookedProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Hooked windows find their page through the kSelfProperty window property, not their user
    // data. Once the destructor has removed it, they reach the page no more.
    auto* self = reinterpret_cast<PageWindow*>(GetPropA(window, kSelfProperty));
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    return guarded(window, [&] { return self->hookedMessage(window, message, wParam, lParam); });
}

} // namespace velmora::dialogs
