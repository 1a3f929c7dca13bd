// Which languages a setup offers: one translation table per language in the support folder,
// named "translations." + the language name, beside the shared Map and Original tables.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::l10n {

struct OfferedLanguages {
    std::vector<std::string> names;   // in the order the folder lists their tables
    bool defaultOffered = false;      // the project's own language has a table
};

// The languages of the support folder's file names (names, not paths). Only the file name is
// looked at: a support folder below a path containing "shared" still offers its languages.
OfferedLanguages FindOfferedLanguages(const std::vector<std::string>& fileNames, std::string_view defaultLanguage);

// Where the language dialog starts: the user's default language, else the project's default
// language, else the first one (all ignoring case).
std::size_t StartingLanguage(const std::vector<std::string>& names, std::string_view userDefault,
                             std::string_view defaultLanguage);

} // namespace velmora::l10n
