// A setup's languages as authors write them — one readable file per language, <Language>.txt —
// and what the builder makes of them: the four line-aligned translation tables and the shared
// language files in the resource archive, and the language file appended to kel.lib. The
// readable form is described in docs/project-format.md.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::builder {

// One text of a page: the dialog file ("welcome.dfm") and the control; the form's own caption
// has the dialog file as its control.
struct PageText {
    std::string dialogFile;
    std::string control;
    std::string text;
};

// One translated statement parameter: its key (a statement GUID, or a localization variable's
// key) and slot.
struct StatementText {
    std::string key;
    int slot = 1;
    std::string text;
};

struct LanguageSource {
    std::string language;                        // the file's name without ".txt"
    std::map<std::size_t, std::string> messages; // message-table slot -> text
    std::vector<PageText> pages;
    std::vector<StatementText> statements;
};

// Parses a readable language file (UTF-8 or Windows-1252; the engine gets Windows-1252).
// Errors name the file as displayName and the line.
LanguageSource parseLanguageSource(std::string_view text, std::string language, std::string_view displayName);

// Reads every <Language>.txt of the folders, a later folder's entries replacing an earlier
// one's for the same language; languages in the order of their names.
std::vector<LanguageSource> readLanguageSources(const std::vector<std::string>& folders);

// The text-bearing properties (Caption, Text) of every page definition in a folder of binary
// .dfm files: the texts a language without its own translation keeps.
std::vector<PageText> pageDesignTexts(const std::string& folder);

struct LanguageFiles {
    std::vector<std::pair<std::string, std::string>> supportFiles;   // name in the support folder, content
    std::string languageFile;                                        // appended to kel.lib
};

// The tables for the languages: a row per page text (every design text, so that a page in a
// language with no translation for a control keeps its own text) and per statement slot. The
// default language's statement texts are the originals; a statement slot that a language lacks
// takes the original. The language file starts with the default language's block and ends
// with it as a named block, so a user whose Windows language is none of the setup's keeps it.
LanguageFiles buildLanguageFiles(const std::vector<LanguageSource>& languages, const std::vector<PageText>& designTexts,
                                 std::string_view defaultLanguage, std::string_view title);

} // namespace velmora::builder
