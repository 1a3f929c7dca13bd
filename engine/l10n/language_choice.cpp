/*
 * Turns support-folder file names into the list of offered languages, and StartingLanguage picks a
 * position in that list.
 */
#include "l10n/language_choice.h"

#include "core/text.h"
#include "l10n/translations.h"

namespace velmora::l10n {

OfferedLanguages FindOfferedLanguages(const std::vector<std::string>& fileNames, std::string_view defaultLanguage) {
    OfferedLanguages offered;
    for (const std::string& name : fileNames) {
        // A name no longer than the prefix would give an empty language, so it is skipped; e.g.
        // "translations.German" gives "German".
        if (name.size() <= kLanguageTablePrefix.size() ||
            !text::equalsIgnoreCase(std::string_view(name).substr(0, kLanguageTablePrefix.size()), kLanguageTablePrefix))
            continue;
        // The Map and Original tables share the prefix but hold no language.
        if (text::equalsIgnoreCase(name, kMapTable) || text::equalsIgnoreCase(name, kOriginalTable)) continue;
        if (text::upper(name).find("SHARED") != std::string::npos) continue;
        const std::string language = name.substr(kLanguageTablePrefix.size());
        if (!defaultLanguage.empty() && text::equalsIgnoreCase(language, defaultLanguage)) offered.defaultOffered = true;
        offered.names.push_back(language);
    }
    return offered;
}

std::size_t StartingLanguage(const std::vector<std::string>& names, std::string_view userDefault,
                             std::string_view defaultLanguage) {
    // The user default is tried first, then the project default, and an empty one is skipped. No
    // match, even with no names at all, gives 0.
    for (const std::string_view wanted : {userDefault, defaultLanguage}) {
        if (wanted.empty()) continue;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (text::equalsIgnoreCase(names[i], wanted)) return i;
    }
    return 0;
}

} // namespace velmora::l10n
