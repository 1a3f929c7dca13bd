// Fuzzes the compile pass. The input is a script, one statement per line:
// "name|flag|parameter 1|parameter 2|...". Whatever the script, the pass must resolve every
// statement to the registry's id of its name, report an index that is a statement, the END
// count mismatch or acceptance, keep one state per statement it reached, and give the same
// verdict when run again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "script/command_registry.h"
#include "script/compiler.h"
#include "fuzz_check.h"

using namespace velmora;
using velmora::fuzz::check;

namespace {


std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    TextList names, flags;
    std::vector<std::vector<std::string>> parameters;
    for (const std::string& line : split(input, '\n')) {
        std::vector<std::string> fields = split(line, '|');
        names.add(fields[0]);
        flags.add(fields.size() > 1 ? fields[1] : std::string());
        parameters.emplace_back(fields.size() > 2 ? fields.begin() + 2 : fields.end(), fields.end());
    }
    const StatementParameterReader reader = [&](std::size_t i, std::size_t k) {
        check(i < parameters.size());
        return k >= 1 && k <= parameters[i].size() ? parameters[i][k - 1] : std::string();
    };

    const CompileResult result = CompileScript(names, flags, reader);
    const std::size_t count = names.size();
    check(result.commands.size() == count);
    for (std::size_t i = 0; i < count; ++i) check(result.commands[i] == commandId(names[i]));
    check(result.accepted() == (result.message == "Script compiled successfully"));
    check(result.index == CompileResult::kAccepted || result.index == CompileResult::kEndCountMismatch ||
          (result.index >= 0 && static_cast<std::size_t>(result.index) < count));
    check(result.statementStates.size() <= count);
    if (result.accepted()) check(result.statementStates.size() == count);
    for (const std::string& state : result.statementStates) check(state == "SKIP" || state == "FALSE");
    for (const std::string& label : result.labelTable) check(label == text::upper(label));

    const CompileResult again = CompileScript(names, flags, reader);
    check(again.index == result.index && again.message == result.message &&
          again.statementStates == result.statementStates && again.labelTable == result.labelTable);
    return 0;
}
