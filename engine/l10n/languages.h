// Language names and Windows language identifiers as the engine spells them, and the language
// file: one block of message-table lines, then named blocks, read until the user's language.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velmora::l10n {

inline constexpr std::uint16_t kEnglish = 1033;

// The identifier of a name from the engine's table (ignoring case); English for any other name.
std::uint16_t LanguageId(std::string_view name);

// The name of an identifier. One outside the table is looked up by its English language name
// (englishName: Windows' name of the identifier's language, empty when unknown) mapped back
// through the table; a name that maps to nothing but English gives the empty name.
std::string LanguageName(std::uint16_t id, const std::function<std::string(std::uint16_t)>& englishName = {});

// Applies a language file to the message table: its first block, then each named block until
// the one named userLanguage (ignoring case). A block cut short (the file ends inside it) is not
// applied, and reading stops there. Lines end with CR LF (a bare LF is accepted).
void LoadLanguageFile(std::string_view content, std::string_view userLanguage);

} // namespace velmora::l10n
