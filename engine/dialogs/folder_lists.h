// What the folder controls list, without windows: a directory list shows the levels of its
// folder from the drive down and then the folder's subfolders; a file list shows the files of
// its folder that match its mask.
#pragma once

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

} // namespace velmora::dialogs
