// The folder and shell controls on screen (directory, file, drive and filter boxes; shell tree,
// list and combo box): what they list is read from the system (drives, folders, files) and
// arranged by the rules in folder_lists; each remembers which folder its rows open. The model's
// lines are written from the folder, so the change handlers read the same items the user sees.
// Windows builds only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dialogs/control_model.h"
#include "dialogs/folder_lists.h"

namespace velmora::dialogs {

class FolderControlWindows {
public:
    using WindowOf = std::function<HWND(const Control&)>;
    FolderControlWindows(Form& form, WindowOf windowOf) : form_(form), windowOf_(std::move(windowOf)) {}

    // Lists what the control's folder holds and writes it into its window; false for a kind
    // that is not a folder control. A shell tree whose own selection is being written into the
    // model (echo) keeps its items.
    bool Fill(Control& control, bool echo);
    // The folder a row of a directory list or shell combo box opens; none outside its rows.
    std::optional<std::string> RowFolder(const Control& control, std::ptrdiff_t row) const;
    // The folder (or file) of a shell tree item or shell list row, by its index.
    std::optional<std::string> ShellPath(const Control& control, std::ptrdiff_t index) const;
    // A shell tree item's subfolders, listed when the user opens it.
    void ListShellChildren(const Control& control, HWND tree, HTREEITEM item, const std::string& path);
    // A filter box's choice becomes the mask of its file list, which lists its folder again.
    void ApplyFileFilter(Control& filterBox);

private:
    std::string shownFolder(const Control& control) const;
    void fillShellTree(const Control& control, const std::string& folder);
    HTREEITEM addShellItem(const Control& control, HWND tree, HTREEITEM parent, const FolderRow& row);

    Form& form_;
    WindowOf windowOf_;
    // The rows a directory list or shell combo box shows, with the folder each one opens.
    std::unordered_map<const Control*, std::vector<FolderRow>> rows_;
    // The folder of each item of a shell tree (an item's data is its position here), the path
    // of each row of a shell list.
    std::unordered_map<const Control*, std::vector<std::string>> shellPaths_;
};

} // namespace velmora::dialogs
