/*
 * Maps the window-free control model onto Win32 child windows. NativeWindowFor chooses a window
 * class and styles from a control's window shape and published properties before the window
 * exists. The Write functions then copy model state (text, items, selection, tree nodes, ranges,
 * check and edit states) into an existing window, and most of them read what the window shows
 * first and write only what differs. Tree items carry their model node index as item data, set
 * when WriteTree inserts them, and every tree function finds nodes through it.
 * PrepareControlLibraries registers the common control classes and picks the rich edit class;
 * NativeWindowFor calls it for rich edits.
 */
#include "dialogs/control_windows_win.h"

#include "dialogs/html_viewer_win.h"

#include <richedit.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "core/text.h"
#include "dialogs/edit_mask.h"
#include "dialogs/page_layout.h"
#include "dialogs/painted_controls_win.h"
#include "platform/library_win.h"

namespace velmora::dialogs {
namespace {

using C = ControlClass;
namespace win = platform::win;

// Filled once by PrepareControlLibraries. It stays empty when neither rich edit library loads, and
// rich edits then become plain EDIT windows.
std::string richEditClass;

// A STATIC with SS_CENTER or SS_RIGHT always wraps words, so a WordWrap of False only has an
// effect on left-aligned text.
DWORD textAlignment(const Control& c, bool wraps) {
    const std::string align = c.text(prop::Alignment);
    if (align == "taCenter") return SS_CENTER;
    if (align == "taRightJustify") return SS_RIGHT;
    return wraps ? SS_LEFT : SS_LEFTNOWORDWRAP;
}

// A multiline edit without ES_AUTOHSCROLL wraps its lines, so the flag is added only when WordWrap
// is off. ES_WANTRETURN is left out of a read-only memo.
DWORD memoStyles(const Control& c) {
    DWORD style = ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL;
    const std::string bars = c.text(prop::ScrollBars);
    if (bars == "ssVertical" || bars == "ssBoth") style |= WS_VSCROLL;
    if (bars == "ssHorizontal" || bars == "ssBoth") style |= WS_HSCROLL;
    if (!c.flag(prop::WordWrap)) style |= ES_AUTOHSCROLL;
    if (c.flag(prop::ReadOnly)) style |= ES_READONLY;
    else if (c.flag(prop::WantReturns)) style |= ES_WANTRETURN;
    const std::string align = c.text(prop::Alignment);
    if (align == "taCenter") style |= ES_CENTER;
    if (align == "taRightJustify") style |= ES_RIGHT;
    return style;
}

// Any BorderStyle other than bsNone, including an unset one, gives the sunken edge.
DWORD clientEdge(const Control& c) { return c.text(prop::BorderStyle) == "bsNone" ? 0 : WS_EX_CLIENTEDGE; }

std::string itemText(HWND list, UINT lengthMessage, UINT textMessage, std::size_t index) {
    // LB_ERR and CB_ERR are -1, so a bad index yields an empty string. The buffer leaves room for
    // the terminator the window writes, which is then cut off.
    const LRESULT length = SendMessageA(list, lengthMessage, index, 0);
    if (length < 0) return {};
    std::string out(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(list, textMessage, index, reinterpret_cast<LPARAM>(out.data()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// Lets WriteItems skip a reset, which would drop the scroll position and selection, when the
// window already lists exactly the model's lines in order. A failed count query counts as
// different.
bool sameItems(HWND list, const Control& c, bool combo) {
    const UINT countMessage = combo ? CB_GETCOUNT : LB_GETCOUNT;
    const LRESULT count = SendMessageA(list, countMessage, 0, 0);
    if (count < 0 || static_cast<std::size_t>(count) != c.lines().size()) return false;
    for (std::size_t i = 0; i < c.lines().size(); ++i) {
        const std::string shown = combo ? itemText(list, CB_GETLBTEXTLEN, CB_GETLBTEXT, i)
                                        : itemText(list, LB_GETTEXTLEN, LB_GETTEXT, i);
        if (shown != c.lines()[i]) return false;
    }
    return true;
}

// Rich text handed to the rich edit from memory.
struct StreamSource {
    // Not owned: it must outlive the EM_STREAMIN call, which reads through streamIn before
    // returning.
    const std::string* bytes;
    std::size_t offset = 0;
};

// Hands over at most the amount asked for and advances the offset. Once the bytes are used up it
// reports 0 given, which ends the stream. For example, 10000 bytes read in 4096-byte requests go
// out as 4096, 4096, 1808 and 0.
DWORD CALLBACK streamIn(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    const std::size_t left = source->bytes->size() - source->offset;
    const std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(wanted));
    std::memcpy(buffer, source->bytes->data() + source->offset, n);
    source->offset += n;
    *given = static_cast<LONG>(n);
    return 0;
}

// Walks depth first: each item, then its whole subtree, then its next sibling. A false from visit
// ends only the current run of siblings, and the parent's loop carries on. A caller that must stop
// the whole walk therefore keeps returning false itself, as sameTreeShape does.
void visitTree(HWND tree, HTREEITEM item, const std::function<bool(HTREEITEM)>& visit) {
    for (; item; item = TreeView_GetNextSibling(tree, item)) {
        if (!visit(item)) return;
        visitTree(tree, TreeView_GetChild(tree, item), visit);
    }
}

// A shell list's rows are the model's lines, names inside its folder, each with the icon the
// shell shows for it. The rows are rewritten only when the names differ, so the user's scroll
// position survives a refresh.
void writeShellList(HWND window, const Control& c) {
    const std::vector<std::string>& names = c.lines();
    // Counts are compared first, then each row's text against the name at the same index; the
    // first mismatch ends the loop.
    bool same = static_cast<std::size_t>(ListView_GetItemCount(window)) == names.size();
    char shown[MAX_PATH] = {};
    for (std::size_t i = 0; same && i < names.size(); ++i) {
        ListView_GetItemText(window, static_cast<int>(i), 0, shown, sizeof shown);
        same = names[i] == shown;
    }
    if (!same) {
        SHFILEINFOA info{};
        // With SHGFI_SYSICONINDEX the call returns the system's shared image list; the path only
        // has to exist. Both lists are set before any row needs an icon.
        if (auto small = reinterpret_cast<HIMAGELIST>(SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON)))
            ListView_SetImageList(window, small, LVSIL_SMALL);
        if (auto large = reinterpret_cast<HIMAGELIST>(SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX)))
            ListView_SetImageList(window, large, LVSIL_NORMAL);
        // A report view shows nothing without a column. When the first column has no width, one
        // column is added, as wide as the client area minus a vertical scroll bar, and later
        // rebuilds find it and add none.
        if ((GetWindowLongA(window, GWL_STYLE) & LVS_TYPEMASK) == LVS_REPORT && !ListView_GetColumnWidth(window, 0)) {
            RECT client{};
            GetClientRect(window, &client);
            LVCOLUMNA column{};
            column.mask = LVCF_WIDTH;
            column.cx = client.right - GetSystemMetrics(SM_CXVSCROLL);
            ListView_InsertColumn(window, 0, &column);
        }
        // Drawing is paused while all rows are replaced, then the whole list is repainted once.
        SendMessageA(window, WM_SETREDRAW, FALSE, 0);
        ListView_DeleteAllItems(window);
        // A folder without a trailing backslash gets one: "C:\Docs" and "a.txt" make
        // "C:\Docs\a.txt". An empty folder leaves the bare name.
        const std::string folder = c.folder().empty() || c.folder().back() == '\\' ? c.folder() : c.folder() + "\\";
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string path = folder + names[i];
            LVITEMA item{};
            item.mask = LVIF_TEXT | LVIF_IMAGE;
            item.iItem = static_cast<int>(i);
            item.pszText = const_cast<char*>(names[i].c_str());
            // Each row's icon comes from its own full path. When the lookup fails, iImage stays 0,
            // the image list's first icon.
            if (SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
                item.iImage = info.iIcon;
            ListView_InsertItem(window, &item);
        }
        SendMessageA(window, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(window, nullptr, TRUE);
    }
    // Written whether or not the rows were rebuilt, since a rebuild clears the selection.
    WriteSelection(window, c);
}

} // namespace

// std::call_once makes the registration and the rich edit choice happen once, even across threads;
// later calls only return the stored name. InitCommonControlsEx is looked up at run time and
// skipped when it isn't found. RICHEDIT50W is preferred over RichEdit20A, and the name stays empty
// with neither.
const std::string& PrepareControlLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
        if (auto init = win::systemFunction<InitFunction>("comctl32.dll", "InitCommonControlsEx")) {
            INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX),
                                         ICC_PROGRESS_CLASS | ICC_BAR_CLASSES | ICC_TREEVIEW_CLASSES |
                                             ICC_UPDOWN_CLASS | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
            init(&classes);
        }
        if (win::systemLibrary("msftedit.dll")) richEditClass = "RICHEDIT50W";
        else if (win::systemLibrary("riched20.dll")) richEditClass = "RichEdit20A";
    });
    return richEditClass;
}

// The shapes driven with LB_ messages, folder lists included; IsComboKind below gives those driven
// with CB_ messages.
bool IsListKind(const Control& c) {
    const WindowShape shape = KindOf(c.kind()).window;
    return shape == WindowShape::ListBox || shape == WindowShape::CheckListBox || shape == WindowShape::FolderList;
}

bool IsComboKind(const Control& c) {
    const WindowShape shape = KindOf(c.kind()).window;
    return shape == WindowShape::ComboBox || shape == WindowShape::PickList;
}

bool IsPushButtonKind(const Control& c) { return KindOf(c.kind()).window == WindowShape::PushButton; }

// Only describes the window (class, style and extended style); nothing is created here.
NativeWindow NativeWindowFor(const Control& c) {
    NativeWindow w;
    w.style = WS_CHILD | WS_CLIPSIBLINGS;
    if (c.flag(prop::Visible)) w.style |= WS_VISIBLE;
    if (!c.flag(prop::Enabled)) w.style |= WS_DISABLED;
    // A tab stop needs both a place in the tab order and TabStop set.
    bool tabStop = HasTabOrder(c) && c.flag(prop::TabStop);
    const WindowShape shape = KindOf(c.kind()).window;
    if (shape == WindowShape::RadioButton) tabStop = c.flag(prop::Checked);   // the group is reached at its checked button
    if (tabStop) w.style |= WS_TABSTOP;

    switch (shape) {
    case WindowShape::None:
        // Shapes with no native window of their own are drawn from the model by the painted class.
        w.className = kPaintedClass;
        break;
    case WindowShape::Painted:
        w.className = kPaintedClass;
        if (c.is(C::FlashFrame)) w.style |= WS_CLIPCHILDREN;   // the player's window is not painted over
        break;
    case WindowShape::Label:
        w.className = "STATIC";
        // A label wraps only when WordWrap is set, while a static text always wraps.
        w.style |= SS_NOTIFY | textAlignment(c, c.flag(prop::WordWrap));
        if (!c.flag(prop::ShowAccelChar)) w.style |= SS_NOPREFIX;
        if (c.text(prop::Layout) == "tlCenter") w.style |= SS_CENTERIMAGE;
        break;
    case WindowShape::StaticText:
        w.className = "STATIC";
        w.style |= SS_NOTIFY | textAlignment(c, true);
        if (!c.flag(prop::ShowAccelChar)) w.style |= SS_NOPREFIX;
        if (c.text(prop::BorderStyle) == "sbsSunken") w.style |= SS_SUNKEN;
        if (c.text(prop::BorderStyle) == "sbsSingle") w.style |= WS_BORDER;
        break;
    case WindowShape::PushButton:
        w.className = "BUTTON";
        w.style |= c.flag(prop::Default) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        if (c.flag(prop::WordWrap)) w.style |= BS_MULTILINE;
        break;
    case WindowShape::CheckBox:
    case WindowShape::RadioButton:
        w.className = "BUTTON";
        // Neither BS_CHECKBOX nor BS_3STATE changes its own mark when clicked, so the mark shown
        // is always the one WriteStates copies from the model. BS_3STATE is chosen only where
        // AllowGrayed lets the model reach Grayed.
        if (shape == WindowShape::RadioButton) w.style |= BS_RADIOBUTTON;
        else w.style |= c.flag(prop::AllowGrayed) ? BS_3STATE : BS_CHECKBOX;
        if (c.text(prop::Alignment) == "taLeftJustify") w.style |= BS_LEFTTEXT;
        if (c.flag(prop::WordWrap)) w.style |= BS_MULTILINE;
        break;
    case WindowShape::Edit: {
        w.className = "EDIT";
        w.style |= ES_AUTOHSCROLL;
        if (c.flag(prop::ReadOnly)) w.style |= ES_READONLY;
        const std::string password = c.text(prop::PasswordChar);
        // There is no masking when PasswordChar is empty, "#0" or starts with a NUL. Any other
        // first character turns on ES_PASSWORD, and WriteStates sets that character.
        if (!password.empty() && password != "#0" && password[0] != '\0') w.style |= ES_PASSWORD;
        if (c.text(prop::CharCase) == "ecUpperCase") w.style |= ES_UPPERCASE;
        if (c.text(prop::CharCase) == "ecLowerCase") w.style |= ES_LOWERCASE;
        w.exStyle |= clientEdge(c);
        break;
    }
    case WindowShape::Memo:
        w.className = "EDIT";
        w.style |= memoStyles(c);
        w.exStyle |= clientEdge(c);
        break;
    case WindowShape::RichEdit:
        // Falls back to a plain EDIT when no rich edit library loaded.
        w.className = PrepareControlLibraries().empty() ? "EDIT" : PrepareControlLibraries();
        w.style |= memoStyles(c);
        w.exStyle |= clientEdge(c);
        break;
    case WindowShape::ListBox:
        w.className = "LISTBOX";
        w.style |= LBS_NOTIFY | WS_VSCROLL;
        if (!c.flag(prop::IntegralHeight)) w.style |= LBS_NOINTEGRALHEIGHT;
        // Columns above zero make a multi-column list that scrolls sideways.
        if (c.integer(prop::Columns) > 0) w.style |= LBS_MULTICOLUMN | WS_HSCROLL;
        w.exStyle |= clientEdge(c);
        break;
    case WindowShape::CheckListBox:
        w.className = "LISTBOX";
        // Owner-drawn so the check marks can be painted, with LBS_HASSTRINGS so that LB_GETTEXT
        // still returns the texts sameItems compares.
        w.style |= LBS_NOTIFY | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;
        w.exStyle |= clientEdge(c);
        break;
    case WindowShape::FolderList:
        w.className = "LISTBOX";
        w.style |= LBS_NOTIFY | WS_VSCROLL | LBS_NOINTEGRALHEIGHT;
        w.exStyle |= clientEdge(c);
        break;
    case WindowShape::Animation:
        w.className = ANIMATE_CLASSA;
        if (c.flag(prop::Center)) w.style |= ACS_CENTER;
        if (c.flag(prop::Transparent)) w.style |= ACS_TRANSPARENT;
        if (c.flag(prop::Timers)) w.style |= ACS_TIMER;
        break;
    case WindowShape::PickList:
        w.className = "COMBOBOX";
        // A pick list is always a drop-down list: the user can only choose, never type.
        w.style |= CBS_DROPDOWNLIST | WS_VSCROLL;
        break;
    case WindowShape::ComboBox: {
        w.className = "COMBOBOX";
        const std::string style = c.text(prop::Style);
        // csSimple and csDropDown accept typed text; any other Style gives a list the user can
        // only pick from.
        if (style == "csSimple") w.style |= CBS_SIMPLE;
        else if (style == "csDropDown") w.style |= CBS_DROPDOWN | CBS_AUTOHSCROLL;
        else w.style |= CBS_DROPDOWNLIST;
        w.style |= WS_VSCROLL;
        break;
    }
    case WindowShape::Container:
        w.className = kContainerClass;
        w.style |= WS_CLIPCHILDREN;
        // WS_EX_CONTROLPARENT lets dialog Tab navigation step into the container's children.
        w.exStyle |= WS_EX_CONTROLPARENT;
        break;
    case WindowShape::Tabs:
        w.className = WC_TABCONTROLA;
        w.style |= WS_CLIPCHILDREN;
        if (c.flag(prop::MultiLine)) w.style |= TCS_MULTILINE;
        if (c.text(prop::Style) == "tsButtons") w.style |= TCS_BUTTONS;
        w.exStyle |= WS_EX_CONTROLPARENT;
        break;
    case WindowShape::ProgressBar:
        w.className = PROGRESS_CLASSA;
        if (c.flag(prop::Smooth)) w.style |= PBS_SMOOTH;
        if (c.text(prop::Orientation) == "pbVertical") w.style |= PBS_VERTICAL;
        break;
    case WindowShape::TrackBar: {
        w.className = TRACKBAR_CLASSA;
        if (c.text(prop::Orientation) == "trVertical") w.style |= TBS_VERT;
        const std::string ticks = c.text(prop::TickMarks);
        // tmBoth puts ticks on both sides and tmTopLeft above or left; anything else keeps the
        // default side.
        if (ticks == "tmBoth") w.style |= TBS_BOTH;
        else if (ticks == "tmTopLeft") w.style |= TBS_TOP;
        // tsNone hides ticks, and tsAuto puts one at every Frequency step; any other style adds no
        // tick flag.
        if (c.text(prop::TickStyle) == "tsNone") w.style |= TBS_NOTICKS;
        else if (c.text(prop::TickStyle) == "tsAuto") w.style |= TBS_AUTOTICKS;
        if (!c.flag(prop::SliderVisible)) w.style |= TBS_NOTHUMB;
        break;
    }
    case WindowShape::UpDown:
        w.className = UPDOWN_CLASSA;
        // UDS_SETBUDDYINT makes the arrows write their position as text into the buddy window.
        // With Thousands off, that text has no separators.
        w.style |= UDS_SETBUDDYINT;
        if (c.flag(prop::ArrowKeys)) w.style |= UDS_ARROWKEYS;
        if (c.flag(prop::Wrap)) w.style |= UDS_WRAP;
        if (c.text(prop::Orientation) == "udHorizontal") w.style |= UDS_HORZ;
        if (!c.flag(prop::Thousands)) w.style |= UDS_NOTHOUSANDS;
        break;
    case WindowShape::ShellTree:
        w.className = WC_TREEVIEWA;
        // The folder it stands on stays marked when the focus is elsewhere.
        w.style |= TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
        w.exStyle |= clientEdge(c);
        break;
    case WindowShape::ShellList: {
        w.className = WC_LISTVIEWA;
        const std::string view = c.text(prop::ViewStyle);
        // The shell's image lists are shared by every program: the list must not destroy them.
        // The report view has one column and no header: the names are what the list is for.
        w.style |= LVS_SINGLESEL | LVS_SHAREIMAGELISTS | WS_TABSTOP |
                   (view == "vsIcon" ? LVS_ICON : view == "vsSmallIcon" ? LVS_SMALLICON : view == "vsList" ? LVS_LIST
                                                                                           : LVS_REPORT | LVS_NOCOLUMNHEADER);
        if (!c.flag(prop::HideSelection)) w.style |= LVS_SHOWSELALWAYS;
        w.exStyle |= clientEdge(c);
        break;
    }
    case WindowShape::HtmlViewer:
        w.className = kHtmlViewerClass;
        w.style |= WS_VSCROLL | WS_TABSTOP;
        w.exStyle |= WS_EX_CLIENTEDGE;
        break;
    case WindowShape::TreeView:
        w.className = WC_TREEVIEWA;
        // Each tree flag follows its own property. TVS_SHOWSELALWAYS keeps the selection marked
        // without focus unless HideSelection is set.
        if (c.flag(prop::ShowLines)) w.style |= TVS_HASLINES;
        if (c.flag(prop::ShowButtons)) w.style |= TVS_HASBUTTONS;
        if (c.flag(prop::ShowRoot)) w.style |= TVS_LINESATROOT;
        if (!c.flag(prop::HideSelection)) w.style |= TVS_SHOWSELALWAYS;
        w.exStyle |= clientEdge(c);
        break;
    }
    return w;
}

bool ShowsText(const Control& c) {
    // A drop-down list combo shows the selected item's text itself, so only the editable styles
    // get their text written.
    switch (KindOf(c.kind()).shown) {
    case TextShown::None: return false;
    case TextShown::EditableComboText: return c.text(prop::Style) == "csDropDown" || c.text(prop::Style) == "csSimple";
    default: return true;   // containers are painted from the model; their text names the window
    }
}

// Line-based kinds show their lines joined. Masked edits show Text through the mask, or raw when
// the mask parses empty, and every other kind shows Caption.
std::string ShownText(const Control& c) {
    switch (KindOf(c.kind()).shown) {
    case TextShown::Lines: return c.joinedLines();
    case TextShown::MaskedText: {
        const EditMask mask = ParseEditMask(c.text(prop::EditMask));
        return mask.empty() ? c.text(prop::Text) : MaskedDisplay(mask, c.text(prop::Text));
    }
    case TextShown::Text:
    case TextShown::EditableComboText: return c.text(prop::Text);
    default: return c.text(prop::Caption);
    }
}

// Read as UTF-16 and converted without best fit: what the user typed outside the code page
// arrives as '?', which the folder checks recognise, never as a look-alike letter.
std::string WindowText(HWND window) {
    // The buffer holds one character more than the length, for the terminator; a result of 0 or
    // less leaves an empty string.
    const int length = GetWindowTextLengthW(window);
    std::u16string wide(static_cast<std::size_t>(length) + 1, u'\0');
    const int got = GetWindowTextW(window, reinterpret_cast<wchar_t*>(wide.data()), length + 1);
    wide.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text::fromUtf16(wide);
}

// The window's text is read back first so that an unchanged text is not set again, which would
// reset an edit's caret and selection.
void WriteText(HWND window, const Control& c) {
    if (!ShowsText(c)) return;
    const std::string wanted = ShownText(c);
    if (WindowText(window) != wanted) SetWindowTextA(window, wanted.c_str());
}

void WriteItems(HWND window, const Control& c) {
    const WindowShape shape = KindOf(c.kind()).window;
    // Memos and rich edits hold their lines as text, and shell lists have their own rows. Shapes
    // that are neither list nor combo are painted from the model, so a repaint shows the new
    // items.
    if (shape == WindowShape::Memo) return WriteText(window, c);
    if (shape == WindowShape::RichEdit) return WriteRichText(window, c);
    if (shape == WindowShape::ShellList) return writeShellList(window, c);
    const bool combo = IsComboKind(c);
    if (!combo && !IsListKind(c)) {
        InvalidateRect(window, nullptr, TRUE);
        return;
    }
    // The window is cleared and refilled, with drawing paused, only when its items differ from the
    // model's lines.
    if (!sameItems(window, c, combo)) {
        SendMessageA(window, WM_SETREDRAW, FALSE, 0);
        SendMessageA(window, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
        for (const std::string& item : c.lines())
            SendMessageA(window, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        SendMessageA(window, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(window, nullptr, TRUE);
    }
    // Always written, because a refill drops the selection and an unchanged list may still hold a
    // different one.
    WriteSelection(window, c);
}

void WriteSelection(HWND window, const Control& c) {
    const WindowShape shape = KindOf(c.kind()).window;
    if (shape == WindowShape::TreeView) return WriteTreeSelection(window, c);
    if (shape == WindowShape::ShellList) {
        // The first selected row, or -1 for none, is compared with the model's index.
        const LRESULT shown = ListView_GetNextItem(window, -1, LVNI_SELECTED);
        if (shown == c.itemIndex()) return;
        if (c.itemIndex() < 0) {
            // Row -1 applies the state to every row, so this clears the whole selection.
            ListView_SetItemState(window, -1, 0, LVIS_SELECTED);
        } else {
            const int row = static_cast<int>(c.itemIndex());
            // The row is selected, focused and scrolled until it is entirely visible.
            ListView_SetItemState(window, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            ListView_EnsureVisible(window, row, FALSE);
        }
        return;
    }
    // An index of -1 becomes all bits set, which CB_SETCURSEL and LB_SETCURSEL take as no
    // selection.
    const WPARAM index = static_cast<WPARAM>(c.itemIndex());
    if (IsComboKind(c)) {
        if (SendMessageA(window, CB_GETCURSEL, 0, 0) != c.itemIndex()) SendMessageA(window, CB_SETCURSEL, index, 0);
        // Selecting an item replaces an editable combo's text, so the model's Text is written back
        // afterwards; ShowsText skips drop-down lists.
        WriteText(window, c);
    } else if (IsListKind(c)) {
        if (SendMessageA(window, LB_GETCURSEL, 0, 0) != c.itemIndex()) SendMessageA(window, LB_SETCURSEL, index, 0);
    }
}

// Whether the window's items are the model's nodes (same count, each item's parent the node's
// parent): then texts and images are written in place, keeping what the user expanded and
// scrolled to.
namespace {
bool sameTreeShape(HWND window, const Control& c) {
    // A differing count settles the question without a walk.
    if (static_cast<std::size_t>(TreeView_GetCount(window)) != c.nodes().size()) return false;
    bool same = true;
    visitTree(window, TreeView_GetRoot(window), [&](HTREEITEM item) {
        // Once a mismatch is found every further call returns false, so the walk stops at every
        // level.
        if (!same) return false;
        const std::ptrdiff_t node = TreeItemNode(window, item);
        // A top-level item has no parent item, for which TreeItemNode gives -1, matching a top
        // node's parent of -1.
        const std::ptrdiff_t parent = TreeItemNode(window, TreeView_GetParent(window, item));
        same = node >= 0 && static_cast<std::size_t>(node) < c.nodes().size() &&
               c.nodes()[static_cast<std::size_t>(node)].parent == parent;
        return same;
    });
    return same;
}
} // namespace

void WriteTree(HWND window, const Control& c) {
    if (!c.nodes().empty() && sameTreeShape(window, c)) {
        // Images are set only when the window has a normal image list and the node names an image.
        // A node without its own selected image keeps its image when selected.
        const bool images = TreeView_GetImageList(window, TVSIL_NORMAL) != nullptr;
        visitTree(window, TreeView_GetRoot(window), [&](HTREEITEM item) {
            const TreeNode& node = c.nodes()[static_cast<std::size_t>(TreeItemNode(window, item))];
            TVITEMA update{};
            update.hItem = item;
            update.mask = TVIF_TEXT;
            update.pszText = const_cast<char*>(node.text.c_str());
            if (images && node.imageIndex >= 0) {
                update.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
                update.iImage = node.imageIndex;
                update.iSelectedImage = node.selectedIndex >= 0 ? node.selectedIndex : node.imageIndex;
            }
            SendMessageA(window, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&update));
            return true;
        });
        WriteTreeSelection(window, c);
        return;
    }
    // Every item is recreated in model order, so this path loses what the user expanded and
    // scrolled to; an empty model always lands here and just clears the window.
    SendMessageA(window, WM_SETREDRAW, FALSE, 0);
    TreeView_DeleteAllItems(window);
    std::vector<HTREEITEM> items;
    for (std::size_t i = 0; i < c.nodes().size(); ++i) {
        const TreeNode& node = c.nodes()[i];
        TVINSERTSTRUCTA insert{};
        // Parents come before children in the model, so items already holds the parent's handle,
        // and a parent index out of that range puts the node at the top. For example, parents -1,
        // 0, 0, 1 make one root with two children, the first of which has one child.
        insert.hParent = node.parent >= 0 && static_cast<std::size_t>(node.parent) < items.size()
                             ? items[static_cast<std::size_t>(node.parent)] : TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.pszText = const_cast<char*>(node.text.c_str());
        // The node's index is stored as item data; TreeItemNode reads it back, and all tree
        // matching relies on it.
        insert.item.lParam = static_cast<LPARAM>(i);
        if (TreeView_GetImageList(window, TVSIL_NORMAL) && node.imageIndex >= 0) {
            insert.item.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
            insert.item.iImage = node.imageIndex;
            insert.item.iSelectedImage = node.selectedIndex >= 0 ? node.selectedIndex : node.imageIndex;
        }
        items.push_back(reinterpret_cast<HTREEITEM>(
            SendMessageA(window, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert))));
    }
    // Expanding waits until every item exists, since a node can only open once its children are
    // there.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (c.nodes()[i].expanded) TreeView_Expand(window, items[i], TVE_EXPAND);
    SendMessageA(window, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(window, nullptr, TRUE);
    WriteTreeSelection(window, c);
}

std::ptrdiff_t TreeItemNode(HWND tree, HTREEITEM item) {
    // Returns -1 for no item, or when the item's data can't be read.
    if (!item) return -1;
    TVITEMA data{};
    data.mask = TVIF_PARAM;
    data.hItem = item;
    if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data))) return -1;
    return static_cast<std::ptrdiff_t>(data.lParam);
}

void WriteTreeSelection(HWND window, const Control& c) {
    const std::ptrdiff_t wanted = c.selectedNode();
    // Nothing is done when the selected item already stands for the wanted node.
    if (TreeItemNode(window, TreeView_GetSelection(window)) == wanted) return;
    if (wanted < 0) {
        TreeView_SelectItem(window, nullptr);
        return;
    }
    // The first item carrying the wanted index is selected; if none carries it, the selection
    // stays as it was.
    visitTree(window, TreeView_GetRoot(window), [&](HTREEITEM item) {
        if (TreeItemNode(window, item) != wanted) return true;
        TreeView_SelectItem(window, item);
        return false;
    });
}

void WriteRange(HWND window, const Control& c) {
    // Property values are cut to int, the width the range messages take.
    const auto i32 = [&](std::string_view name) { return static_cast<int>(c.integer(name)); };
    const WindowShape shape = KindOf(c.kind()).window;
    if (shape == WindowShape::ProgressBar) {
        // An indeterminate bar animates on its own; a normal one shows the numbers.
        const bool marquee = c.text(prop::Style) == "pbstMarquee";
        const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
        // The marquee style and its animation are switched only when the window's style disagrees.
        // The animation steps every MarqueeInterval milliseconds and is stopped when the style is
        // removed.
        if (((style & PBS_MARQUEE) != 0) != marquee) {
            SetWindowLongPtrA(window, GWL_STYLE, marquee ? style | PBS_MARQUEE : style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
            SendMessageA(window, PBM_SETMARQUEE, marquee, marquee ? i32(prop::MarqueeInterval) : 0);
        }
        // A marquee bar has no range or position to show.
        if (marquee) return;
        // PBM_GETRANGE with TRUE returns the low limit and with FALSE the high one; the range is
        // set again only when either differs.
        if (SendMessageA(window, PBM_GETRANGE, TRUE, 0) != i32(prop::Min) || SendMessageA(window, PBM_GETRANGE, FALSE, 0) != i32(prop::Max))
            SendMessageA(window, PBM_SETRANGE32, static_cast<WPARAM>(i32(prop::Min)), i32(prop::Max));
        if (SendMessageA(window, PBM_GETPOS, 0, 0) != i32(prop::Position)) SendMessageA(window, PBM_SETPOS, static_cast<WPARAM>(i32(prop::Position)), 0);
    } else if (shape == WindowShape::TrackBar) {
        // These setters pass FALSE so they don't redraw; the position is set with TRUE when it
        // differs, which redraws once.
        SendMessageA(window, TBM_SETRANGEMIN, FALSE, i32(prop::Min));
        SendMessageA(window, TBM_SETRANGEMAX, FALSE, i32(prop::Max));
        SendMessageA(window, TBM_SETPAGESIZE, 0, i32(prop::PageSize));
        SendMessageA(window, TBM_SETLINESIZE, 0, i32(prop::LineSize));
        SendMessageA(window, TBM_SETTICFREQ, static_cast<WPARAM>(i32(prop::Frequency)), 0);
        if (SendMessageA(window, TBM_GETPOS, 0, 0) != i32(prop::Position)) SendMessageA(window, TBM_SETPOS, TRUE, i32(prop::Position));
    } else if (shape == WindowShape::UpDown) {
        SendMessageA(window, UDM_SETRANGE32, static_cast<WPARAM>(i32(prop::Min)), i32(prop::Max));
        if (SendMessageA(window, UDM_GETPOS32, 0, 0) != i32(prop::Position)) SendMessageA(window, UDM_SETPOS32, 0, i32(prop::Position));
    } else if (c.is(C::Gauge)) {
        // A gauge is painted from the model, so invalidating without erasing is enough.
        InvalidateRect(window, nullptr, FALSE);
    }
}

void WriteRichText(HWND window, const Control& c) {
    const std::string content = c.joinedLines();
    const std::string& document = c.document();
    // A path longer than four characters that ends in .rtf in any case, such as "notes.RTF", marks
    // the lines as rich text. Anything else, including an empty path, is shown as plain text.
    const bool rich = document.size() > 4 && text::equalsIgnoreCase(document.substr(document.size() - 4), ".rtf");
    if (!rich) {
        if (WindowText(window) != content) SetWindowTextA(window, content.c_str());
        return;
    }
    // The source can live on the stack because EM_STREAMIN reads through streamIn before it
    // returns. This path streams the whole content on every call, without comparing.
    StreamSource source{&content};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, streamIn};
    SendMessageA(window, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
}

// Maps the model's mark to the button's check state.
WPARAM CheckState(const Control& c) {
    switch (CheckBoxMark(c)) {
    case CheckMark::Grayed: return BST_INDETERMINATE;
    case CheckMark::Checked: return BST_CHECKED;
    case CheckMark::Unchecked: break;
    }
    return BST_UNCHECKED;
}

void WriteStates(HWND window, const Control& c) {
    const WindowShape shape = KindOf(c.kind()).window;
    if (shape == WindowShape::CheckBox || shape == WindowShape::RadioButton) {
        const WPARAM state = CheckState(c);
        if (static_cast<WPARAM>(SendMessageA(window, BM_GETCHECK, 0, 0)) != state) SendMessageA(window, BM_SETCHECK, state, 0);
        if (shape == WindowShape::RadioButton) {
            const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
            // A radio button's tab stop follows Checked, as in NativeWindowFor, so that Tab
            // reaches the group at its checked button after the choice changes.
            const LONG_PTR wanted = c.flag(prop::Checked) ? style | WS_TABSTOP : style & ~static_cast<LONG_PTR>(WS_TABSTOP);
            if (wanted != style) SetWindowLongPtrA(window, GWL_STYLE, wanted);
        }
    }
    if (shape == WindowShape::Edit || shape == WindowShape::Memo || shape == WindowShape::RichEdit) {
        const bool readOnly = c.flag(prop::ReadOnly);
        // EM_SETREADONLY is sent only when the window's ES_READONLY bit disagrees with the model.
        if (((GetWindowLongPtrA(window, GWL_STYLE) & ES_READONLY) != 0) != readOnly)
            SendMessageA(window, EM_SETREADONLY, readOnly, 0);
        const std::int64_t limit = c.integer(prop::MaxLength);
        // A MaxLength of 0, negative or too large sends 0, which gives the edit its default
        // maximum.
        SendMessageA(window, EM_LIMITTEXT, limit > 0 && limit < 0x7FFFFFFE ? static_cast<WPARAM>(limit) : 0, 0);
    }
    if (shape == WindowShape::Edit) {
        const std::string password = c.text(prop::PasswordChar);
        // Only a set password character is written, and only when the window shows a different
        // one; an empty value or "#0" sends nothing.
        const char shown = password.empty() || password == "#0" ? '\0' : password[0];
        if (shown && static_cast<char>(SendMessageA(window, EM_GETPASSWORDCHAR, 0, 0)) != shown)
            SendMessageA(window, EM_SETPASSWORDCHAR, static_cast<unsigned char>(shown), 0);
    }
}

} // namespace velmora::dialogs
