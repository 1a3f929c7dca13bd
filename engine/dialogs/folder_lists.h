// What the folder and shell controls list, without windows: a directory list shows the levels
// of its folder from the drive down and then the folder's subfolders; a file list shows the
// files of its folder that match its mask; the drive and shell boxes list the drives, a shell
// list a folder's subfolders and then its files. The window layer reads the system (drives,
// names) and shows what these give.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::dialogs {

struct FolderRow {
    std::string text;   // indented by level
    std::string path;   // the folder the row opens, with a trailing backslash
};

// The rows of a directory list for folder ("C:\Program Files\Sample\"): "C:\", "Program
// Files", "Sample", then the subfolders (names sorted ignoring case), each one level deeper.
// The row of folder itself is at index CurrentRow(rows).
std::vector<FolderRow> DirectoryRows(std::string_view folder, std::vector<std::string> subfolders);
// The row of the folder itself: the last of its levels.
std::size_t CurrentRow(std::string_view folder);

// Whether a file name matches a mask of wildcards separated by ";" ("*.txt;*.doc"; "*" and
// "?"; letter case ignored; "*.*" matches every name).
bool MatchesFileMask(std::string_view name, std::string_view mask);

// The names that match, sorted ignoring case.
std::vector<std::string> FileListNames(std::vector<std::string> names, std::string_view mask);

// One choice of a filter combo box.
struct FileFilter {
    std::string description;   // "Text files (*.txt)"
    std::string mask;          // "*.txt"
};

// A filter text: descriptions and masks alternating, separated by "|"
// ("Text files (*.txt)|*.txt|All files|*.*"). A description without its mask filters nothing
// out ("*.*"); empty descriptions are left out.
std::vector<FileFilter> ParseFileFilter(std::string_view filter);

// The root of a drive ("C:\\") from its letter, upper case.
std::string DriveRoot(char letter);

// Rows and the row of the current folder (-1 for none).
struct FolderRows {
    std::vector<FolderRow> rows;
    std::ptrdiff_t current = -1;
};

// A shell combo box: each drive's root; the drive of folder opened down to folder's own level,
// which is the current row.
FolderRows ShellComboRows(const std::vector<char>& drives, std::string_view folder);

// A drive box: each drive as "c:" (or "C:" upper case); the current row is folder's drive.
struct DriveItems {
    std::vector<std::string> items;
    std::ptrdiff_t current = -1;
};
DriveItems DriveComboItems(const std::vector<char>& drives, std::string_view folder, bool upperCase);

// A shell list: the folder's subfolders, then its files, each sorted ignoring case; the paths
// say which rows open a folder (those end with a backslash).
struct ShellListRows {
    std::vector<std::string> names;
    std::vector<std::string> paths;
};
ShellListRows ListShellFolder(std::string_view folder, std::vector<std::string> subfolders,
                              std::vector<std::string> files);

// The rows below a shell tree item of path: its subfolders sorted ignoring case, each with its
// own path.
std::vector<FolderRow> ShellTreeChildren(std::string_view path, std::vector<std::string> subfolders);

// The folders a shell tree opens to reach folder, below its drive's root ("C:\\A\\B" gives
// "C:\\A\\", "C:\\A\\B\\").
std::vector<std::string> FolderLevels(std::string_view folder);

} // namespace velmora::dialogs
