// Making a page's child windows: one per control, with the class and styles of its kind, in the
// order that is also the keyboard's, with what some kinds need once (an HTML viewer, a glyph,
// an animation's clip, a tab control's sheets).
#include "dialogs/page_window_win.h"

#include <algorithm>

#include "dialogs/control_windows_win.h"
#include "dialogs/page_layout.h"
#include "dialogs/painted_controls_win.h"
#include "platform/file_utils.h"
#include "platform/library_win.h"

namespace velmora::dialogs {
namespace {

using C = ControlClass;

constexpr int kFirstControlId = 100;

} // namespace

RECT PageWindow::boundsOf(const Control& c) const {
    const auto i = [&](std::string_view name) { return static_cast<LONG>(c.integer(name)); };
    RECT r{i(prop::Left), i(prop::Top), i(prop::Left) + i(prop::Width), i(prop::Top) + i(prop::Height)};
    if (c.is(C::TabSheet) && c.parent() && c.parent()->is(C::PageControl)) {
        if (HWND tab = windowOf(*c.parent())) {
            GetClientRect(tab, &r);
            TabCtrl_AdjustRect(tab, FALSE, &r);
        }
    } else if (KindOf(c.kind()).window == WindowShape::PickList) {
        r.bottom += 8 * 16 + 2;   // with its drop-down list
    } else if (c.is(C::ComboBox) && c.text(prop::Style) != "csSimple") {
        // The window of a drop-down combo box includes its list.
        r.bottom += static_cast<LONG>(std::clamp<std::int64_t>(c.integer(prop::DropDownCount), 1, 50) *
                                      std::max<std::int64_t>(c.integer(prop::ItemHeight), 13)) + 2;
    }
    return r;
}

void PageWindow::createChildren(Control& parent, HWND parentWindow) {
    bool previousRadio = false;
    for (Control* c : CreationOrder(parent)) {
        if (c->is(C::VistaGlass)) continue;   // a setting of the page, not a control
        const bool radio = c->is(C::RzRadioButton);
        // A run of radio buttons is one group for the arrow keys.
        createControl(*c, parentWindow, !(radio && previousRadio));
        previousRadio = radio;
    }
}

void PageWindow::createControl(Control& c, HWND parentWindow, bool groupStart) {
    NativeWindow native = NativeWindowFor(c);
    if (groupStart) native.style |= WS_GROUP;
    const RECT r = boundsOf(c);
    const auto& owned = form_.components();
    const auto at = std::find_if(owned.begin(), owned.end(), [&](const auto& p) { return p.get() == &c; });
    const int id = kFirstControlId + static_cast<int>(at - owned.begin());
    const std::string initial = ShowsText(c) && !c.is(C::Memo) ? ShownText(c) : std::string();
    HWND window = CreateWindowExA(native.exStyle, native.className.c_str(), initial.c_str(), native.style, r.left, r.top,
                                  r.right - r.left, r.bottom - r.top, parentWindow,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance(), this);
    if (!window) return;   // a window class this system lacks: the control is left out
    controls_[window] = &c;
    windows_[&c] = window;
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(resources_.Font(ResolveFont(c))), FALSE);
    if (KindOf(c.kind()).traits.hooked) {
        SetPropA(window, kSelfProperty, this);
        hooks_.emplace(window, platform::win::WindowProcedureHook(window, hookedProcedure));
    }
    switch (KindOf(c.kind()).window) {
    case WindowShape::HtmlViewer: createHtmlViewer(c, window); break;
    case WindowShape::Animation: openAnimation(c, window); break;
    case WindowShape::Tabs: createSheets(c, window); return;
    default: break;
    }
    if (c.is(C::BitBtn) || c.is(C::SpeedButton)) showGlyph(c, window);   // the kinds with a Glyph
    if (IsContainerKind(c)) createChildren(c, window);
}

void PageWindow::createHtmlViewer(Control& c, HWND window) {
    HtmlViewer::Events events;
    // The page's handlers act only where the definition attached them.
    events.hotSpot = [this, &c, window](const std::string& url) {
        if (c.handler(ControlEvent::HotSpotClick) != Handler::HtmlHotSpotClick) return false;
        const auto viewer = viewers_.find(window);
        return RunHotSpot(ClassifyHotSpot(url), viewer == viewers_.end() ? std::string() : viewer->second->Document());
    };
    events.metaRefresh = [this, &c, window](int seconds, const std::string& url) {
        if (c.handler(ControlEvent::MetaRefresh) != Handler::HtmlMetaRefresh) return;
        const std::string target = pages_.SupportFolder() + MetaRefreshFile(url);
        if (!platform::fileExists(target)) return;
        if (const auto viewer = viewers_.find(window); viewer != viewers_.end()) viewer->second->ScheduleRefresh(target, seconds);
    };
    events.refreshed = [this](const std::string& title) { form_.self().setText(prop::Caption, title); };
    viewers_[window] = std::make_unique<HtmlViewer>(window, resources_, ResolveFont(c), std::move(events));
}

// A bitmap button's glyph beside its caption.
void PageWindow::showGlyph(Control& c, HWND window) {
    const forms::FormValue* data = c.design(prop::GlyphData);
    if (!data || data->kind != forms::ValueKind::Binary) return;
    if (HBITMAP glyph = resources_.Glyph(data->text, static_cast<int>(c.integer(prop::NumGlyphs))))
        SendMessageA(window, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(glyph));
}

// An animation: one of the system's common clips (the shell's resources) or a clip file (a
// name without a folder is looked for in the support folder); played while Active is set.
void PageWindow::openAnimation(Control& c, HWND window) {
    static constexpr std::pair<std::string_view, int> kCommonClips[] = {
        {"aviFindFolder", 150}, {"aviFindFile", 151},     {"aviFindComputer", 152}, {"aviCopyFiles", 160},
        {"aviCopyFile", 161},   {"aviRecycleFile", 162}, {"aviEmptyRecycle", 163}, {"aviDeleteFile", 164}};
    const std::string common = c.text(prop::CommonAVI);
    for (const auto& [name, resource] : kCommonClips)
        if (common == name)
            if (HMODULE shell = platform::win::systemLibrary("shell32.dll"))
                SendMessageA(window, ACM_OPENA, reinterpret_cast<WPARAM>(shell), reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(resource)));
    std::string file = c.text(prop::FileName);
    if (common == "aviNone" && !file.empty()) {
        if (platform::fileNamePart(file) == file) file = pages_.SupportFolder() + file;
        SendMessageA(window, ACM_OPENA, 0, reinterpret_cast<LPARAM>(file.c_str()));
    }
    playAnimation(c, window);
}

void PageWindow::createSheets(Control& pageControl, HWND tabWindow) {
    int index = 0;
    for (Control* sheet : pageControl.children()) {
        if (!sheet->is(C::TabSheet)) continue;
        std::string caption = sheet->text(prop::Caption);
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = caption.data();
        SendMessageA(tabWindow, TCM_INSERTITEMA, static_cast<WPARAM>(index++), reinterpret_cast<LPARAM>(&item));
    }
    for (Control* sheet : pageControl.children())
        if (sheet->is(C::TabSheet)) createControl(*sheet, tabWindow, true);
    showActiveSheet(pageControl);
}

} // namespace velmora::dialogs
