// The translation tables of a localized setup: four line-aligned lists in the support folder —
// the dialog file each line belongs to ("translations.Map"), its key (a control name or a
// statement GUID, "<Title>.mtx"), the original text ("translations.Original") and the text in
// one language ("translations.<language>").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace velmora::l10n {

// How statement texts are translated (the #LOCMODE# compiler variable).
enum class LocalizationMode : std::uint8_t {
    All,
    VariablesOnly,   // "VARSONLY": only the keys of localization variables
    NewOnly,         // "NEWONLY": only a text still equal to its original
};
LocalizationMode ParseLocalizationMode(std::string_view text);

struct TranslationTables {
    std::vector<std::string> map;        // dialog file names
    std::vector<std::string> keys;
    std::vector<std::string> original;
    std::vector<std::string> language;

    // The translated text of a control of a dialog file (both ignoring case): the first match.
    // A row holds one line: the lines of a memo or a list are joined by "$NEWLINE$" in it.
    std::optional<std::string> DialogText(std::string_view dialogFile, std::string_view control) const;
    // The translated text of a statement parameter: the key's first line (ignoring case) plus
    // slot - 1, subject to the mode; none leaves the text as it is. The caller expands the
    // compiler variables of the result.
    std::optional<std::string> StatementText(std::string_view text, std::string_view key, int slot,
                                             LocalizationMode mode) const;
};

// Splits a table file into its lines (CR LF or LF).
std::vector<std::string> TableLines(std::string_view content);

// The translation tables' file names in the support folder.
inline constexpr std::string_view kMapTable = "translations.Map";
inline constexpr std::string_view kOriginalTable = "translations.Original";
inline constexpr std::string_view kLanguageTablePrefix = "translations.";
inline constexpr std::string_view kSharedLanguageFilePrefix = "shared.translations.";
inline constexpr std::string_view kKeyTableExtension = ".mtx";

// The four tables of a language from the support folder (with its trailing backslash); none
// when any of them is missing.
std::optional<TranslationTables> LoadTranslationTables(const FileSystem& files, const std::string& supportDir,
                                                       const std::string& title, const std::string& language);

// The setup language of a run and its tables: the interpreter translates statement texts with
// them, the pages their control texts. Empty language: the setup is not localized.
struct SetupTranslations {
    std::string language;
    TranslationTables tables;
};

} // namespace velmora::l10n
