/*
 * Reads a statement's parameter k through in.Param and prepares it for the system commands:
 * substituted as text, as a path, or both, or parsed as a flag or 32-bit number after those steps;
 * the two store helpers write a result into the variable the parameter names.
 */
#include "script/commands/parameter_forms.h"

#include "core/integers.h"
#include "core/text.h"
#include "script/interpreter.h"

namespace velmora::commands::forms {

std::string text(Interpreter& in, std::size_t statement, std::size_t k) { return in.Vars().ExpandText(in.Param(statement, k)); }
std::string path(Interpreter& in, std::size_t statement, std::size_t k) { return in.Vars().ExpandPath(in.Param(statement, k)); }
// Text substitution runs first, and the path preparation works on its result.
std::string textPath(Interpreter& in, std::size_t statement, std::size_t k) {
    return in.Vars().ExpandPath(in.Vars().ExpandText(in.Param(statement, k)));
}
bool flag(Interpreter& in, std::size_t statement, std::size_t k) { return ParseBool(in.Param(statement, k)); }
bool pathFlag(Interpreter& in, std::size_t statement, std::size_t k) { return ParseBool(path(in, statement, k)); }
std::int32_t pathNumber(Interpreter& in, std::size_t statement, std::size_t k) { return toInt32(path(in, statement, k)); }

void storeNamedIfGiven(Interpreter& in, std::size_t statement, std::size_t k, const std::string& value) {
    const std::string name = in.Param(statement, k);
    if (!name.empty()) in.Vars().StoreResult(name, value);
}

// When StripReference yields an empty name, the parameter as stored is used; either way the name
// is upper-cased before the store.
void storeReferenced(Interpreter& in, std::size_t statement, std::size_t k, const std::string& value) {
    const std::string stored = in.Param(statement, k);
    const std::string name = StripReference(stored);
    in.Vars().StoreResult(velmora::text::upper(name.empty() ? stored : name), value);
}

} // namespace velmora::commands::forms
