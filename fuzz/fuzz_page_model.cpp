// Any page text that reads must build a page, bind, evaluate rules and unbind without a fault:
// the input is a text form, optionally followed by a line "---" and rule lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "components/component_model.h"
#include "dialogs/dialog_pages.h"
#include "forms/form_text.h"
#include "dialogs/page_rules.h"
#include "platform/file_system.h"

using namespace velmora;

// Splits the input at its first "\n---\n": for "object A\nend\n---\nr1\nr2" the form text is
// "object A\nend" and the rules are "r1\nr2". Without the separator, substr(0, npos) keeps the
// whole input as form text and the rules stay empty.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find("\n---\n");
    const std::string_view formText = input.substr(0, split);
    // The 5 skips the separator's five characters.
    const std::string_view rules = split == std::string_view::npos ? std::string_view() : input.substr(split + 5);
    std::unique_ptr<dialogs::Form> form;
    try {
        // Only FormError ends a run early; any other exception leaves the function and is reported
        // by the fuzzer.
        form = dialogs::Form::FromDefinition(forms::ParseFormText(formText), "page.dfm");
    } catch (const forms::FormError&) {
        return 0;
    }
    std::vector<std::string> lines;
    std::size_t pos = 0;
    // Splits the rules on '\n'; when no newline is left, find gives npos and min turns it into the
    // text's end. "a\n\nb" gives "a", "", "b", while a final newline adds no empty line because
    // pos then equals the size.
    while (pos < rules.size()) {
        const std::size_t end = std::min(rules.find('\n', pos), rules.size());
        lines.emplace_back(rules.substr(pos, end - pos));
        pos = end + 1;
    }
    form->rules = dialogs::RulesCommaText(lines);

    // Static, so the variables and components are built once and shared by every run; only these
    // two names are stored again each run.
    static TVariableManager vars;
    static ComponentModel components(TextList{"A", "1024", "A\\B", "2048"});
    vars.StoreValue("TARGETDIR", "Z:\\no\\such\\folder");
    vars.StoreValue("BOUND", "1\r\n2");
    dialogs::PageTranslations noLanguage;
    // The size lookup answers 0 for any text.
    dialogs::DialogPages pages(dialogs::PageServices{vars, components, localFileSystem(),
                                                     [](const std::string&) { return std::int64_t{0}; }, noLanguage});
    pages.InitDialogEngine("/nonexistent-support/");
    dialogs::Form& page = pages.AddDialog("1", std::move(form));
    // Binding, raising every event on every control, unbinding and binding again checks that a
    // page can be bound a second time after unbinding.
    pages.BindDialog("1");
    for (const auto& control : page.components())
        for (std::size_t e = 0; e < dialogs::kControlEventCount; ++e)
            pages.RaiseEvent(*control, static_cast<dialogs::ControlEvent>(e));
    pages.UnbindDialog("1");
    pages.BindDialog("1");
    return 0;
}
