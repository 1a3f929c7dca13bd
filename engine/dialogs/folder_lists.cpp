#include "dialogs/folder_lists.h"

#include <algorithm>

#include "core/text.h"

namespace velmora::dialogs {
namespace {

constexpr std::string_view kIndent = "   ";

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
    return p == pattern.size();
}

} // namespace

std::vector<FolderRow> DirectoryRows(std::string_view folder, std::vector<std::string> subfolders) {
    std::vector<FolderRow> rows;
    std::string path;
    std::string indent;
    for (const std::string& level : levels(folder)) {
        path += level + "\\";
        rows.push_back({indent + (rows.empty() ? level + "\\" : level), path});
        indent += kIndent;
    }
    std::sort(subfolders.begin(), subfolders.end(), lessIgnoringCase);
    for (const std::string& name : subfolders) rows.push_back({indent + name, path + name + "\\"});
    return rows;
}

std::size_t CurrentRow(std::string_view folder) {
    const std::size_t count = levels(folder).size();
    return count == 0 ? 0 : count - 1;
}

bool MatchesFileMask(std::string_view name, std::string_view mask) {
    std::size_t start = 0;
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

} // namespace velmora::dialogs
