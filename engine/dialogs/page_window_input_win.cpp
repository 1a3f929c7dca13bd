// A page's window notifications turned into changes of the model and the page's events: clicks,
// typed text (through edit masks), selections, check marks, folders opened, positions, and the
// keys the hooked windows see. The model's echo back to the window that reported is skipped.
#include "dialogs/page_window_win.h"

#include <commctrl.h>

#include "core/text.h"
#include "dialogs/control_windows_win.h"
#include "dialogs/edit_mask.h"
#include "dialogs/page_layout.h"
#include "platform/win_handles_win.h"

namespace velmora::dialogs {
namespace {

using C = ControlClass;

// Keys that move the caret; after the edit control handles them, a masked box reselects its mask
// position.
bool isCaretKey(WPARAM key) {
    return key == VK_LEFT || key == VK_RIGHT || key == VK_HOME || key == VK_END || key == VK_UP || key == VK_DOWN;
}

// What a masked box shows and where its selection is.
MaskedEdit currentMaskEdit(HWND window) {
    DWORD start = 0, end = 0;
    SendMessageA(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // A selection whose end is not past its start counts as length 0.
    return MaskedEdit{WindowText(window), start, end > start ? end - start : 0};
}

std::string clipboardText(HWND owner) {
    std::string text;
    // Returns empty when no ANSI text is on the clipboard or it cannot be opened; once opened, the
    // clipboard is closed on every path.
    if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(owner)) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT))
        if (const auto* chars = static_cast<const char*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    CloseClipboard();
    return text;
}

} // namespace

void PageWindow::userInput(Control& c, ControlEvent event) { pages_.RaiseEvent(c, event); }

void PageWindow::click(Control& c) {
    // Click is looked at before MouseUp, and the first with a clickAction handler fires
    // ClickAction once, so a control with both never acts twice.
    for (ControlEvent event : {ControlEvent::Click, ControlEvent::MouseUp})
        if (HandlerOf(c.handler(event)).clickAction) {
            events_.ClickAction(c);
            return;
        }
}

void PageWindow::command(HWND from, WORD code) {
    Control* found = controlOf(from);
    // Windows that map to no control are ignored, as is every notification that arrives while
    // syncing_ is set.
    if (!found || syncing_) return;
    Control& c = *found;
    // True for any kind whose window shape is not PickList; FolderRows uses it to choose between
    // list box and combo box messages.
    const bool list = KindOf(c.kind()).window != WindowShape::PickList;
    switch (KindOf(c.kind()).input) {
    case InputRule::Click:   // a button's BN_CLICKED, a static text's STN_CLICKED
        if (code == BN_CLICKED) click(c);
        break;
    case InputRule::CheckBox:
        if (code != BN_CLICKED) break;
        ClickCheckBox(c);
        userInput(c, ControlEvent::Click);
        break;
    case InputRule::RadioButton:
        // Clicking a radio button that is already checked changes nothing and raises no event.
        if (code != BN_CLICKED || c.flag(prop::Checked)) break;
        c.setFlag(prop::Checked, true);
        userInput(c, ControlEvent::Click);
        break;
    case InputRule::EditText:
        if (code != EN_CHANGE) break;
        {
            // The guard covers only the model write. The Change event below is raised after the
            // guard has ended, so handlers run without it.
            const EchoGuard echo(fromWindow_, c);
            // Only MaskEdit controls use their EditMask; other edit kinds parse an empty string
            // and store the window text unchanged, while a mask makes MaskedValue derive the
            // stored Text.
            const EditMask mask = ParseEditMask(c.is(C::MaskEdit) ? c.text(prop::EditMask) : std::string());
            c.setText(prop::Text, mask.empty() ? WindowText(from) : MaskedValue(mask, WindowText(from)));
        }
        userInput(c, ControlEvent::Change);
        break;
    case InputRule::MemoText:
        if (code != EN_CHANGE) break;
        {
            const EchoGuard echo(fromWindow_, c);
            c.setJoinedLines(WindowText(from));
        }
        userInput(c, ControlEvent::Change);
        break;
    case InputRule::ItemClick:
        if (code != LBN_SELCHANGE) break;
        // LB_GETCURSEL gives -1 when nothing is selected, and that value is stored as it is.
        c.setItemIndex(SendMessageA(from, LB_GETCURSEL, 0, 0));
        userInput(c, ControlEvent::Click);
        break;
    case InputRule::FolderRows:
        // A double click on a directory list's row, a choice in a shell combo box, opens the
        // row's folder.
        if (code == (list ? LBN_DBLCLK : CBN_SELCHANGE))
            if (auto folder = folders_.RowFolder(c, SendMessageA(from, list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0)))
                openFolder(c, std::move(*folder));
        break;
    case InputRule::FileItem:
        if (code != LBN_SELCHANGE) break;
        {
            const EchoGuard echo(fromWindow_, c);
            c.setItemIndex(SendMessageA(from, LB_GETCURSEL, 0, 0));
        }
        userInput(c, ControlEvent::Change);
        break;
    case InputRule::FilterChoice:
        if (code != CBN_SELCHANGE) break;
        {
            const EchoGuard echo(fromWindow_, c);
            c.setItemIndex(SendMessageA(from, CB_GETCURSEL, 0, 0));
        }
        folders_.ApplyFileFilter(c);
        break;
    case InputRule::DriveChoice:
        if (code == CBN_SELCHANGE) {
            const LRESULT index = SendMessageA(from, CB_GETCURSEL, 0, 0);
            // The index is checked against the lines, and the first character of the chosen line
            // is the drive letter passed to DriveRoot.
            if (index >= 0 && static_cast<std::size_t>(index) < c.lines().size())
                openFolder(c, DriveRoot(c.lines()[static_cast<std::size_t>(index)][0]));
        }
        break;
    case InputRule::ComboChoice:
        if (code == CBN_SELCHANGE) {
            const LRESULT index = SendMessageA(from, CB_GETCURSEL, 0, 0);
            {
                const EchoGuard echo(fromWindow_, c);
                c.setItemIndex(index);
                // Text follows the chosen line, or becomes empty for -1 or an index past the
                // lines; Click is then raised before Change.
                c.setText(prop::Text, index >= 0 && static_cast<std::size_t>(index) < c.lines().size()
                                          ? c.lines()[static_cast<std::size_t>(index)] : std::string());
            }
            userInput(c, ControlEvent::Click);
            userInput(c, ControlEvent::Change);
        } else if (code == CBN_EDITCHANGE) {
            {
                const EchoGuard echo(fromWindow_, c);
                // Typing in the combo's edit part stores the text as it is and leaves ItemIndex
                // untouched.
                c.setText(prop::Text, WindowText(from));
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
    switch (KindOf(c.kind()).input) {
    case InputRule::Tree: treeNotified(c, header); break;
    case InputRule::ShellTree: shellTreeNotified(c, header); break;
    case InputRule::ShellList: shellListNotified(c, header); break;
    case InputRule::Tabs:
        if (header.code == static_cast<UINT>(TCN_SELCHANGE)) {
            const LRESULT index = SendMessageA(header.hwndFrom, TCM_GETCURSEL, 0, 0);
            // Only TabSheet children are counted, matching the order in which createSheets
            // inserted the tabs. Example: children Sheet1, Panel1, Sheet2 and tab index 1 make
            // Sheet2 the ActivePage.
            LRESULT i = 0;
            for (Control* sheet : c.children()) {
                if (!sheet->is(C::TabSheet)) continue;
                if (i++ == index) c.setText(prop::ActivePage, sheet->name());
            }
            showActiveSheet(c);
        }
        break;
    default:
        break;
    }
}

void PageWindow::treeNotified(Control& c, const NMHDR& header) {
    if (header.code == TVN_SELCHANGEDA || header.code == TVN_SELCHANGEDW) {
        // Wide notices are read through the ANSI layout too; only itemNew.hItem is used, which has
        // the same offset in both layouts.
        const auto& change = reinterpret_cast<const NMTREEVIEWA&>(header);
        c.setSelectedNode(TreeItemNode(header.hwndFrom, change.itemNew.hItem));
        userInput(c, ControlEvent::Change);
    } else if (header.code == NM_CLICK) {
        // A click on a node's icon opens the selection menu at the cursor.
        const DWORD at = GetMessagePos();
        TVHITTESTINFO hit{};
        // GetMessagePos packs the last message's screen position into two words; the short casts
        // keep negative coordinates on monitors left of or above the primary one.
        hit.pt = {static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
        const POINT screen = hit.pt;
        ScreenToClient(header.hwndFrom, &hit.pt);
        TreeView_HitTest(header.hwndFrom, &hit);
        // Only a hit on a node's icon counts; anywhere else gives -1, and the click is reported as
        // MouseUp.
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
        // The menu opens only for VK_APPS on a selected node whose menu ComponentMenuOpens allows
        // and whose text rectangle is known; any other key is reported as KeyUp.
        if (key.wVKey == VK_APPS && node >= 0 && pages_.ComponentMenuOpens(c, node) &&
            TreeView_GetItemRect(header.hwndFrom, item, &text, TRUE)) {
            POINT corner{text.right, text.bottom};
            ClientToScreen(header.hwndFrom, &corner);
            showComponentMenu(c, static_cast<std::size_t>(node), corner);
        } else {
            userInput(c, ControlEvent::KeyUp);
        }
    }
}

void PageWindow::shellTreeNotified(Control& c, const NMHDR& header) {
    const auto& change = reinterpret_cast<const NMTREEVIEWA&>(header);
    // Every notification code is first mapped to a path, and a node without a shell path is
    // ignored whatever the code.
    const std::optional<std::string> path = folders_.ShellPath(c, TreeItemNode(header.hwndFrom, change.itemNew.hItem));
    if (!path) return;
    if (header.code == TVN_ITEMEXPANDINGA || header.code == TVN_ITEMEXPANDINGW) {
        // Children are listed each time a node expands, never on collapse.
        if (change.action == TVE_EXPAND) folders_.ListShellChildren(c, header.hwndFrom, change.itemNew.hItem, *path);
    } else if ((header.code == TVN_SELCHANGEDA || header.code == TVN_SELCHANGEDW) && change.action != TVC_UNKNOWN) {
        {
            const EchoGuard echo(fromWindow_, c);
            c.setFolder(*path);
        }
        userInput(c, ControlEvent::Change);
    }
}

void PageWindow::shellListNotified(Control& c, const NMHDR& header) {
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    if (header.code == LVN_ITEMCHANGED) {
        // Only notices that flip the selected bit go on; focus and other state changes return at
        // once.
        if (!(change.uChanged & LVIF_STATE) || !((change.uNewState ^ change.uOldState) & LVIS_SELECTED)) return;
        // A move from one item to another deselects first: only the final state counts.
        const std::ptrdiff_t selected = (change.uNewState & LVIS_SELECTED)
                                            ? change.iItem
                                            : ListView_GetNextItem(header.hwndFrom, -1, LVNI_SELECTED);
        // A deselect notice while another item is still selected is dropped; a deselect that
        // leaves nothing selected goes on with -1.
        if ((change.uNewState & LVIS_SELECTED) == 0 && selected >= 0) return;
        // An index equal to the stored one raises no Change.
        if (selected == c.itemIndex()) return;
        {
            const EchoGuard echo(fromWindow_, c);
            c.setItemIndex(selected);
        }
        userInput(c, ControlEvent::Change);
    } else if (header.code == LVN_ITEMACTIVATE) {
        // Enter or a double click on a folder opens it, as in the shell.
        const auto path = folders_.ShellPath(c, reinterpret_cast<const NMITEMACTIVATE&>(header).iItem);
        // Only paths ending in a backslash are opened, so activating a file does nothing here.
        if (path && path->back() == '\\') openFolder(c, *path);
    }
}

// The user opened a folder in a folder control: the control and the controls it is linked to
// (a drive box's directory list, a directory list's file list) move there, and each reports
// its change. The folder is a copy: the rows it may come from are rebuilt on the way.
void PageWindow::openFolder(Control& c, std::string folder) {
    // The control's own folder and its Change come first, then the linked control.
    c.setFolder(folder);
    userInput(c, ControlEvent::Change);
    // A drive combo box follows its DirList property and any other kind follows its FileList; the
    // name is looked up among the form's components.
    Control* linked = form_.find(c.text(c.is(C::DriveComboBox) ? prop::DirList : prop::FileList));
    // A control linked to itself is skipped, so its folder is never set twice.
    if (!linked || linked == &c) return;
    linked->setFolder(folder);
    // Only a directory list raises its own Change and passes the folder on to its file list; a
    // linked file list just moves, without an event.
    if (linked->is(C::DirectoryListBox)) {
        userInput(*linked, ControlEvent::Change);
        if (Control* files = form_.find(linked->text(prop::FileList)); files && files != linked) files->setFolder(folder);
    }
}

void PageWindow::showComponentMenu(Control& tree, std::size_t node, POINT at) {
    // UniqueMenu destroys the popup on every return path.
    const platform::win::UniqueMenu menu(CreatePopupMenu());
    if (!menu) return;
    const auto entries = ComponentMenuEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].separatorBefore) AppendMenuA(menu.get(), MF_SEPARATOR, 0, nullptr);
        // Command ids are the index plus 1 because TrackPopupMenu with TPM_RETURNCMD returns 0
        // when the menu is dismissed; the check below maps back with chosen - 1.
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
    switch (KindOf(c.kind()).input) {
    case InputRule::TrackBar: {
        const LRESULT position = SendMessageA(from, TBM_GETPOS, 0, 0);
        // An unchanged position raises no Change.
        if (position == c.integer(prop::Position)) return;
        c.setInteger(prop::Position, position);
        userInput(c, ControlEvent::Change);
        break;
    }
    // An up-down control's position is stored without raising any event.
    case InputRule::UpDown: c.setInteger(prop::Position, SendMessageA(from, UDM_GETPOS32, 0, 0)); break;
    default: break;
    }
}

void PageWindow::toggleCheck(Control& list, std::ptrdiff_t item) {
    // A negative index, one past the checks, or a disabled list changes nothing; otherwise the
    // check is inverted and ClickCheck is raised.
    if (item < 0 || static_cast<std::size_t>(item) >= list.checks().size() || !list.flag(prop::Enabled)) return;
    list.setChecked(static_cast<std::size_t>(item), !list.checks()[static_cast<std::size_t>(item)]);
    userInput(list, ControlEvent::ClickCheck);
}

void PageWindow::advanceFocus(Control& edit) {
    // The loop does not stop at the first match, so focus is set on each visible, enabled target
    // in turn and the last of them keeps it.
    for (Control* target : FocusAdvanceTargets(edit)) {
        HWND w = windowOf(*target);
        if (w && IsWindowVisible(w) && IsWindowEnabled(w)) SetFocus(w);
    }
}

LRESULT PageWindow::hookedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto hook = hooks_.find(window);
    // A window with no recorded hook falls back to the default procedure.
    if (hook == hooks_.end()) return DefWindowProcA(window, message, wParam, lParam);
    const WNDPROC previous = hook->second.previous();
    Control* c = controlOf(window);
    // Space in a check list box toggles the selected item's check and is swallowed, so the list
    // box never sees it; nothing is toggled while destroying_ is set.
    if (c && c->is(C::CheckListBox) && message == WM_CHAR && wParam == ' ' && !destroying_) {
        toggleCheck(*c, SendMessageA(window, LB_GETCURSEL, 0, 0));
        return 0;
    }
    if (c && c->is(C::MaskEdit) && !destroying_) {
        LRESULT handled = 0;
        // When maskedKey takes a message, its result is returned and the edit control's own
        // procedure is not called.
        if (maskedKey(*c, window, message, wParam, previous, handled)) return handled;
    }
    LRESULT result = CallWindowProcA(previous, window, message, wParam, lParam);
    // Once the edit control has moved the caret by a click, focus or a caret key, the selection is
    // placed back on a mask position.
    if (c && c->is(C::MaskEdit) && !destroying_ && (message == WM_LBUTTONUP || message == WM_SETFOCUS ||
                                                    (message == WM_KEYDOWN && isCaretKey(wParam))))
        selectMaskPosition(*c, window);
    // lParam is non-null only when the question concerns a particular key message, which is then
    // read as a MSG.
    if (message == WM_GETDLGCODE && c && lParam && (c->is(C::Memo) || c->is(C::RichEdit))) {
        // A multi-line edit asks for every key; as on the framework's forms, Tab still moves
        // on unless the memo wants tabs, and Enter and Esc reach the default and cancel buttons
        // unless it takes returns.
        const MSG& key = *reinterpret_cast<const MSG*>(lParam);
        if (key.message == WM_KEYDOWN || key.message == WM_CHAR) {
            const bool takesReturns = c->flag(prop::WantReturns) && !c->flag(prop::ReadOnly);
            if ((key.wParam == VK_TAB && !c->flag(prop::WantTabs)) || (key.wParam == VK_RETURN && !takesReturns) ||
                key.wParam == VK_ESCAPE)
                result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB);
        }
        return result;
    }
    // Nothing below runs for unmapped windows or while destroying or syncing; the original
    // procedure's result is still returned.
    if (!c || destroying_ || syncing_) return result;
    switch (message) {
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
        // checkReadToEnd runs after each scroll, wheel turn or key press, after the original
        // procedure has already handled it.
        checkReadToEnd(*c);
        break;
    case WM_KEYUP:
        // The box raises KeyUp and may advance focus only when the definition attached
        // MaskEdit1KeyUp to its KeyUp.
        if (c->is(C::MaskEdit) && c->handler(ControlEvent::KeyUp) == Handler::MaskEdit1KeyUp) {
            userInput(*c, ControlEvent::KeyUp);
            DWORD start = 0, end = 0;
            SendMessageA(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            // With an input mask the caret has no selection only behind the last position; without
            // one the box is full when it holds MaxLength characters.
            const std::int64_t limit = c->integer(prop::MaxLength);
            // Example: no mask, MaxLength 5, Text "abcde" and a caret with no selection make full
            // true, so focus moves on.
            const bool full = !ParseEditMask(c->text(prop::EditMask)).empty() ||
                              (limit > 0 && static_cast<std::int64_t>(c->text(prop::Text).size()) >= limit);
            if (start == end && full) advanceFocus(*c);
        }
        break;
    case WM_LBUTTONDOWN:
        if (c->is(C::CheckListBox)) {
            const LRESULT hit = SendMessageA(window, LB_ITEMFROMPOINT, 0, lParam);
            const int x = static_cast<short>(LOWORD(lParam));
            // LB_ITEMFROMPOINT puts the item in the low word and a nonzero high word when the
            // point is outside every item; a press on a real item within 18 pixels of the left
            // edge toggles its check.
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
    // Only messages that change the text are taken over; every other message reaches the edit
    // control unchanged.
    const bool editing = message == WM_CHAR || (message == WM_KEYDOWN && wParam == VK_DELETE) || message == WM_CLEAR ||
                         message == WM_CUT || message == WM_PASTE;
    if (!editing) return false;   // before anything is asked of the window, which comes back here
    const EditMask mask = ParseEditMask(c.text(prop::EditMask));
    // With no mask or a read-only box, the edit control handles the key as usual.
    if (mask.empty() || c.flag(prop::ReadOnly)) return false;
    MaskedEdit edit = currentMaskEdit(window);
    switch (message) {
    case WM_CHAR:
        // Control characters other than Backspace, such as Ctrl+C arriving as 0x03, fall through
        // to the edit control.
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
        // Cut copies the selection through the original procedure first, then blanks the positions
        // as Delete does.
        CallWindowProcA(previous, window, WM_COPY, 0, 0);
        edit = DeleteInMask(mask, edit);
        break;
    case WM_PASTE:
        // Pasted characters are fed through TypeIntoMask one after another, as if typed.
        for (char ch : clipboardText(window)) edit = TypeIntoMask(mask, edit, ch);
        break;
    default:
        return false;
    }
    // The text is set only when it differs, so an unchanged box sends no EN_CHANGE.
    if (WindowText(window) != edit.shown) SetWindowTextA(window, edit.shown.c_str());
    SendMessageA(window, EM_SETSEL, edit.caret, edit.caret + edit.selectionLength);
    // The message counts as handled: 0 goes back to the sender and the original procedure is
    // skipped.
    result = 0;
    return true;
}

void PageWindow::selectMaskPosition(Control& c, HWND window) {
    const EditMask mask = ParseEditMask(c.text(prop::EditMask));
    if (mask.empty()) return;
    const MaskedEdit current = currentMaskEdit(window);
    if (current.selectionLength > 1) return;   // the user's own selection stays
    // SelectAt derives the selection at the caret's position from the mask, and it replaces the
    // window's selection.
    const MaskedEdit edit = SelectAt(mask, current, current.caret);
    SendMessageA(window, EM_SETSEL, edit.caret, edit.caret + edit.selectionLength);
}
} // namespace velmora::dialogs
