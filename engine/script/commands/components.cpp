// The component commands: defining, deleting, hiding and locking components, reading and
// setting their selection and sizes, and saving and loading the feature selections.
#include "components/cache.h"
#include "components/component_model.h"
#include "platform/redirection.h"
#include "script/command_parameters.h"
#include "script/commands/commands.h"
#include "script/interpreter.h"

namespace velmora::commands {
namespace {

// The component parameter expanded, and in a translated setup expanded again in the setup
// language.
std::string componentName(Interpreter& in, std::size_t n, std::size_t k) {
    // Both expansions use the same variables; the second one runs only when a language is active,
    // and it translates the already expanded name in slot 1 of the statement's texts, so a
    // translation can itself contain variable references.
    TVariableManager& v = in.Vars();
    std::string name = v.ExpandText(in.Param(n, k));
    if (!in.CurrentLanguage().empty()) name = v.ExpandText(in.TranslateStatementText(name, in.StatementId(n), 1));
    return name;
}

// The flag is read as written, with no variable substitution, unlike the names and sizes around
// it.
bool flag(Interpreter& in, std::size_t n, std::size_t k) { return ParseBool(in.Param(n, k)); }

} // namespace

void DefineComponent(Interpreter& in, std::size_t n) {
    using P = params::DefineComponent;
    TVariableManager& v = in.Vars();
    const std::string name = componentName(in, n, P::kComponent);
    // The description is translated in slot 2, after the component name's slot 1.
    std::string description = v.ExpandText(in.Param(n, P::kDescription));
    if (!in.CurrentLanguage().empty()) {
        description = v.ExpandText(in.TranslateStatementText(description, in.StatementId(n), 2));
        // The payload recorded the size under the untranslated name.
        in.Components().AddTranslatedSize(v.ExpandText(in.Param(n, P::kComponent)), name);
    }
    in.Components().DefineComponent(name, description, flag(in, n, P::kSelected));
}

void DeleteComponent(Interpreter& in, std::size_t n) {
    in.Components().DeleteComponent(componentName(in, n, params::DeleteComponent::kComponent));
}

void GetComponentState(Interpreter& in, std::size_t n) {
    using P = params::GetComponentState;
    // The result variable's name is taken as written; when it is empty the statement ends here,
    // and the component name is never expanded or translated.
    const std::string result = in.Param(n, P::kResultVariable);
    if (result.empty()) return;
    in.Vars().StoreResult(result, BoolText(in.Components().IsComponentSelected(componentName(in, n, P::kComponent))));
}

void SetComponentState(Interpreter& in, std::size_t n) {
    using P = params::SetComponentState;
    in.Components().SetComponentSelected(componentName(in, n, P::kComponent), flag(in, n, P::kSelected));
}

void GetComponentSpace(Interpreter& in, std::size_t n) {
    using P = params::GetComponentSpace;
    const std::string result = in.Param(n, P::kResultVariable);
    if (result.empty()) return;
    // The space is stored as the text the component model forms, not as a number.
    in.Vars().StoreResult(result, in.Components().ComponentSpaceText(componentName(in, n, P::kComponent)));
}

void SetComponentSpace(Interpreter& in, std::size_t n) {
    using P = params::SetComponentSpace;
    // The size is substituted but never translated.
    in.Components().SetComponentSpace(componentName(in, n, P::kComponent), in.Vars().ExpandText(in.Param(n, P::kSize)));
}

void SetComponentChoice(Interpreter& in, std::size_t n) {
    using P = params::SetComponentChoice;
    in.Components().SetComponentChoice(componentName(in, n, P::kComponent), flag(in, n, P::kChangeable));
}

void SetComponentVisibility(Interpreter& in, std::size_t n) {
    using P = params::SetComponentVisibility;
    in.Components().SetComponentVisibility(componentName(in, n, P::kComponent), flag(in, n, P::kVisible));
}

// The file goes where the script's platform mode says (64-bit mode reaches the 64-bit folders).
void SaveFeatureSelections(Interpreter& in, std::size_t n) {
    // The scope lives until the function returns, so both the path's resolution and the save run
    // under the script's platform mode.
    const platform::RedirectionScope redirection(in.Services().system, in.Switches().platformMode);
    const std::string path = redirection.path(in.Vars().ExpandText(in.Param(n, params::SaveFeatureSelections::kFile)));
    in.Cache().SaveState(path, true, true);
}

void LoadFeatureSelections(Interpreter& in, std::size_t n) {
    // Loading uses the same redirected path as saving, so a file saved in 64-bit mode is found
    // again only in 64-bit mode.
    const platform::RedirectionScope redirection(in.Services().system, in.Switches().platformMode);
    const std::string path = redirection.path(in.Vars().ExpandText(in.Param(n, params::LoadFeatureSelections::kFile)));
    in.Cache().LoadState(path, true, false);
}

} // namespace velmora::commands
