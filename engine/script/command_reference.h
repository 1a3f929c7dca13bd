// What an author needs to know about a command's parameters beyond their names: which must be
// given, which take a value from a fixed set (and the names those values go by), and a line on
// what each means. The builder checks projects against it, translates named values to the codes
// the engine reads and back again in `dump`, and writes docs/commands.md from it. Kept beside
// the command registry, keyed by CommandId, so the registry's rows stay one line each.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "script/command_registry.h"

namespace velmora {

// One allowed value of a parameter: the code the engine reads, its name (what `dump` writes),
// other spellings the builder accepts, and what it means.
struct NamedValue {
    std::string_view code;
    std::string_view name;
    std::string_view meaning;
    std::string_view alias = {};
};

struct ParameterReference {
    CommandId command;
    std::size_t parameter;                 // from 1
    std::string_view meaning;
    bool required = false;                 // an empty value is an error
    std::span<const NamedValue> values{};  // when not empty: the only values allowed
    // The slot a language file's [statement {GUID}] section translates this parameter in; 0: none.
    int translationSlot = 0;
};

struct CommandReference {
    CommandId command;
    std::string_view summary;
    std::string_view results = {};         // what it stores and where
};

std::span<const ParameterReference> parameterReferences();
std::span<const CommandReference> commandReferences();

// The reference of parameter k of a command, or null when there is none.
const ParameterReference* findParameterReference(CommandId command, std::size_t parameter);
// The reference of a command, or null.
const CommandReference* findCommandReference(CommandId command);

// The code for a value an author wrote: a name or alias of the parameter's values (letter case
// ignored) gives its code; any other text is returned unchanged.
std::string valueCode(const ParameterReference& parameter, std::string_view written);
// The name of a stored code; the code itself when it has none.
std::string valueName(const ParameterReference& parameter, std::string_view code);
// Whether a stored value is allowed: any value when the set is open, one of the codes, or a
// value that holds a variable reference (only known at run time).
bool valueAllowed(const ParameterReference& parameter, std::string_view code);
// "0 (equals, =), 1 (contains), ..." for messages and the reference.
std::string describeValues(const ParameterReference& parameter);

} // namespace velmora
