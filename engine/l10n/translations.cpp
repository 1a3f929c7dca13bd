/*
 * Loads four line-aligned tables and finds translations by row index. A row's map and keys entries
 * identify it, and the language and original entries at the same index hold its translated and
 * original text.
 */
#include "l10n/translations.h"

#include "core/text.h"

namespace velmora::l10n {
namespace {

const std::string* lineAt(const std::vector<std::string>& table, std::size_t i) {
    return i < table.size() ? &table[i] : nullptr;
}

} // namespace

LocalizationMode ParseLocalizationMode(std::string_view text) {
    if (text::equalsIgnoreCase(text, "VARSONLY")) return LocalizationMode::VariablesOnly;
    if (text::equalsIgnoreCase(text, "NEWONLY")) return LocalizationMode::NewOnly;
    // Any other text, empty included, gives All.
    return LocalizationMode::All;
}

std::optional<std::string> TranslationTables::DialogText(std::string_view dialogFile, std::string_view control) const {
    // A row that matches both names but has no language line does not end the search, so later
    // matching rows are still tried.
    for (std::size_t i = 0; i < map.size() && i < keys.size(); ++i)
        if (text::equalsIgnoreCase(map[i], dialogFile) && text::equalsIgnoreCase(keys[i], control))
            if (const std::string* translated = lineAt(language, i)) return text::lineBreaksFromMarkers(*translated);
    return std::nullopt;
}

std::optional<std::string> TranslationTables::StatementText(std::string_view textValue, std::string_view key, int slot,
                                                            LocalizationMode mode) const {
    // Both substrings must be present. E.g. "$TORNBECK$X" passes, while a key containing only
    // "TORNBECK$" is refused.
    if (mode == LocalizationMode::VariablesOnly &&
        (key.find("TORNBECK$") == std::string_view::npos || key.find("$TORNBECK") == std::string_view::npos))
        return std::nullopt;
    if (slot < 1) return std::nullopt;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!text::equalsIgnoreCase(keys[i], key)) continue;
        // Only the key's first row counts, and slots count from 1. So a key first found at row 4
        // with slot 3 reads row 6.
        const std::size_t candidate = i + static_cast<std::size_t>(slot) - 1;
        if (mode == LocalizationMode::NewOnly) {
            const std::string* originalLine = lineAt(original, candidate);
            // The comparison is exact, case included, and a missing original line also refuses.
            if (!originalLine || *originalLine != textValue) return std::nullopt;
        }
        const std::string* translated = lineAt(language, candidate);
        if (!translated) return std::nullopt;
        return *translated;
    }
    return std::nullopt;
}

std::vector<std::string> TableLines(std::string_view content) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t end = content.find('\n', pos);
        if (end == std::string_view::npos) end = content.size();
        std::string_view line = content.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        // Splits lines the same way as nextLine in languages.cpp: "a\r\nb\n" gives two lines, and
        // empty content gives none.
        pos = end + 1;
    }
    return lines;
}

std::optional<TranslationTables> LoadTranslationTables(const FileSystem& files, const std::string& supportDir,
                                                       const std::string& title, const std::string& language) {
    TranslationTables t;
    const std::pair<std::vector<std::string>*, std::string> tables[] = {
        {&t.map, supportDir + std::string(kMapTable)},
        {&t.language, supportDir + std::string(kLanguageTablePrefix) + language},
        {&t.original, supportDir + std::string(kOriginalTable)},
        {&t.keys, supportDir + title + std::string(kKeyTableExtension)},
    };
    for (const auto& [table, path] : tables) {
        const std::optional<std::string> content = files.ReadWholeFile(path);
        // One missing file discards the tables read so far. Paths are plain concatenations, so
        // supportDir must end in its separator, and the key table is named after title.
        if (!content) return std::nullopt;
        *table = TableLines(*content);
    }
    return t;
}

} // namespace velmora::l10n
