// What every deferred statement does: the package already holds its rows, guarded by the
// statement's activation property "A" + header; the statement switches that property on and
// hands its parameter values to the package as exported properties "P" + header + "_n".
#pragma once

#include <cstddef>
#include <string>

namespace velmora {
class Interpreter;
}

namespace velmora::commands::deferred {

// The statement's command header; raises "Unable to obtain command headers..." when the payload
// has none for it.
std::string header(Interpreter& in, std::size_t statement);

// Queues a property for the next installer run and records it for the installation cache.
void exportProperty(Interpreter& in, const std::string& name, const std::string& value);

// The statement ran: its state, then its activation property.
void activate(Interpreter& in, std::size_t statement, const std::string& header);

// The name of exported property n of a header: "P" + header + "_" + n.
std::string exported(const std::string& header, int n);

// A parameter substituted and then normalized as a path (which substitutes once more).
std::string textPath(Interpreter& in, const std::string& text);

// A localizable parameter: substituted, replaced by its translation for the statement and slot
// when a language is active, and substituted again.
std::string localized(Interpreter& in, std::size_t statement, std::size_t k, int slot);

} // namespace velmora::commands::deferred
