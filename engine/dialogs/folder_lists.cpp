/*
 * Builds the rows shown by the folder and shell controls from plain strings, with no state kept
 * between calls. Folder paths are split at backslashes into levels, names are sorted ignoring
 * case, and file names are tested against wildcard masks separated by ";". DirectoryRows and
 * CurrentRow agree on the index of the folder's own row, and ShellComboRows relies on that to mark
 * its current row among the drives. ListShellFolder reuses FileListNames with the mask "*" to sort
 * files.
 */
#include "dialogs/folder_lists.h"

#include <algorithm>

#include "core/text.h"

namespace velmora::dialogs {
namespace {

// One step of indentation per folder level; DirectoryRows adds it once for each level it emits.
constexpr std::string_view kIndent = "   ";

// Splits a path at backslashes and drops empty pieces, so "C:\A\B\" and "C:\A\B" both give "C:",
// "A", "B", and a doubled backslash adds no level.
std::vector<std::string> levels(std::string_view folder) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < folder.size()) {
        std::size_t end = folder.find('\\', start);
        if (end == std::string_view::npos) end = folder.size();
        if (end > start) parts.emplace_back(folder.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool lessIgnoringCase(const std::string& a, const std::string& b) { return text::compareIgnoreCase(a, b) < 0; }

// '?' matches any one character and '*' any run, with letters compared in upper case. On a
// mismatch, matching returns to the last '*' and lets it take one more character. For "*.txt"
// against "a.txt", the star first takes nothing and fails on 'a', then takes "a", and the rest
// matches.
bool wildcardMatch(std::string_view name, std::string_view pattern) {
    std::size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || text::toUpper(pattern[p]) == text::toUpper(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Trailing stars match nothing, so "abc" matches "abc*".
    return p == pattern.size();
}

} // namespace

// For "C:\A\" with subfolder "b", the rows are "C:\" (path "C:\"), "   A" (path "C:\A\"), then "
// b" (path "C:\A\b\").
std::vector<FolderRow> DirectoryRows(std::string_view folder, std::vector<std::string> subfolders) {
    std::vector<FolderRow> rows;
    std::string path;
    std::string indent;
    for (const std::string& level : levels(folder)) {
        path += level + "\\";
        // Only the first level, the drive, keeps its backslash in the text; every path ends with
        // one.
        rows.push_back({indent + (rows.empty() ? level + "\\" : level), path});
        indent += kIndent;
    }
    std::sort(subfolders.begin(), subfolders.end(), lessIgnoringCase);
    for (const std::string& name : subfolders) rows.push_back({indent + name, path + name + "\\"});
    return rows;
}

// The three levels of "C:\A\B" give row 2; an empty folder gives 0, not -1.
std::size_t CurrentRow(std::string_view folder) {
    const std::size_t count = levels(folder).size();
    return count == 0 ? 0 : count - 1;
}

bool MatchesFileMask(std::string_view name, std::string_view mask) {
    std::size_t start = 0;
    // The '<=' lets the piece after a final ';' be read. Empty pieces, as from "*.txt;", match
    // nothing, so an empty mask rejects every name.
    while (start <= mask.size()) {
        std::size_t end = mask.find(';', start);
        if (end == std::string_view::npos) end = mask.size();
        std::string_view one = mask.substr(start, end - start);
        while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
        while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
        // "*.*" names every file, also one without a dot.
        if (one == "*.*" || (!one.empty() && wildcardMatch(name, one))) return true;
        start = end + 1;
    }
    return false;
}

std::vector<std::string> FileListNames(std::vector<std::string> names, std::string_view mask) {
    std::erase_if(names, [mask](const std::string& name) { return !MatchesFileMask(name, mask); });
    std::sort(names.begin(), names.end(), lessIgnoringCase);
    return names;
}

// "A|*.a|B" splits into "A", "*.a", "B": the pairs give A with *.a, then B with "*.*". An empty
// description drops its mask with it, and an empty filter gives no choices.
std::vector<FileFilter> ParseFileFilter(std::string_view filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t bar; (bar = filter.find('|', start)) != std::string_view::npos; start = bar + 1)
        parts.emplace_back(filter.substr(start, bar - start));
    parts.emplace_back(filter.substr(start));
    std::vector<FileFilter> filters;
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        if (parts[i].empty()) continue;
        const std::string mask = i + 1 < parts.size() && !parts[i + 1].empty() ? parts[i + 1] : "*.*";
        filters.push_back({parts[i], mask});
    }
    return filters;
}

std::string DriveRoot(char letter) { return std::string(1, text::toUpper(letter)) + ":\\"; }

FolderRows ShellComboRows(const std::vector<char>& drives, std::string_view folder) {
    FolderRows out;
    for (char drive : drives) {
        const std::string root = DriveRoot(drive);
        // A drive other than folder's gets its root alone; folder's drive gets its root followed
        // by the levels down to folder.
        if (folder.empty() || text::toUpper(folder[0]) != root[0]) {
            out.rows.push_back({root, root});
            continue;
        }
        std::vector<FolderRow> levels = DirectoryRows(folder, {});
        // With drives a, c, d and folder "C:\A\B", "A:\" is row 0, c adds rows 1 to 3, current = 1
        // + 2 = 3, and "D:\" is row 4. With an empty folder, every drive gets only its root and
        // current stays -1.
        out.current = static_cast<std::ptrdiff_t>(out.rows.size() + CurrentRow(folder));
        out.rows.insert(out.rows.end(), levels.begin(), levels.end());
    }
    return out;
}

DriveItems DriveComboItems(const std::vector<char>& drives, std::string_view folder, bool upperCase) {
    DriveItems out;
    for (char drive : drives) {
        const std::string shown = std::string(1, drive) + ":";
        // The letter is compared ignoring case; with no match, current stays -1.
        if (!folder.empty() && text::toUpper(folder[0]) == text::toUpper(drive))
            out.current = static_cast<std::ptrdiff_t>(out.items.size());
        out.items.push_back(upperCase ? text::upper(shown) : text::lower(shown));
    }
    return out;
}

ShellListRows ListShellFolder(std::string_view folder, std::vector<std::string> subfolders,
                              std::vector<std::string> files) {
    ShellListRows out;
    // An empty folder lists nothing.
    if (folder.empty()) return out;
    std::string location(folder);
    // A missing trailing backslash is added, so "C:\A" and "C:\A\" give the same paths.
    if (location.back() != '\\') location += '\\';
    std::sort(subfolders.begin(), subfolders.end(), lessIgnoringCase);
    for (std::string& name : subfolders) {
        out.paths.push_back(location + name + "\\");
        out.names.push_back(std::move(name));
    }
    // The mask "*" matches every name, even an empty one, so this only sorts the files. Their
    // paths, unlike the folders', end without a backslash.
    for (std::string& file : FileListNames(std::move(files), "*")) {
        out.paths.push_back(location + file);
        out.names.push_back(std::move(file));
    }
    return out;
}

std::vector<FolderRow> ShellTreeChildren(std::string_view path, std::vector<std::string> subfolders) {
    std::sort(subfolders.begin(), subfolders.end(), lessIgnoringCase);
    std::vector<FolderRow> rows;
    // Each child's path is path followed directly by the name, so path is expected to end with a
    // backslash, as FolderRow paths do.
    for (const std::string& name : subfolders) rows.push_back({name, std::string(path) + name + "\\"});
    return rows;
}

std::vector<std::string> FolderLevels(std::string_view folder) {
    std::vector<std::string> out;
    const std::vector<std::string> parts = levels(folder);
    if (parts.empty()) return out;
    // The root "C:\" starts the path but is not listed; a folder that is only a drive gives
    // nothing.
    std::string path = parts[0] + "\\";
    for (std::size_t i = 1; i < parts.size(); ++i) {
        path += parts[i] + "\\";
        out.push_back(path);
    }
    return out;
}

} // namespace velmora::dialogs
