/*
 * Fills a form's folder controls with lines from the local file system and writes those lines into
 * the controls' windows, keeping beside each control the paths its rows stand for. Fill chooses
 * the work by control kind and takes the folder from shownFolder. It stores rows in rows_ or paths
 * in shellPaths_, which RowFolder and ShellPath look up by index. Linked controls are pushed
 * along: a directory list gives its folder to its file list, and a filter combo's mask refills its
 * file list through ApplyFileFilter. Shell trees are built straight into their window, and deeper
 * levels are listed only when opened.
 */
#include "dialogs/folder_controls_win.h"

#include <cstring>

#include "core/text.h"
#include "dialogs/control_windows_win.h"
#include "platform/file_system.h"
#include "platform/file_utils.h"

namespace velmora::dialogs {
namespace {

using C = ControlClass;

// The letters of the drives the system has, in its order.
std::vector<char> logicalDrives() {
    std::vector<char> drives;
    char names[512] = {};
    const DWORD length = GetLogicalDriveStringsA(sizeof names - 1, names);
    if (length == 0 || length >= sizeof names) return drives;
    for (const char* drive = names; *drive; drive += std::strlen(drive) + 1) drives.push_back(drive[0]);
    return drives;
}

std::vector<std::string> subfoldersOf(const std::string& folder) {
    return folder.empty() ? std::vector<std::string>{} : localFileSystem().FolderNames(folder);
}

std::vector<std::string> texts(const std::vector<FolderRow>& rows) {
    std::vector<std::string> out;
    for (const FolderRow& row : rows) out.push_back(row.text);
    return out;
}

} // namespace

// A control no folder was given to shows the working folder, and a drive box the drive of the
// directory list it moves.
std::string FolderControlWindows::shownFolder(const Control& c) const {
    std::string folder = c.folder();
    if (folder.empty() && c.is(C::DriveComboBox))
        if (const Control* list = form_.find(c.text(prop::DirList)); list && list != &c) folder = list->folder();
    // A result of MAX_PATH or more means the working directory did not fit, and the folder stays
    // empty.
    if (folder.empty()) {
        char current[MAX_PATH] = {};
        const DWORD n = GetCurrentDirectoryA(MAX_PATH, current);
        if (n > 0 && n < MAX_PATH) folder = platform::addTrailingBackslash(std::string(current, n));
    }
    return folder;
}

// Returns false for kinds that are not folder controls. echo matters only to shell trees, which
// are not rebuilt when it is set.
bool FolderControlWindows::Fill(Control& c, bool echo) {
    switch (c.kind()) {
    case C::FilterComboBox: {
        std::vector<std::string> descriptions;
        // With filters and no choice yet, the first filter is chosen. The items are written before
        // ApplyFileFilter, which may refill the file list, so this case returns on its own.
        for (const FileFilter& filter : ParseFileFilter(c.text(prop::Filter))) descriptions.push_back(filter.description);
        const bool any = !descriptions.empty();
        c.setLines(std::move(descriptions));
        if (c.itemIndex() < 0 && any) c.setItemIndex(0);
        if (HWND w = windowOf_(c)) WriteItems(w, c);
        ApplyFileFilter(c);
        return true;
    }
    case C::DirectoryListBox: {
        const std::string folder = shownFolder(c);
        // rows_ keeps the rows beside the lines, so RowFolder maps a chosen line back to its
        // folder; an empty folder leaves nothing selected.
        std::vector<FolderRow> rows = DirectoryRows(folder, subfoldersOf(folder));
        c.setLines(texts(rows));
        rows_[&c] = std::move(rows);
        c.setItemIndex(folder.empty() ? -1 : static_cast<std::ptrdiff_t>(CurrentRow(folder)));
        // Its file list shows the same folder.
        if (Control* files = form_.find(c.text(prop::FileList));
            files && files != &c && !c.folder().empty() && files->folder() != c.folder())
            files->setFolder(c.folder());
        break;
    }
    case C::FileListBox: {
        const std::string folder = shownFolder(c);
        // Names are filtered by the control's Mask, and each refill clears the selection.
        c.setLines(folder.empty() ? std::vector<std::string>{}
                                  : FileListNames(localFileSystem().FileNames(folder), c.text(prop::Mask)));
        c.setItemIndex(-1);
        break;
    }
    case C::PTShellTree:
        // A shell tree is built item by item in its window, not through lines, so it skips
        // WriteItems.
        if (!echo) fillShellTree(c, shownFolder(c));
        return true;
    case C::PTShellList: {
        const std::string folder = shownFolder(c);
        ShellListRows rows = ListShellFolder(
            folder, subfoldersOf(folder), folder.empty() ? std::vector<std::string>{} : localFileSystem().FileNames(folder));
        shellPaths_[&c] = std::move(rows.paths);
        // A list given no folder records the one it shows, with a trailing backslash.
        if (c.folder().empty() && !folder.empty()) c.setFolder(platform::addTrailingBackslash(folder));
        c.setLines(std::move(rows.names));
        c.setItemIndex(-1);
        break;
    }
    case C::PTShellCombo: {
        FolderRows rows = ShellComboRows(logicalDrives(), shownFolder(c));
        c.setLines(texts(rows.rows));
        rows_[&c] = std::move(rows.rows);
        c.setItemIndex(rows.current);
        break;
    }
    case C::DriveComboBox: {
        // Drive letters are upper-cased only when TextCase is tcUpperCase.
        DriveItems drives = DriveComboItems(logicalDrives(), shownFolder(c), c.text(prop::TextCase) == "tcUpperCase");
        c.setLines(std::move(drives.items));
        c.setItemIndex(drives.current);
        break;
    }
    default:
        return false;
    }
    if (HWND w = windowOf_(c)) WriteItems(w, c);
    return true;
}

// nullopt for a negative or too large row and for a control never filled.
std::optional<std::string> FolderControlWindows::RowFolder(const Control& c, std::ptrdiff_t row) const {
    const auto rows = rows_.find(&c);
    if (row < 0 || rows == rows_.end() || static_cast<std::size_t>(row) >= rows->second.size()) return std::nullopt;
    return rows->second[static_cast<std::size_t>(row)].path;
}

std::optional<std::string> FolderControlWindows::ShellPath(const Control& c, std::ptrdiff_t index) const {
    const auto paths = shellPaths_.find(&c);
    if (index < 0 || paths == shellPaths_.end() || static_cast<std::size_t>(index) >= paths->second.size())
        return std::nullopt;
    return paths->second[static_cast<std::size_t>(index)];
}

// A shell tree: the drives at the top, opened down to the folder, each level's subfolders
// listed; a folder further down is listed when the user opens it.
void FolderControlWindows::fillShellTree(const Control& c, const std::string& folder) {
    HWND tree = windowOf_(c);
    if (!tree) return;
    // Item lParams index shellPaths_, so the paths are cleared along with the items, and redrawing
    // is off during the rebuild. Without a window nothing changes.
    shellPaths_[&c].clear();
    SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
    TreeView_DeleteAllItems(tree);
    HTREEITEM selected = nullptr;
    for (char drive : logicalDrives()) {
        const std::string root = DriveRoot(drive);
        HTREEITEM item = addShellItem(c, tree, TVI_ROOT, {root, root});
        if (folder.empty() || text::toUpper(folder[0]) != root[0]) continue;
        // Down the levels of the folder, each one opened.
        selected = item;
        ListShellChildren(c, tree, selected, root);
        TreeView_Expand(tree, selected, TVE_EXPAND);
        for (const std::string& level : FolderLevels(folder)) {
            HTREEITEM child = TreeView_GetChild(tree, selected);
            // A level is found among the children by path, ignoring case; when one is not listed,
            // the descent stops at the last level found.
            while (child && !text::equalsIgnoreCase(ShellPath(c, TreeItemNode(tree, child)).value_or(""), level))
                child = TreeView_GetNextSibling(tree, child);
            if (!child) break;
            selected = child;
            ListShellChildren(c, tree, selected, level);
            TreeView_Expand(tree, selected, TVE_EXPAND);
        }
    }
    if (selected) TreeView_SelectItem(tree, selected);
    SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(tree, nullptr, TRUE);
}

// The path is appended and its index stored as the item's lParam, so the paths must only grow
// until the next clear. The tree copies the text on insert. Each item starts with an expand
// button, since its children are unknown until listed.
HTREEITEM FolderControlWindows::addShellItem(const Control& c, HWND tree, HTREEITEM parent, const FolderRow& row) {
    std::vector<std::string>& paths = shellPaths_[&c];
    paths.push_back(row.path);
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    insert.item.pszText = const_cast<char*>(row.text.c_str());
    insert.item.lParam = static_cast<LPARAM>(paths.size() - 1);
    insert.item.cChildren = 1;   // known once opened
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

void FolderControlWindows::ListShellChildren(const Control& c, HWND tree, HTREEITEM item, const std::string& path) {
    // Children are listed once; an item with none loses its expand button.
    if (TreeView_GetChild(tree, item)) return;   // listed before
    const std::vector<FolderRow> children = ShellTreeChildren(path, subfoldersOf(path));
    for (const FolderRow& child : children) addShellItem(c, tree, item, child);
    if (children.empty()) {
        TVITEMA none{};
        none.mask = TVIF_CHILDREN;
        none.hItem = item;
        none.cChildren = 0;
        SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&none));
    }
}

void FolderControlWindows::ApplyFileFilter(Control& c) {
    const auto filters = ParseFileFilter(c.text(prop::Filter));
    const std::ptrdiff_t index = c.itemIndex();
    Control* files = form_.find(c.text(prop::FileList));
    // Nothing happens when no filter is chosen, the index is past the filters, or the linked
    // control is missing or not a file list.
    if (index < 0 || static_cast<std::size_t>(index) >= filters.size() || !files || !files->is(C::FileListBox)) return;
    const std::string& mask = filters[static_cast<std::size_t>(index)].mask;
    // An unchanged mask leaves the list as it is; a file list without a window only gets the new
    // mask, which is used when it is next filled.
    if (files->text(prop::Mask) == mask) return;
    files->setText(prop::Mask, mask);
    if (windowOf_(*files)) Fill(*files, false);
}

} // namespace velmora::dialogs
