/*
 * Converts between the engine's language names and Windows identifiers through one fixed table,
 * and applies a language file to the message table block by block. Each block is kMessageSlots
 * lines, read one at a time with nextLine.
 */
#include "l10n/languages.h"

#include <array>
#include <utility>
#include <vector>

#include "core/text.h"
#include "state/message_table.h"

namespace velmora::l10n {
namespace {

constexpr std::array<std::pair<std::uint16_t, std::string_view>, 35> kLanguages = {{
    {1025, "Arabic"}, {1027, "Catalan"}, {1028, "Chinese (Taiwan)"}, {2052, "Chinese (PRC)"}, {1029, "Czech"},
    {1030, "Danish"}, {1031, "German"}, {1032, "Greek"}, {1033, "English"}, {3082, "Spanish"}, {1036, "French"},
    {1038, "Hungarian"}, {1040, "Italian"}, {1041, "Japanese"}, {1042, "Korean"}, {1063, "Lithuanian"},
    {1062, "Latvian"}, {1043, "Dutch"}, {1044, "Norwegian"}, {1045, "Polish"}, {1046, "Portugese (Brazil)"},
    {2070, "Portugese (Portugal)"}, {1048, "Romanian"}, {1049, "Russian"}, {1050, "Croatian"}, {1051, "Slovak"},
    {1053, "Swedish"}, {1054, "Thai"}, {1055, "Turkish"}, {1060, "Slovenian"}, {1066, "Vietnamese"},
    {1069, "Basque"}, {1061, "Estonian"}, {1035, "Finnish"}, {1037, "Hebrew"},
}};

// The next line of content from pos (CR LF or LF ended); false at the end.
bool nextLine(std::string_view content, std::size_t& pos, std::string& line) {
    if (pos >= content.size()) return false;
    std::size_t end = content.find('\n', pos);
    if (end == std::string_view::npos) end = content.size();
    std::string_view text = content.substr(pos, end - pos);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    line.assign(text);
    // With no final line break, pos passes the end and the next call returns false. A trailing
    // break yields no extra empty line.
    pos = end + 1;
    return true;
}

} // namespace

std::uint16_t LanguageId(std::string_view name) {
    for (const auto& [id, spelled] : kLanguages)
        if (text::equalsIgnoreCase(spelled, name)) return id;
    // Unknown and empty names both fall back to English, so a caller cannot tell them apart from
    // "English".
    return kEnglish;
}

std::string LanguageName(std::uint16_t id, const std::function<std::string(std::uint16_t)>& englishName) {
    for (const auto& [known, spelled] : kLanguages)
        if (known == id) return std::string(spelled);
    if (!englishName) return {};
    const std::uint16_t mapped = LanguageId(englishName(id));
    // The recursion cannot loop, because mapped is a table entry that the first loop finds. E.g.
    // an unlisted id whose englishName is "Dutch" maps to 1043 and returns "Dutch".
    return mapped == kEnglish ? std::string() : LanguageName(mapped);
}

void LoadLanguageFile(std::string_view content, std::string_view userLanguage) {
    std::size_t pos = 0;
    std::string line;
    // A block takes effect only when all its lines are there: whatever follows the last whole
    // block (padding, or a signature appended to the library) is never shown as texts.
    std::vector<std::string> lines(kMessageSlots);
    auto readBlock = [&] {
        for (std::string& l : lines)
            if (!nextLine(content, pos, l)) return false;
        for (std::size_t slot = 1; slot <= kMessageSlots; ++slot)
            if (slot < 91 || slot > 111) SetMessageText(slot, lines[slot - 1]);   // 91..111: format only
        return true;
    };
    if (!readBlock()) return;
    while (nextLine(content, pos, line)) {
        const bool wanted = text::equalsIgnoreCase(line, userLanguage);
        // The block after each name line is applied before the name is checked, so the wanted
        // block is the last one applied. If no name matches, every block is applied and the file's
        // last block wins. E.g. with blocks unnamed, German and French and the user language
        // "German", only the first two are applied.
        if (!readBlock() || wanted) return;
    }
}

} // namespace velmora::l10n
