// The user's Windows languages as the engine names them: the language of the user's locale
// (which block of the language file applies) and the user's default language (where the
// language dialog starts).
#pragma once

#include <string>

namespace velmora::l10n {

struct UserLanguages {
    std::string language;          // LOCALE_ILANGUAGE of the user's locale, by name
    std::string defaultLanguage;   // LOCALE_IDEFAULTLANGUAGE of the user's locale, by name
};

// Empty names where the language has no name in the engine's table (English (United Kingdom),
// and every language on the native build, which has no Windows locale).
UserLanguages ReadUserLanguages();

} // namespace velmora::l10n
