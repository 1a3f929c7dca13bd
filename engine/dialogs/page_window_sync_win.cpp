// The model's changes written into a page's windows: texts, items, checks, selections, ranges,
// states, placement, documents and movies, the active tab sheet and the glass frame. Writers
// compare before they write, so a refresh does not look like the user's input.
#include "dialogs/page_window_win.h"

#include <richedit.h>

#include <algorithm>

#include "dialogs/control_windows_win.h"
#include "dialogs/painted_controls_win.h"
#include "platform/library_win.h"
#include "platform/system_info.h"
#include "platform/win_handles_win.h"

namespace velmora::dialogs {
namespace {

using C = ControlClass;

// A window and its children painted off screen first and shown at once.
void setDoubleBuffered(HWND window, bool on) {
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_EXSTYLE);
    const LONG_PTR wanted = on ? style | WS_EX_COMPOSITED : style & ~static_cast<LONG_PTR>(WS_EX_COMPOSITED);
    if (wanted != style) SetWindowLongPtrA(window, GWL_EXSTYLE, wanted);
}

} // namespace

void PageWindow::showDocument(Control& c) {
    const auto viewer = viewers_.find(windowOf(c));
    if (viewer == viewers_.end()) return;
    if (!c.document().empty()) viewer->second->Load(c.document());
    else viewer->second->ShowMessage(c.joinedLines());
}

// The page's glass frame: the glass component's margins (the whole client area for a sheet of
// glass) extended into the client area by the desktop window manager, where the system has one.
// A glass-active page draws double-buffered, as the glass needs.
void PageWindow::applyGlass() {
    const std::optional<GlassFrame> glass = PageGlass(form_);
    if (!glass) return;
    glassActive_ = IsGlassActive(glass, platform::createSystemInfo()->osVersion().major);
    struct Margins {
        int left, right, top, bottom;
    };
    using Extend = HRESULT(WINAPI*)(HWND, const Margins*);
    if (const auto extend = platform::win::systemFunction<Extend>("dwmapi.dll", "DwmExtendFrameIntoClientArea")) {
        Margins margins{0, 0, 0, 0};
        if (glass->enabled) margins = glass->sheet ? Margins{-1, -1, -1, -1} : Margins{glass->left, glass->right, glass->top, glass->bottom};
        extend(window_.get(), &margins);
    }
    setDoubleBuffered(window_.get(), glassActive_);
}

void PageWindow::SetDoubleBuffered(bool on) {
    if (!glassActive_ && window_) setDoubleBuffered(window_.get(), on);
}

void PageWindow::playAnimation(Control& c, HWND window) {
    const bool active = c.flag(prop::Active);
    const auto known = animating_.try_emplace(window, !active).first;
    if (known->second == active) return;   // other properties changed: the clip goes on
    known->second = active;
    if (!active) {
        SendMessageA(window, ACM_STOP, 0, 0);
        return;
    }
    // Frames count from 1 in the definition; a stop frame of 0 is the last one.
    const std::int64_t repetitions = c.integer(prop::Repetitions);
    const auto from = static_cast<WORD>(std::max<std::int64_t>(c.integer(prop::StartFrame) - 1, 0));
    const std::int64_t stop = c.integer(prop::StopFrame);
    const auto to = static_cast<WORD>(stop > 0 ? stop - 1 : 0xFFFF);
    SendMessageA(window, ACM_PLAY, repetitions > 0 ? static_cast<WPARAM>(repetitions) : static_cast<WPARAM>(-1),
                 MAKELPARAM(from, to));
}

// Binding a page plays its frame's movie; unbinding (no movie) stops it and lets the player go.
void PageWindow::showMovie(Control& c) {
    HWND frame = windowOf(c);
    if (!frame) return;
    std::unique_ptr<FlashPlayerHost>& player = players_[frame];
    if (c.document().empty()) {
        if (player) player->Stop();
        player.reset();
        InvalidateRect(frame, nullptr, TRUE);
        return;
    }
    if (!player) player = std::make_unique<FlashPlayerHost>(frame);
    std::vector<std::uint8_t> header(kMovieHeaderReadSize);
    const HANDLE opened = CreateFileA(c.document().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    const platform::win::UniqueHandle file(opened == INVALID_HANDLE_VALUE ? nullptr : opened);
    DWORD read = 0;
    if (!file || !ReadFile(file.get(), header.data(), static_cast<DWORD>(header.size()), &read, nullptr)) read = 0;
    header.resize(read);
    const FlashFrameSettings settings{pages_.FlashControlPath(), c.flag(prop::AutoSize), c.flag(prop::AutoRegisterFlash),
                                      c.flag(prop::AutoScale)};
    const FlashLoadResult loaded = LoadFlashMovie(*player, settings, c.document(), header, c.flag(prop::Loop));
    if (!loaded.playing) {
        player.reset();
        c.setText(prop::Caption, MessageText(Message::FlashMovieFailed));
        InvalidateRect(frame, nullptr, TRUE);
        return;
    }
    if (loaded.frameSize) {
        c.setInteger(prop::Width, loaded.frameSize->width);
        c.setInteger(prop::Height, loaded.frameSize->height);
        // Also while the page is being created, before model changes reach the windows.
        const RECT r = boundsOf(c);
        SetWindowPos(frame, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    player->Place(loaded.playerSize);
    player->Click();
    player->Play();
}

void PageWindow::showActiveSheet(Control& pageControl) {
    HWND tab = windowOf(pageControl);
    if (!tab) return;
    std::vector<Control*> sheets;
    for (Control* sheet : pageControl.children())
        if (sheet->is(C::TabSheet)) sheets.push_back(sheet);
    if (sheets.empty()) return;
    const std::string active = pageControl.text(prop::ActivePage);
    std::size_t shown = 0;
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (text::equalsIgnoreCase(sheets[i]->name(), active)) shown = i;
    if (SendMessageA(tab, TCM_GETCURSEL, 0, 0) != static_cast<LRESULT>(shown))
        SendMessageA(tab, TCM_SETCURSEL, shown, 0);
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (HWND w = windowOf(*sheets[i])) ShowWindow(w, i == shown && sheets[i]->flag(prop::Visible) ? SW_SHOWNA : SW_HIDE);
}

// The document a rich edit, an index page viewer or a movie frame shows; false for the kinds
// that show none.
bool PageWindow::showSupportDocument(Control& c, HWND w) {
    switch (KindOf(c.kind()).binding) {
    case BindRule::RichEdit: WriteRichText(w, c); return true;
    case BindRule::IndexPage: showDocument(c); return true;
    case BindRule::Movie: showMovie(c); return true;
    default: return false;
    }
}

void PageWindow::refreshAll(Control& c) {
    HWND w = windowOf(c);
    if (!w) return;
    if (c.is(C::TreeView) && c.tag() == 1)
        if (HIMAGELIST images = resources_.ComponentImages()) TreeView_SetImageList(w, images, TVSIL_NORMAL);
    if (c.is(C::TreeView)) WriteTree(w, c);
    else if (!showSupportDocument(c, w) && !fillFolderControl(c)) WriteItems(w, c);
    WriteText(w, c);
    WriteStates(w, c);
    WriteRange(w, c);
    if (c.is(C::RichEdit)) {
        SendMessageA(w, EM_SETEVENTMASK, 0, ENM_CHANGE);
        const auto color = ParseColor(c.text(prop::Color));
        SendMessageA(w, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ScreenColor(color.value_or(PageColor{}), GetSysColor(COLOR_WINDOW))));
    }
    if (c.is(C::UpDown))
        if (Control* buddy = form_.find(c.text(prop::Associate)))
            if (HWND buddyWindow = windowOf(*buddy)) SendMessageA(w, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddyWindow), 0);
}

// --- the model's changes ---

void PageWindow::modelChanged(Control& c, ControlChange change) {
    if (destroying_) return;
    const SyncScope syncing(syncing_);
    if (&c == &form_.self()) {
        const std::string caption = c.text(prop::Caption);
        if (WindowText(window_.get()) != caption) SetWindowTextA(window_.get(), caption.c_str());
        EnableWindow(window_.get(), c.flag(prop::Enabled));
        InvalidateRect(window_.get(), nullptr, TRUE);
        return;
    }
    if (c.is(C::VistaGlass)) {
        applyGlass();
        return;
    }
    HWND w = windowOf(c);
    if (!w) return;
    switch (change) {
    case ControlChange::Property: syncProperties(c, w); break;
    case ControlChange::Items:
        if (c.is(C::HTMLViewer)) showDocument(c);
        else if (&c != fromWindow_) WriteItems(w, c);
        checkReadToEnd(c);
        break;
    case ControlChange::Checks: InvalidateRect(w, nullptr, TRUE); break;
    case ControlChange::Folder:
        if (!fillFolderControl(c)) InvalidateRect(w, nullptr, TRUE);
        break;
    case ControlChange::Selection: WriteSelection(w, c); break;
    case ControlChange::Nodes: WriteTree(w, c); break;
    case ControlChange::Document:
        if (!showSupportDocument(c, w)) InvalidateRect(w, nullptr, TRUE);
        break;
    }
}

void PageWindow::syncProperties(Control& c, HWND w) {
    if (c.is(C::Animate)) playAnimation(c, w);
    // A memo's text is its content, written when its lines change.
    if (&c != fromWindow_ && !c.is(C::Memo)) WriteText(w, c);
    WriteStates(w, c);
    WriteRange(w, c);
    if (IsPushButtonKind(c)) {
        const LONG_PTR type = GetWindowLongPtrA(w, GWL_STYLE) & BS_TYPEMASK;
        const LONG_PTR wanted = c.flag(prop::Default) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        if (type != wanted) SendMessageA(w, BM_SETSTYLE, static_cast<WPARAM>(wanted), TRUE);
    }
    const bool enabled = c.flag(prop::Enabled);
    if ((IsWindowEnabled(w) != FALSE) != enabled) EnableWindow(w, enabled);
    const bool visible = c.flag(prop::Visible);
    const bool shown = (GetWindowLongPtrA(w, GWL_STYLE) & WS_VISIBLE) != 0;
    if (!c.is(C::TabSheet) && shown != visible) ShowWindow(w, visible ? SW_SHOWNA : SW_HIDE);
    const RECT wanted = boundsOf(c);
    RECT current;
    GetWindowRect(w, &current);
    MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&current), 2);
    if (!EqualRect(&current, &wanted))
        SetWindowPos(w, nullptr, wanted.left, wanted.top, wanted.right - wanted.left, wanted.bottom - wanted.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (c.is(C::PageControl)) showActiveSheet(c);
    if (IsPaintedKind(c) || IsContainerKind(c)) InvalidateRect(w, nullptr, TRUE);
    else if (!c.is(C::Memo) && !c.is(C::RichEdit)) InvalidateRect(w, nullptr, FALSE);   // colours
}

// The watched memo counts as read once its end is on screen: after the user scrolls (bar,
// wheel or keys), and also at once when the whole text fits, so that a short text never
// leaves its acceptance choice disabled.
void PageWindow::checkReadToEnd(Control& c) {
    if (!c.is(C::Memo) && !c.is(C::RichEdit)) return;
    if (c.integer(prop::MaxLength) == kReadToEnd) return;
    if (c.name() != form_.readToEndMemo && c.name() != form_.readToEndRichEdit) return;
    HWND w = windowOf(c);
    if (!w) return;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(w, SB_VERT, &info) || ShowsEnd(info.nMax, info.nPos, info.nPage)) pages_.ScrolledToEnd(c);
}

// A folder control lists what its folder holds (its window is written there); the others are
// written by the caller.
bool PageWindow::fillFolderControl(Control& c) { return folders_.Fill(c, &c == fromWindow_); }

} // namespace velmora::dialogs
