// The choice of the setup language and the loading of its translation tables.
#include "script/setup_language.h"

#include "l10n/language_choice.h"
#include "l10n/languages.h"
#include "l10n/translations.h"
#include "l10n/user_language.h"
#include "script/interpreter.h"

namespace velmora {

// The language dialog is not offered in maintenance and patch runs: they keep the language the
// installation chose, saved in the installation cache.
bool SetupLanguage::choose(Interpreter& in) {
    l10n::SetupTranslations& translations = in.Setup().translations;
    const SetupPayload& payload = in.payload();
    translations = {};
    loaded_.reset();
    in.Vars().DefineVariable("LANGUAGE", "", AssignmentOrigin::Initialization);
    const std::string& support = in.Setup().supportDir;
    FileSystem& files = in.Services().files;
    if (!files.FileExists(support + payload.title + std::string(l10n::kKeyTableExtension))) return true;

    const l10n::OfferedLanguages offered = l10n::FindOfferedLanguages(files.FileNames(support), payload.defaultLanguage);
    if (offered.names.empty()) return true;
    if (offered.defaultOffered) translations.language = payload.defaultLanguage;
    const bool maintenance = ParseBool(in.Vars().FetchValue("MAINTENANCE"));
    const std::string patchPath = in.PatchPath();
    const bool patch = !patchPath.empty() && files.FileExists(patchPath);
    if (payload.chooseLanguage && !maintenance && !patch) {
        const std::size_t start =
            l10n::StartingLanguage(offered.names, l10n::ReadUserLanguages().defaultLanguage, payload.defaultLanguage);
        std::size_t chosen = start;
        if (!in.Silent()) {
            const std::optional<std::size_t> answer = in.Services().dialogs.ChooseSetupLanguage(offered.names, start);
            if (!answer || *answer >= offered.names.size()) return false;
            chosen = *answer;
        }
        translations.language = offered.names[chosen];
    }
    if (maintenance || patch) {
        InstallationCache cache = in.Cache();
        if (const auto saved = files.ReadWholeFile(cache.StateFolder() + cache.BaseName() + ".lan")) {
            const std::vector<std::string> lines = l10n::TableLines(*saved);
            translations.language = lines.empty() ? std::string() : lines.front();
        }
    }
    in.Vars().DefineVariable("LANGUAGE", translations.language, AssignmentOrigin::Initialization);
    return true;
}

// A language whose tables are missing leaves the setup unlocalized, without a message. A shared
// language file of the language brings the engine's own texts along.
void SetupLanguage::load(Interpreter& in, const std::string& language) {
    l10n::SetupTranslations& translations = in.Setup().translations;
    loaded_ = language;
    const std::string& support = in.Setup().supportDir;
    FileSystem& files = in.Services().files;
    std::optional<l10n::TranslationTables> tables = l10n::LoadTranslationTables(files, support, in.payload().title, language);
    if (!tables) {
        translations = {};
        return;
    }
    translations.tables = std::move(*tables);
    const std::string shared = support + std::string(l10n::kSharedLanguageFilePrefix) + language;
    if (const std::optional<std::string> content = files.ReadWholeFile(shared))
        l10n::LoadLanguageFile(*content, l10n::ReadUserLanguages().language);
}

} // namespace velmora
