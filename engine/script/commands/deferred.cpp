/*
 * Shared steps of the deferred statements: header finds the statement's command header in the
 * payload and raises when there is none, and so must come first. activate then marks the
 * statement's state TRUE and exports "A" + header, and each parameter value goes out through
 * exportProperty under the names exported builds.
 */
#include "script/commands/deferred.h"

#include "core/errors.h"
#include "script/interpreter.h"

namespace velmora::commands::deferred {

std::string header(Interpreter& in, std::size_t statement) {
    std::string found = commandHeader(in.payload(), statement);
    if (found.empty()) throw ScriptError("Unable to obtain command headers. Please rebuild your project.");
    return found;
}

void exportProperty(Interpreter& in, const std::string& name, const std::string& value) {
    in.Pending().QueuePendingProperty(name, value);
    // Name and value are recorded as two consecutive entries, the value with its newlines encoded.
    in.RecordedProperties().add(name);
    in.RecordedProperties().add(EncodeNewlines(value));
}

void activate(Interpreter& in, std::size_t statement, const std::string& header) {
    // A statement past the end of the state list is not marked, but its property is still
    // exported.
    if (statement < in.StatementStates().size()) in.StatementStates().set(statement, "TRUE");
    exportProperty(in, "A" + header, "TRUE");
}

// Header "H" and n 2 give "PH_2".
std::string exported(const std::string& header, int n) { return "P" + header + "_" + std::to_string(n); }

std::string textPath(Interpreter& in, const std::string& text) { return in.Vars().ExpandPath(in.Vars().ExpandText(text)); }

std::string localized(Interpreter& in, std::size_t statement, std::size_t k, int slot) {
    std::string value = in.Vars().ExpandText(in.Param(statement, k));
    if (in.CurrentLanguage().empty()) return value;
    return in.Vars().ExpandText(in.TranslateStatementText(value, in.StatementId(statement), slot));
}

} // namespace velmora::commands::deferred
