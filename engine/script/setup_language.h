// The setup language of a run: the choice at the start (the language dialog, or the language a
// maintenance or patch run's installation saved), and the translation tables of the language
// LANGUAGE names, loaded again whenever the script changes it.
#pragma once

#include <optional>
#include <string>

namespace velmora {

class Interpreter;

class SetupLanguage {
public:
    // Sets LANGUAGE and the run's language; false when the user cancelled the language dialog.
    bool choose(Interpreter& in);
    // Called before every statement with LANGUAGE's value: loads that language's tables when
    // they are not the ones loaded.
    void follow(Interpreter& in, const std::string& language) {
        if (!language.empty() && language != loaded_) load(in, language);
    }

private:
    void load(Interpreter& in, const std::string& language);

    std::optional<std::string> loaded_;   // none: no language loaded in this run yet
};

} // namespace velmora
