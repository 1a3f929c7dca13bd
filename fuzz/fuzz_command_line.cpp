// Fuzzes the command line parser: any text gives a command line whose assignments are name and
// value pairs with upper-cased names, whose tail is the text after the program path, and which
// parses the same way again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bootstrap/command_line.h"
#include "core/text.h"
#include "fuzz_check.h"

using namespace velmora;
using velmora::fuzz::check;

namespace {


} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const CommandLine cl = parseCommandLine(raw);
    check(cl.assignments.size() % 2 == 0);
    for (std::size_t i = 0; i < cl.assignments.size(); i += 2) check(cl.assignments[i] == text::upper(cl.assignments[i]));
    check(cl.tail == commandLineTail(raw));
    splitCommandLine(raw);
    const CommandLine again = parseCommandLine(raw);
    check(again.silent == cl.silent && again.update == cl.update && again.logFile == cl.logFile &&
          again.sourceOverride == cl.sourceOverride && again.groupPolicyPath == cl.groupPolicyPath &&
          again.selfExtractorPath == cl.selfExtractorPath && again.assignments == cl.assignments);
    return 0;
}
