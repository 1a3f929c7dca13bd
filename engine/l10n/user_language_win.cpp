// The user's languages from the user default locale. A language the engine's table does not
// name is looked up by Windows' English name of it, so German (Switzerland) counts as German.
#include "l10n/user_language.h"

#include <windows.h>

#include <cstdint>

#include "l10n/languages.h"

namespace velmora::l10n {
namespace {

std::string localeText(LCID locale, LCTYPE what) {
    char buffer[128] = {};
    const int n = GetLocaleInfoA(locale, what, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer) : std::string();
}

std::string englishLanguageName(std::uint16_t id) { return localeText(MAKELCID(id, SORT_DEFAULT), LOCALE_SENGLANGUAGE); }

// The locale's identifier fields are hexadecimal text ("0407").
std::string languageOf(LCTYPE what) {
    const std::string hex = localeText(LOCALE_USER_DEFAULT, what);
    std::uint32_t id = 0;
    for (const char c : hex) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0 || id > 0xFFF) return {};
        id = id * 16 + static_cast<std::uint32_t>(digit);
    }
    if (hex.empty()) return {};
    return LanguageName(static_cast<std::uint16_t>(id), englishLanguageName);
}

} // namespace

UserLanguages ReadUserLanguages() { return {languageOf(LOCALE_ILANGUAGE), languageOf(LOCALE_IDEFAULTLANGUAGE)}; }

} // namespace velmora::l10n
