#include "dialogs/page_window_win.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>

#include "core/text.h"
#include "dialogs/control_windows_win.h"
#include "dialogs/edit_mask.h"
#include "dialogs/page_layout.h"
#include "dialogs/painted_controls_win.h"
#include "platform/file_system.h"
#include "platform/file_utils.h"
#include "platform/library_win.h"
#include "platform/system_info.h"
#include "platform/win_handles_win.h"
#include "platform/window_messages_win.h"

namespace velmora::dialogs {
namespace {

using C = ControlClass;
using platform::win::PaintScope;

constexpr const char* kSelfProperty = "VelmoraPageWindow";
constexpr int kFirstControlId = 100;
constexpr UINT_PTR kTimerId = 1;
constexpr std::int64_t kReadToEnd = 2147483647;

HINSTANCE instance() { return GetModuleHandleA(nullptr); }

bool isClickAction(Handler handler) {
    switch (handler) {
    case Handler::Label1Click: case Handler::Button1Click: case Handler::BitBtn1Click: case Handler::SpeedButton1Click:
    case Handler::RzBmpButton1Click: case Handler::Image1Click: case Handler::Shape1MouseUp:
        return true;
    default:
        return false;
    }
}

bool isPushButton(const Control& c) {
    return c.is(C::Button) || c.is(C::SpeedButton) || c.is(C::RzBmpButton);
}

bool isCaretKey(WPARAM key) {
    return key == VK_LEFT || key == VK_RIGHT || key == VK_HOME || key == VK_END || key == VK_UP || key == VK_DOWN;
}

// What a masked box shows and where its selection is.
MaskedEdit currentMaskEdit(HWND window) {
    DWORD start = 0, end = 0;
    SendMessageA(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return MaskedEdit{WindowText(window), start, end > start ? end - start : 0};
}

std::string clipboardText(HWND owner) {
    std::string text;
    if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(owner)) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT))
        if (const auto* chars = static_cast<const char*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    CloseClipboard();
    return text;
}

bool isHooked(const Control& c) {
    return c.is(C::Memo) || c.is(C::RichEdit) || c.is(C::MaskEdit) || c.is(C::CheckListBox);
}

bool editable(const Control& c) {
    return c.is(C::Edit) || c.is(C::MaskEdit) || c.is(C::Memo) || c.is(C::RichEdit) || IsListKind(c) ||
           IsComboKind(c) || c.is(C::TreeView) || c.is(C::PTShellTree);
}

struct FrameStyle {
    DWORD style;
    DWORD exStyle;
};

FrameStyle frameStyle(const Control& form) {
    const std::string border = form.text("BorderStyle");
    const std::string icons = form.text("BorderIcons");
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
    try {
        return body();
    } catch (const std::exception& e) {
        MessageBoxA(GetAncestor(window, GA_ROOT), e.what(), nullptr, MB_OK | MB_ICONERROR);
    }
    return 0;
}

// A window and its children painted off screen first and shown at once.
void setDoubleBuffered(HWND window, bool on) {
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_EXSTYLE);
    const LONG_PTR wanted = on ? style | WS_EX_COMPOSITED : style & ~static_cast<LONG_PTR>(WS_EX_COMPOSITED);
    if (wanted != style) SetWindowLongPtrA(window, GWL_EXSTYLE, wanted);
}

// While a change read from a control's window is written into the model, the model's echo
// back to that window is skipped (fromWindow_ names the control).
struct Input {
    const Control*& slot;
    ~Input() { slot = nullptr; }
};

} // namespace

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

PageWindow::PageWindow(Form& form, DialogPages& pages, PageEvents& events)
    : form_(form), pages_(pages), events_(events) {
    registerClasses();
    PrepareControlLibraries();
    ++syncing_;
    const Control& self = form_.self();
    const FrameStyle frame = frameStyle(self);
    RECT bounds{0, 0, static_cast<LONG>(self.integer("ClientWidth")), static_cast<LONG>(self.integer("ClientHeight"))};
    if (bounds.right > 0 && bounds.bottom > 0) {
        AdjustWindowRectEx(&bounds, frame.style, FALSE, frame.exStyle);
    } else {
        bounds = {0, 0, static_cast<LONG>(self.integer("Width")), static_cast<LONG>(self.integer("Height"))};
    }
    const std::string caption = self.text("Caption");
    window_.reset(CreateWindowExA(frame.exStyle, kPageClass, caption.c_str(), frame.style, 0, 0,
                                  bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr, nullptr, instance(),
                                  this));
    if (!window_) throw std::runtime_error("Cannot create the window of page " + form_.fileName());
    platform::win::enableDialogKeys(window_.get());
    SetTimer(window_.get(), kTimerId, 1000, nullptr);
    SendMessageA(window_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(resources_.Font(ResolveFont(self))), FALSE);
    createChildren(form_.self(), window_.get());
    for (const auto& control : form_.components()) refreshAll(*control);
    applyGlass();
    --syncing_;
    form_.onChange = [this](Control& control, ControlChange change) { modelChanged(control, change); };
    form_.onAdvanceFocus = [this](Control& edit) { advanceFocus(edit); };
    for (const auto& control : form_.components()) checkReadToEnd(*control);
}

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

RECT PageWindow::boundsOf(const Control& c) const {
    const auto i = [&](const char* name) { return static_cast<LONG>(c.integer(name)); };
    RECT r{i("Left"), i("Top"), i("Left") + i("Width"), i("Top") + i("Height")};
    if (c.is(C::TabSheet) && c.parent() && c.parent()->is(C::PageControl)) {
        if (HWND tab = windowOf(*c.parent())) {
            GetClientRect(tab, &r);
            TabCtrl_AdjustRect(tab, FALSE, &r);
        }
    } else if (c.is(C::DriveComboBox) || c.is(C::FilterComboBox) || c.is(C::PTShellCombo)) {
        r.bottom += 8 * 16 + 2;   // with its drop-down list
    } else if (c.is(C::ComboBox) && c.text("Style") != "csSimple") {
        // The window of a drop-down combo box includes its list.
        r.bottom += static_cast<LONG>(std::clamp<std::int64_t>(c.integer("DropDownCount"), 1, 50) *
                                      std::max<std::int64_t>(c.integer("ItemHeight"), 13)) + 2;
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
    if (isHooked(c)) {
        SetPropA(window, kSelfProperty, this);
        hooks_.emplace(window, platform::win::WindowProcedureHook(window, hookedProcedure));
    }
    if (c.is(C::HTMLViewer)) createHtmlViewer(c, window);
    if (c.is(C::BitBtn) || c.is(C::SpeedButton)) showGlyph(c, window);
    if (c.is(C::Animate)) openAnimation(c, window);
    if (c.is(C::PageControl)) createSheets(c, window);
    else if (IsContainerKind(c)) createChildren(c, window);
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
    events.refreshed = [this](const std::string& title) { form_.self().setText("Caption", title); };
    viewers_[window] = std::make_unique<HtmlViewer>(window, resources_, ResolveFont(c), std::move(events));
}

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

// A bitmap button's glyph beside its caption.
void PageWindow::showGlyph(Control& c, HWND window) {
    const forms::FormValue* data = c.design("Glyph.Data");
    if (!data || data->kind != forms::ValueKind::Binary) return;
    if (HBITMAP glyph = resources_.Glyph(data->text, static_cast<int>(c.integer("NumGlyphs"))))
        SendMessageA(window, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(glyph));
}

// An animation: one of the system's common clips (the shell's resources) or a clip file (a
// name without a folder is looked for in the support folder); played while Active is set.
void PageWindow::openAnimation(Control& c, HWND window) {
    static constexpr std::pair<std::string_view, int> kCommonClips[] = {
        {"aviFindFolder", 150}, {"aviFindFile", 151},     {"aviFindComputer", 152}, {"aviCopyFiles", 160},
        {"aviCopyFile", 161},   {"aviRecycleFile", 162}, {"aviEmptyRecycle", 163}, {"aviDeleteFile", 164}};
    const std::string common = c.text("CommonAVI");
    for (const auto& [name, resource] : kCommonClips)
        if (common == name)
            if (HMODULE shell = platform::win::systemLibrary("shell32.dll"))
                SendMessageA(window, ACM_OPENA, reinterpret_cast<WPARAM>(shell), reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(resource)));
    std::string file = c.text("FileName");
    if (common == "aviNone" && !file.empty()) {
        if (platform::fileNamePart(file) == file) file = pages_.SupportFolder() + file;
        SendMessageA(window, ACM_OPENA, 0, reinterpret_cast<LPARAM>(file.c_str()));
    }
    playAnimation(c, window);
}

void PageWindow::playAnimation(Control& c, HWND window) {
    const bool active = c.flag("Active");
    const auto known = animating_.try_emplace(window, !active).first;
    if (known->second == active) return;   // other properties changed: the clip goes on
    known->second = active;
    if (!active) {
        SendMessageA(window, ACM_STOP, 0, 0);
        return;
    }
    // Frames count from 1 in the definition; a stop frame of 0 is the last one.
    const std::int64_t repetitions = c.integer("Repetitions");
    const auto from = static_cast<WORD>(std::max<std::int64_t>(c.integer("StartFrame") - 1, 0));
    const std::int64_t stop = c.integer("StopFrame");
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
    const FlashFrameSettings settings{pages_.FlashControlPath(), c.flag("AutoSize"), c.flag("AutoRegisterFlash"),
                                      c.flag("AutoScale")};
    const FlashLoadResult loaded = LoadFlashMovie(*player, settings, c.document(), header, c.flag("Loop"));
    if (!loaded.playing) {
        player.reset();
        c.setText("Caption", MessageText(Message::FlashMovieFailed));
        InvalidateRect(frame, nullptr, TRUE);
        return;
    }
    if (loaded.frameSize) {
        c.setInteger("Width", loaded.frameSize->width);
        c.setInteger("Height", loaded.frameSize->height);
        // Also while the page is being created, before model changes reach the windows.
        const RECT r = boundsOf(c);
        SetWindowPos(frame, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    player->Place(loaded.playerSize);
    player->Click();
    player->Play();
}

void PageWindow::createSheets(Control& pageControl, HWND tabWindow) {
    int index = 0;
    for (Control* sheet : pageControl.children()) {
        if (!sheet->is(C::TabSheet)) continue;
        std::string caption = sheet->text("Caption");
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = caption.data();
        SendMessageA(tabWindow, TCM_INSERTITEMA, static_cast<WPARAM>(index++), reinterpret_cast<LPARAM>(&item));
    }
    for (Control* sheet : pageControl.children())
        if (sheet->is(C::TabSheet)) createControl(*sheet, tabWindow, true);
    showActiveSheet(pageControl);
}

void PageWindow::showActiveSheet(Control& pageControl) {
    HWND tab = windowOf(pageControl);
    if (!tab) return;
    std::vector<Control*> sheets;
    for (Control* sheet : pageControl.children())
        if (sheet->is(C::TabSheet)) sheets.push_back(sheet);
    if (sheets.empty()) return;
    const std::string active = pageControl.text("ActivePage");
    std::size_t shown = 0;
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (text::equalsIgnoreCase(sheets[i]->name(), active)) shown = i;
    if (SendMessageA(tab, TCM_GETCURSEL, 0, 0) != static_cast<LRESULT>(shown))
        SendMessageA(tab, TCM_SETCURSEL, shown, 0);
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (HWND w = windowOf(*sheets[i])) ShowWindow(w, i == shown && sheets[i]->flag("Visible") ? SW_SHOWNA : SW_HIDE);
}

void PageWindow::refreshAll(Control& c) {
    HWND w = windowOf(c);
    if (!w) return;
    if (c.is(C::TreeView) && c.tag() == 1)
        if (HIMAGELIST images = resources_.ComponentImages()) TreeView_SetImageList(w, images, TVSIL_NORMAL);
    if (c.is(C::TreeView)) WriteTree(w, c);
    else if (c.is(C::RichEdit)) WriteRichText(w, c);
    else if (c.is(C::HTMLViewer)) showDocument(c);
    else if (c.is(C::FlashFrame)) showMovie(c);
    else if (!fillFolderControl(c)) WriteItems(w, c);
    WriteText(w, c);
    WriteStates(w, c);
    WriteRange(w, c);
    if (c.is(C::RichEdit)) {
        SendMessageA(w, EM_SETEVENTMASK, 0, ENM_CHANGE);
        const auto color = ParseColor(c.text("Color"));
        SendMessageA(w, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ScreenColor(color.value_or(PageColor{}), GetSysColor(COLOR_WINDOW))));
    }
    if (c.is(C::UpDown))
        if (Control* buddy = form_.find(c.text("Associate")))
            if (HWND buddyWindow = windowOf(*buddy)) SendMessageA(w, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddyWindow), 0);
}

// --- the model's changes ---

void PageWindow::modelChanged(Control& c, ControlChange change) {
    if (destroying_) return;
    ++syncing_;
    struct Done {
        int& n;
        ~Done() { --n; }
    } done{syncing_};
    if (&c == &form_.self()) {
        const std::string caption = c.text("Caption");
        if (WindowText(window_.get()) != caption) SetWindowTextA(window_.get(), caption.c_str());
        EnableWindow(window_.get(), c.flag("Enabled"));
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
        if (c.is(C::RichEdit)) WriteRichText(w, c);
        else if (c.is(C::HTMLViewer)) showDocument(c);
        else if (c.is(C::FlashFrame)) showMovie(c);
        else InvalidateRect(w, nullptr, TRUE);
        break;
    }
}

void PageWindow::syncProperties(Control& c, HWND w) {
    if (c.is(C::Animate)) playAnimation(c, w);
    // A memo's text is its content, written when its lines change.
    if (&c != fromWindow_ && !c.is(C::Memo)) WriteText(w, c);
    WriteStates(w, c);
    WriteRange(w, c);
    if (isPushButton(c)) {
        const LONG_PTR type = GetWindowLongPtrA(w, GWL_STYLE) & BS_TYPEMASK;
        const LONG_PTR wanted = c.flag("Default") ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        if (type != wanted) SendMessageA(w, BM_SETSTYLE, static_cast<WPARAM>(wanted), TRUE);
    }
    const bool enabled = c.flag("Enabled");
    if ((IsWindowEnabled(w) != FALSE) != enabled) EnableWindow(w, enabled);
    const bool visible = c.flag("Visible");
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

// --- the user's input ---

void PageWindow::userInput(Control& c, ControlEvent event) { pages_.RaiseEvent(c, event); }

void PageWindow::click(Control& c) {
    const Handler handler = c.handler(c.is(C::Shape) ? ControlEvent::MouseUp : ControlEvent::Click);
    if (isClickAction(handler)) events_.ClickAction(c);
}

void PageWindow::command(HWND from, WORD code) {
    Control* found = controlOf(from);
    if (!found || syncing_) return;
    Control& c = *found;
    switch (c.kind()) {
    case C::Button: case C::BitBtn: case C::SpeedButton: case C::RzBmpButton:
        if (code == BN_CLICKED) click(c);
        break;
    case C::Label: case C::StaticText:
        if (code == STN_CLICKED) click(c);
        break;
    case C::RzCheckBox:
        if (code != BN_CLICKED) break;
        if (c.flag("AllowGrayed")) {
            // unchecked, checked, grayed, and round again
            const bool grayed = c.text("State") == "cbGrayed";
            const bool checked = !grayed && c.flag("Checked");
            c.setText("State", grayed ? "cbUnchecked" : checked ? "cbGrayed" : "cbChecked");
            c.setFlag("Checked", !grayed && !checked);
        } else {
            c.setFlag("Checked", !c.flag("Checked"));
            c.setText("State", c.flag("Checked") ? "cbChecked" : "cbUnchecked");
        }
        userInput(c, ControlEvent::Click);
        break;
    case C::RzRadioButton:
        if (code != BN_CLICKED || c.flag("Checked")) break;
        c.setFlag("Checked", true);
        userInput(c, ControlEvent::Click);
        break;
    case C::Edit: case C::MaskEdit:
        if (code != EN_CHANGE) break;
        {
            fromWindow_ = &c;
            Input input{fromWindow_};
            const EditMask mask = ParseEditMask(c.is(C::MaskEdit) ? c.text("EditMask") : std::string());
            c.setText("Text", mask.empty() ? WindowText(from) : MaskedValue(mask, WindowText(from)));
        }
        userInput(c, ControlEvent::Change);
        break;
    case C::Memo: case C::RichEdit:
        if (code != EN_CHANGE) break;
        {
            fromWindow_ = &c;
            Input input{fromWindow_};
            c.setJoinedLines(WindowText(from));
        }
        userInput(c, ControlEvent::Change);
        break;
    case C::ListBox: case C::CheckListBox:
        if (code != LBN_SELCHANGE) break;
        c.setItemIndex(SendMessageA(from, LB_GETCURSEL, 0, 0));
        userInput(c, ControlEvent::Click);
        break;
    case C::DirectoryListBox:
        // A double click opens the folder of the row.
        if (code == LBN_DBLCLK) {
            const LRESULT row = SendMessageA(from, LB_GETCURSEL, 0, 0);
            const auto rows = folderRows_.find(&c);
            if (row >= 0 && rows != folderRows_.end() && static_cast<std::size_t>(row) < rows->second.size())
                openFolder(c, rows->second[static_cast<std::size_t>(row)].path);
        }
        break;
    case C::FileListBox:
        if (code != LBN_SELCHANGE) break;
        {
            fromWindow_ = &c;
            Input input{fromWindow_};
            c.setItemIndex(SendMessageA(from, LB_GETCURSEL, 0, 0));
        }
        userInput(c, ControlEvent::Change);
        break;
    case C::FilterComboBox:
        if (code == CBN_SELCHANGE) {
            {
                fromWindow_ = &c;
                Input input{fromWindow_};
                c.setItemIndex(SendMessageA(from, CB_GETCURSEL, 0, 0));
            }
            applyFileFilter(c);
        }
        break;
    case C::PTShellCombo:
        if (code == CBN_SELCHANGE) {
            const LRESULT row = SendMessageA(from, CB_GETCURSEL, 0, 0);
            const auto rows = folderRows_.find(&c);
            if (row >= 0 && rows != folderRows_.end() && static_cast<std::size_t>(row) < rows->second.size())
                openFolder(c, rows->second[static_cast<std::size_t>(row)].path);
        }
        break;
    case C::DriveComboBox:
        if (code == CBN_SELCHANGE) {
            const LRESULT index = SendMessageA(from, CB_GETCURSEL, 0, 0);
            if (index >= 0 && static_cast<std::size_t>(index) < c.lines().size())
                openFolder(c, text::upper(c.lines()[static_cast<std::size_t>(index)].substr(0, 1)) + ":\\");
        }
        break;
    case C::ComboBox:
        if (code == CBN_SELCHANGE) {
            const LRESULT index = SendMessageA(from, CB_GETCURSEL, 0, 0);
            {
                fromWindow_ = &c;
                Input input{fromWindow_};
                c.setItemIndex(index);
                c.setText("Text", index >= 0 && static_cast<std::size_t>(index) < c.lines().size()
                                      ? c.lines()[static_cast<std::size_t>(index)] : std::string());
            }
            userInput(c, ControlEvent::Click);
            userInput(c, ControlEvent::Change);
        } else if (code == CBN_EDITCHANGE) {
            {
                fromWindow_ = &c;
                Input input{fromWindow_};
                c.setText("Text", WindowText(from));
            }
            userInput(c, ControlEvent::Change);
        }
        break;
    default:
        break;
    }
}

void PageWindow::notified(const NMHDR& header) {
    Control* found = controlOf(header.hwndFrom);
    if (!found || syncing_) return;
    Control& c = *found;
    if (c.is(C::TreeView)) {
        if (header.code == TVN_SELCHANGEDA || header.code == TVN_SELCHANGEDW) {
            const auto& change = reinterpret_cast<const NMTREEVIEWA&>(header);
            c.setSelectedNode(TreeItemNode(header.hwndFrom, change.itemNew.hItem));
            userInput(c, ControlEvent::Change);
        } else if (header.code == NM_CLICK) {
            // A click on a node's icon opens the selection menu at the cursor.
            const DWORD at = GetMessagePos();
            TVHITTESTINFO hit{};
            hit.pt = {static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
            const POINT screen = hit.pt;
            ScreenToClient(header.hwndFrom, &hit.pt);
            TreeView_HitTest(header.hwndFrom, &hit);
            const std::ptrdiff_t node = (hit.flags & TVHT_ONITEMICON) ? TreeItemNode(header.hwndFrom, hit.hItem) : -1;
            if (node >= 0 && pages_.ComponentMenuOpens(c, node)) {
                c.setSelectedNode(node);
                showComponentMenu(c, static_cast<std::size_t>(node), screen);
            } else {
                userInput(c, ControlEvent::MouseUp);
            }
        } else if (header.code == TVN_KEYDOWN) {
            // The context-menu key opens it below the selected node's text.
            const auto& key = reinterpret_cast<const NMTVKEYDOWN&>(header);
            const std::ptrdiff_t node = c.selectedNode();
            RECT text{};
            HTREEITEM item = TreeView_GetSelection(header.hwndFrom);
            if (key.wVKey == VK_APPS && node >= 0 && pages_.ComponentMenuOpens(c, node) &&
                TreeView_GetItemRect(header.hwndFrom, item, &text, TRUE)) {
                POINT corner{text.right, text.bottom};
                ClientToScreen(header.hwndFrom, &corner);
                showComponentMenu(c, static_cast<std::size_t>(node), corner);
            } else {
                userInput(c, ControlEvent::KeyUp);
            }
        }
    } else if (c.is(C::PTShellTree)) {
        const auto& change = reinterpret_cast<const NMTREEVIEWA&>(header);
        const auto& paths = shellPaths_[&c];
        const std::ptrdiff_t index = TreeItemNode(header.hwndFrom, change.itemNew.hItem);
        if (index < 0 || static_cast<std::size_t>(index) >= paths.size()) return;
        const std::string path = paths[static_cast<std::size_t>(index)];
        if (header.code == TVN_ITEMEXPANDINGA || header.code == TVN_ITEMEXPANDINGW) {
            if (change.action == TVE_EXPAND) listShellChildren(c, header.hwndFrom, change.itemNew.hItem, path);
        } else if ((header.code == TVN_SELCHANGEDA || header.code == TVN_SELCHANGEDW) && change.action != TVC_UNKNOWN) {
            {
                fromWindow_ = &c;
                Input input{fromWindow_};
                c.setFolder(path);
            }
            userInput(c, ControlEvent::Change);
        }
    } else if (c.is(C::PTShellList)) {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        if (header.code == LVN_ITEMCHANGED) {
            if (!(change.uChanged & LVIF_STATE) || !((change.uNewState ^ change.uOldState) & LVIS_SELECTED)) return;
            // A move from one item to another deselects first: only the final state counts.
            const std::ptrdiff_t selected = (change.uNewState & LVIS_SELECTED)
                                                ? change.iItem
                                                : ListView_GetNextItem(header.hwndFrom, -1, LVNI_SELECTED);
            if ((change.uNewState & LVIS_SELECTED) == 0 && selected >= 0) return;
            if (selected == c.itemIndex()) return;
            {
                fromWindow_ = &c;
                Input input{fromWindow_};
                c.setItemIndex(selected);
            }
            userInput(c, ControlEvent::Change);
        } else if (header.code == LVN_ITEMACTIVATE) {
            // Enter or a double click on a folder opens it, as in the shell.
            const auto& paths = shellPaths_[&c];
            const int row = reinterpret_cast<const NMITEMACTIVATE&>(header).iItem;
            if (row >= 0 && static_cast<std::size_t>(row) < paths.size() && paths[static_cast<std::size_t>(row)].back() == '\\')
                openFolder(c, paths[static_cast<std::size_t>(row)]);
        }
    } else if (c.is(C::PageControl) && header.code == static_cast<UINT>(TCN_SELCHANGE)) {
        const LRESULT index = SendMessageA(header.hwndFrom, TCM_GETCURSEL, 0, 0);
        LRESULT i = 0;
        for (Control* sheet : c.children()) {
            if (!sheet->is(C::TabSheet)) continue;
            if (i++ == index) c.setText("ActivePage", sheet->name());
        }
        showActiveSheet(c);
    }
}

namespace {

// The subfolders of a folder, sorted ignoring case.
std::vector<std::string> subfoldersOf(const std::string& folder) {
    std::vector<std::string> names;
    platform::win::FileSearch search(platform::addTrailingBackslash(folder) + "*");
    for (bool more = search.found(); more; more = search.next()) {
        const WIN32_FIND_DATAA& entry = search.entry();
        const std::string name = entry.cFileName;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..") names.push_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return text::compareIgnoreCase(a, b) < 0; });
    return names;
}

} // namespace

// The folder controls list what the system has: the model's lines are written from the
// folder (the rows of a directory list, the matching files, the drives), so the change handlers
// read the same items the user sees.
bool PageWindow::fillFolderControl(Control& c) {
    if (c.is(C::FilterComboBox)) {
        std::vector<std::string> descriptions;
        for (const FileFilter& filter : ParseFileFilter(c.text("Filter"))) descriptions.push_back(filter.description);
        const bool any = !descriptions.empty();
        c.setLines(std::move(descriptions));
        if (c.itemIndex() < 0 && any) c.setItemIndex(0);
        if (HWND w = windowOf(c)) WriteItems(w, c);
        applyFileFilter(c);
        return true;
    }
    // A control no folder was given to shows the working folder, and a drive box the drive of
    // the directory list it moves.
    std::string folder = c.folder();
    if (folder.empty() && c.is(C::DriveComboBox))
        if (const Control* list = form_.find(c.text("DirList")); list && list != &c) folder = list->folder();
    if (folder.empty()) {
        char current[MAX_PATH] = {};
        const DWORD n = GetCurrentDirectoryA(MAX_PATH, current);
        if (n > 0 && n < MAX_PATH) folder = platform::addTrailingBackslash(std::string(current, n));
    }
    if (c.is(C::DirectoryListBox)) {
        std::vector<FolderRow> rows = DirectoryRows(folder, folder.empty() ? std::vector<std::string>{} : subfoldersOf(folder));
        std::vector<std::string> texts;
        for (const FolderRow& row : rows) texts.push_back(row.text);
        folderRows_[&c] = std::move(rows);
        c.setLines(std::move(texts));
        c.setItemIndex(folder.empty() ? -1 : static_cast<std::ptrdiff_t>(CurrentRow(folder)));
        // Its file list shows the same folder.
        if (Control* files = form_.find(c.text("FileList")); files && files != &c && !c.folder().empty() &&
                                                              files->folder() != c.folder())
            files->setFolder(c.folder());
    } else if (c.is(C::FileListBox)) {
        c.setLines(folder.empty() ? std::vector<std::string>{}
                                  : FileListNames(localFileSystem().FileNames(folder), c.text("Mask")));
        c.setItemIndex(-1);
    } else if (c.is(C::PTShellTree)) {
        if (&c != fromWindow_) fillShellTree(c, folder);
        return true;
    } else if (c.is(C::PTShellList)) {
        // The location's folders, then its files, as the shell lists them; the paths say which
        // rows open a folder (those end with a backslash).
        std::vector<std::string> names = folder.empty() ? std::vector<std::string>{} : subfoldersOf(folder);
        std::vector<std::string>& paths = shellPaths_[&c];
        paths.clear();
        const std::string location = platform::addTrailingBackslash(folder);
        for (const std::string& name : names) paths.push_back(location + name + "\\");
        if (!folder.empty())
            for (std::string& file : FileListNames(localFileSystem().FileNames(folder), "*")) {
                paths.push_back(location + file);
                names.push_back(std::move(file));
            }
        if (c.folder().empty() && !folder.empty()) c.setFolder(location);
        c.setLines(std::move(names));
        c.setItemIndex(-1);
    } else if (c.is(C::PTShellCombo)) {
        // The drives, the location's drive opened down to the location's own level.
        std::vector<FolderRow> rows;
        std::ptrdiff_t current = -1;
        char names[512] = {};
        const DWORD length = GetLogicalDriveStringsA(sizeof names - 1, names);
        for (const char* drive = names; length > 0 && length < sizeof names && *drive; drive += std::strlen(drive) + 1) {
            const std::string root = text::upper(std::string(1, drive[0])) + ":\\";
            if (folder.empty() || text::toUpper(folder[0]) != root[0]) {
                rows.push_back({root, root});
                continue;
            }
            std::vector<FolderRow> levels = DirectoryRows(folder, {});
            current = static_cast<std::ptrdiff_t>(rows.size() + CurrentRow(folder));
            rows.insert(rows.end(), levels.begin(), levels.end());
        }
        std::vector<std::string> texts;
        for (const FolderRow& row : rows) texts.push_back(row.text);
        folderRows_[&c] = std::move(rows);
        c.setLines(std::move(texts));
        c.setItemIndex(current);
    } else if (c.is(C::DriveComboBox)) {
        std::vector<std::string> drives;
        char names[512] = {};
        const DWORD length = GetLogicalDriveStringsA(sizeof names - 1, names);
        std::ptrdiff_t current = -1;
        for (const char* drive = names; length > 0 && length < sizeof names && *drive; drive += std::strlen(drive) + 1) {
            std::string shown = std::string(1, drive[0]) + ":";
            shown = c.text("TextCase") == "tcUpperCase" ? text::upper(shown) : text::lower(shown);
            if (!folder.empty() && text::toUpper(folder[0]) == text::toUpper(drive[0]))
                current = static_cast<std::ptrdiff_t>(drives.size());
            drives.push_back(std::move(shown));
        }
        c.setLines(std::move(drives));
        c.setItemIndex(current);
    } else {
        return false;
    }
    if (HWND w = windowOf(c)) WriteItems(w, c);
    return true;
}

// A shell tree: the drives at the top, opened down to the folder, each level's subfolders
// listed; a folder further down is listed when the user opens it.
void PageWindow::fillShellTree(Control& c, const std::string& folder) {
    HWND tree = windowOf(c);
    if (!tree) return;
    shellPaths_[&c].clear();
    SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
    TreeView_DeleteAllItems(tree);
    char names[512] = {};
    const DWORD length = GetLogicalDriveStringsA(sizeof names - 1, names);
    HTREEITEM selected = nullptr;
    for (const char* drive = names; length > 0 && length < sizeof names && *drive; drive += std::strlen(drive) + 1) {
        const std::string root = text::upper(std::string(1, drive[0])) + ":\\";
        HTREEITEM item = addShellItem(c, tree, TVI_ROOT, root, root);
        if (folder.empty() || text::toUpper(folder[0]) != root[0]) continue;
        // Down the levels of the folder, each one opened.
        selected = item;
        std::string path = root;
        for (std::size_t start = 3;;) {
            listShellChildren(c, tree, selected, path);
            TreeView_Expand(tree, selected, TVE_EXPAND);
            if (start >= folder.size()) break;
            std::size_t end = folder.find('\\', start);
            if (end == std::string::npos) end = folder.size();
            const std::string level = path + folder.substr(start, end - start) + "\\";
            start = end + 1;
            HTREEITEM child = TreeView_GetChild(tree, selected);
            const auto& paths = shellPaths_[&c];
            while (child && !text::equalsIgnoreCase(paths[static_cast<std::size_t>(TreeItemNode(tree, child))], level))
                child = TreeView_GetNextSibling(tree, child);
            if (!child) break;
            selected = child;
            path = level;
        }
    }
    if (selected) TreeView_SelectItem(tree, selected);
    SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(tree, nullptr, TRUE);
}

HTREEITEM PageWindow::addShellItem(Control& c, HWND tree, HTREEITEM parent, const std::string& text,
                                   const std::string& path) {
    std::vector<std::string>& paths = shellPaths_[&c];
    paths.push_back(path);
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    insert.item.pszText = const_cast<char*>(text.c_str());
    insert.item.lParam = static_cast<LPARAM>(paths.size() - 1);
    insert.item.cChildren = 1;   // known once opened
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

void PageWindow::listShellChildren(Control& c, HWND tree, HTREEITEM item, const std::string& path) {
    if (TreeView_GetChild(tree, item)) return;   // listed before
    const std::vector<std::string> names = subfoldersOf(path);
    for (const std::string& name : names) addShellItem(c, tree, item, name, path + name + "\\");
    if (names.empty()) {
        TVITEMA none{};
        none.mask = TVIF_CHILDREN;
        none.hItem = item;
        none.cChildren = 0;
        SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&none));
    }
}

// A filter box's choice becomes the mask of its file list, which lists its folder again.
void PageWindow::applyFileFilter(Control& c) {
    const auto filters = ParseFileFilter(c.text("Filter"));
    const std::ptrdiff_t index = c.itemIndex();
    Control* files = form_.find(c.text("FileList"));
    if (index < 0 || static_cast<std::size_t>(index) >= filters.size() || !files || !files->is(C::FileListBox)) return;
    const std::string& mask = filters[static_cast<std::size_t>(index)].mask;
    if (files->text("Mask") == mask) return;
    files->setText("Mask", mask);
    if (windowOf(*files)) fillFolderControl(*files);
}

// The user opened a folder in a folder control: the control and the controls it is linked to
// (a drive box's directory list, a directory list's file list) move there, and each reports
// its change. The folder is a copy: the rows it may come from are rebuilt on the way.
void PageWindow::openFolder(Control& c, std::string folder) {
    c.setFolder(folder);
    userInput(c, ControlEvent::Change);
    Control* linked = form_.find(c.text(c.is(C::DriveComboBox) ? "DirList" : "FileList"));
    if (!linked || linked == &c) return;
    linked->setFolder(folder);
    if (linked->is(C::DirectoryListBox)) {
        userInput(*linked, ControlEvent::Change);
        if (Control* files = form_.find(linked->text("FileList")); files && files != linked) files->setFolder(folder);
    }
}

void PageWindow::showComponentMenu(Control& tree, std::size_t node, POINT at) {
    const platform::win::UniqueMenu menu(CreatePopupMenu());
    if (!menu) return;
    const auto entries = ComponentMenuEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].separatorBefore) AppendMenuA(menu.get(), MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu.get(), MF_STRING, i + 1, MessageText(entries[i].caption).c_str());
    }
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN,
                                                         at.x, at.y, 0, window_.get(), nullptr));
    if (chosen >= 1 && chosen <= entries.size()) pages_.ComponentMenuChosen(tree, node, entries[chosen - 1].item);
}

void PageWindow::scrolled(HWND from) {
    Control* found = controlOf(from);
    if (!found || syncing_) return;
    Control& c = *found;
    if (c.is(C::TrackBar)) {
        const LRESULT position = SendMessageA(from, TBM_GETPOS, 0, 0);
        if (position == c.integer("Position")) return;
        c.setInteger("Position", position);
        userInput(c, ControlEvent::Change);
    } else if (c.is(C::UpDown)) {
        c.setInteger("Position", SendMessageA(from, UDM_GETPOS32, 0, 0));
    }
}

void PageWindow::toggleCheck(Control& list, std::ptrdiff_t item) {
    if (item < 0 || static_cast<std::size_t>(item) >= list.checks().size() || !list.flag("Enabled")) return;
    list.setChecked(static_cast<std::size_t>(item), !list.checks()[static_cast<std::size_t>(item)]);
    userInput(list, ControlEvent::ClickCheck);
}

// The watched memo counts as read once its end is on screen: after the user scrolls (bar,
// wheel or keys), and also at once when the whole text fits, so that a short text never
// leaves its acceptance choice disabled.
void PageWindow::checkReadToEnd(Control& c) {
    if (!c.is(C::Memo) && !c.is(C::RichEdit)) return;
    if (c.integer("MaxLength") == kReadToEnd) return;
    if (c.name() != form_.readToEndMemo && c.name() != form_.readToEndRichEdit) return;
    HWND w = windowOf(c);
    if (!w) return;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(w, SB_VERT, &info) || ShowsEnd(info.nMax, info.nPos, info.nPage)) pages_.ScrolledToEnd(c);
}

void PageWindow::advanceFocus(Control& edit) {
    for (Control* target : FocusAdvanceTargets(edit)) {
        HWND w = windowOf(*target);
        if (w && IsWindowVisible(w) && IsWindowEnabled(w)) SetFocus(w);
    }
}

// --- painting and colours ---

// Read-only edits ask with WM_CTLCOLORSTATIC too, so the colours follow the control's kind,
// not the message.
LRESULT PageWindow::colors(HWND controlWindow, HDC dc) {
    Control* c = controlOf(controlWindow);
    if (!c) return 0;
    const PageFont font = ResolveFont(*c);
    SetTextColor(dc, ScreenColor(font.color, GetSysColor(COLOR_WINDOWTEXT)));
    COLORREF back;
    if (editable(*c)) back = ScreenColor(ParseColor(c->text("Color")).value_or(PageColor{PageColor::Kind::System, COLOR_WINDOW}),
                                         GetSysColor(COLOR_WINDOW));
    else back = ScreenColor(BackgroundColor(*c), GetSysColor(COLOR_BTNFACE));
    SetBkColor(dc, back);
    return reinterpret_cast<LRESULT>(resources_.Brush(back));
}

void PageWindow::drawCheckItem(const DRAWITEMSTRUCT& item) {
    Control* c = controlOf(item.hwndItem);
    if (!c) return;
    RECT r = item.rcItem;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const COLORREF back = selected ? GetSysColor(COLOR_HIGHLIGHT)
                                   : ScreenColor(ParseColor(c->text("Color")).value_or(PageColor{}), GetSysColor(COLOR_WINDOW));
    SetBkColor(item.hDC, back);
    ExtTextOutA(item.hDC, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    if (item.itemID != static_cast<UINT>(-1) && item.itemID < c->lines().size()) {
        const int side = std::min<int>(r.bottom - r.top - 2, 13);
        RECT box{r.left + 2, r.top + (r.bottom - r.top - side) / 2, 0, 0};
        box.right = box.left + side;
        box.bottom = box.top + side;
        UINT state = DFCS_BUTTONCHECK | DFCS_FLAT;
        if (c->checks()[item.itemID]) state |= DFCS_CHECKED;
        if (!c->flag("Enabled")) state |= DFCS_INACTIVE;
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
    for (const auto& control : form_.components()) {
        const Control& c = *control;
        if (!isPushButton(c) || !c.flag(cancel ? "Cancel" : "Default")) continue;
        HWND w = windowOf(c);
        if (w && IsWindowVisible(w) && IsWindowEnabled(w)) return w;
    }
    return nullptr;
}

void PageWindow::focusFirst() {
    // The control the page names as its active one (a page without input gives the focus to
    // its Next or Install button, so Enter goes on instead of back); else the first tab stop.
    const std::string active = form_.self().text("ActiveControl");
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
    RECT r;
    GetWindowRect(window_.get(), &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void PageWindow::MoveTo(int left, int top) {
    SetWindowPos(window_.get(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool PageWindow::Visible() const { return IsWindowVisible(window_.get()) != FALSE; }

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
    const auto found = controls_.find(window);
    return found == controls_.end() ? nullptr : found->second;
}

HWND PageWindow::windowOf(const Control& control) const {
    const auto found = windows_.find(&control);
    return found == windows_.end() ? nullptr : found->second;
}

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
        if (!lParam) return false;
        scrolled(reinterpret_cast<HWND>(lParam));
        return true;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        result = colors(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam));
        return result != 0;
    case WM_MEASUREITEM: {
        // Check-list items (the only owner-drawn lists) are as tall as their check boxes need.
        auto& measure = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (measure.CtlType != ODT_LISTBOX) return false;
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
    case DM_GETDEFID: {
        // Enter clicks the focused push button, else the page's default button.
        HWND focus = GetFocus();
        const Control* focused = controlOf(focus);
        HWND button = focused && isPushButton(*focused) ? focus : defaultButton(false);
        result = button ? MAKELRESULT(GetDlgCtrlID(button), DC_HASDEFID) : 0;
        return true;
    }
    case WM_ACTIVATE:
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
        return true;
    default:
        return false;
    }
}

// The page a window of it belongs to (handed in at creation and kept in the window's user
// data); none while the window is being made or the page is going away.
PageWindow* PageWindow::owningPage(HWND window, UINT message, LPARAM lParam) {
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
        if (viewer != self->viewers_.end() && viewer->second->Message(message, wParam, lParam, result)) return result;
        return DefWindowProcA(window, message, wParam, lParam);
    });
}

LRESULT CALLBACK PageWindow::hookedProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<PageWindow*>(GetPropA(window, kSelfProperty));
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    return guarded(window, [&] { return self->hookedMessage(window, message, wParam, lParam); });
}

LRESULT PageWindow::hookedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto hook = hooks_.find(window);
    if (hook == hooks_.end()) return DefWindowProcA(window, message, wParam, lParam);
    const WNDPROC previous = hook->second.previous();
    Control* c = controlOf(window);
    if (c && c->is(C::CheckListBox) && message == WM_CHAR && wParam == ' ' && !destroying_) {
        toggleCheck(*c, SendMessageA(window, LB_GETCURSEL, 0, 0));
        return 0;
    }
    if (c && c->is(C::MaskEdit) && !destroying_) {
        LRESULT handled = 0;
        if (maskedKey(*c, window, message, wParam, previous, handled)) return handled;
    }
    LRESULT result = CallWindowProcA(previous, window, message, wParam, lParam);
    if (c && c->is(C::MaskEdit) && !destroying_ && (message == WM_LBUTTONUP || message == WM_SETFOCUS ||
                                                    (message == WM_KEYDOWN && isCaretKey(wParam))))
        selectMaskPosition(*c, window);
    if (message == WM_GETDLGCODE && c && lParam && (c->is(C::Memo) || c->is(C::RichEdit))) {
        // A multi-line edit asks for every key; as on the framework's forms, Tab still moves
        // on unless the memo wants tabs, and Enter and Esc reach the default and cancel buttons
        // unless it takes returns.
        const MSG& key = *reinterpret_cast<const MSG*>(lParam);
        if (key.message == WM_KEYDOWN || key.message == WM_CHAR) {
            const bool takesReturns = c->flag("WantReturns") && !c->flag("ReadOnly");
            if ((key.wParam == VK_TAB && !c->flag("WantTabs")) || (key.wParam == VK_RETURN && !takesReturns) ||
                key.wParam == VK_ESCAPE)
                result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB);
        }
        return result;
    }
    if (!c || destroying_ || syncing_) return result;
    switch (message) {
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
        checkReadToEnd(*c);
        break;
    case WM_KEYUP:
        if (c->is(C::MaskEdit) && c->handler(ControlEvent::KeyUp) == Handler::MaskEdit1KeyUp) {
            userInput(*c, ControlEvent::KeyUp);
            DWORD start = 0, end = 0;
            SendMessageA(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            // With an input mask the caret has no selection only behind the last position; without
            // one the box is full when it holds MaxLength characters.
            const std::int64_t limit = c->integer("MaxLength");
            const bool full = !ParseEditMask(c->text("EditMask")).empty() ||
                              (limit > 0 && static_cast<std::int64_t>(c->text("Text").size()) >= limit);
            if (start == end && full) advanceFocus(*c);
        }
        break;
    case WM_LBUTTONDOWN:
        if (c->is(C::CheckListBox)) {
            const LRESULT hit = SendMessageA(window, LB_ITEMFROMPOINT, 0, lParam);
            const int x = static_cast<short>(LOWORD(lParam));
            if (HIWORD(hit) == 0 && x < 18) toggleCheck(*c, LOWORD(hit));
        }
        break;
    default:
        break;
    }
    return result;
}

// --- masked edit boxes ---

// A masked box takes its keys through the mask's rules: characters land on the free positions,
// Backspace and Delete blank them, pasted text is typed character by character. Keys with
// Ctrl (copy, select all) and navigation go to the edit control.
bool PageWindow::maskedKey(Control& c, HWND window, UINT message, WPARAM wParam, WNDPROC previous, LRESULT& result) {
    const bool editing = message == WM_CHAR || (message == WM_KEYDOWN && wParam == VK_DELETE) || message == WM_CLEAR ||
                         message == WM_CUT || message == WM_PASTE;
    if (!editing) return false;   // before anything is asked of the window, which comes back here
    const EditMask mask = ParseEditMask(c.text("EditMask"));
    if (mask.empty() || c.flag("ReadOnly")) return false;
    MaskedEdit edit = currentMaskEdit(window);
    switch (message) {
    case WM_CHAR:
        if (wParam == VK_BACK) edit = BackspaceInMask(mask, edit);
        else if (wParam >= 0x20) edit = TypeIntoMask(mask, edit, static_cast<char>(wParam));
        else return false;
        break;
    case WM_KEYDOWN:
        if (wParam != VK_DELETE) return false;
        edit = DeleteInMask(mask, edit);
        break;
    case WM_CLEAR:
        edit = DeleteInMask(mask, edit);
        break;
    case WM_CUT:
        CallWindowProcA(previous, window, WM_COPY, 0, 0);
        edit = DeleteInMask(mask, edit);
        break;
    case WM_PASTE:
        for (char ch : clipboardText(window)) edit = TypeIntoMask(mask, edit, ch);
        break;
    default:
        return false;
    }
    if (WindowText(window) != edit.shown) SetWindowTextA(window, edit.shown.c_str());
    SendMessageA(window, EM_SETSEL, edit.caret, edit.caret + edit.selectionLength);
    result = 0;
    return true;
}

void PageWindow::selectMaskPosition(Control& c, HWND window) {
    const EditMask mask = ParseEditMask(c.text("EditMask"));
    if (mask.empty()) return;
    const MaskedEdit current = currentMaskEdit(window);
    if (current.selectionLength > 1) return;   // the user's own selection stays
    const MaskedEdit edit = SelectAt(mask, current, current.caret);
    SendMessageA(window, EM_SETSEL, edit.caret, edit.caret + edit.selectionLength);
}

} // namespace velmora::dialogs
