// The script's prologue: the fresh store with the predefined variables of the start, those
// defined once the installation cache has decided the kind of run, and the activation property
// every system-changing statement starts with.
#pragma once

#include <optional>
#include <string>

#include "platform/system_info.h"
#include "script/predefined_variables.h"

namespace velmora {

class Interpreter;

class ScriptPrologue {
public:
    // Clears the store and the component model, takes the command line's assignments and silent
    // mode, clears the worker channel and defines the variables of the pre-initialization phase.
    void startStore(Interpreter& in);
    // The variables of the initialization phase (after the cache bootstrap).
    void defineInitializationVariables(Interpreter& in);
    // Every system-changing statement starts inactive; running it turns its property on.
    static void queueActivationProperties(Interpreter& in);

private:
    std::string predefinedValue(Interpreter& in, const PredefinedVariable& variable);
    const platform::RegisteredOwner& registeredOwner(Interpreter& in);

    // Owner and organisation come from one registry read per run.
    std::optional<platform::RegisteredOwner> registeredOwner_;
};

} // namespace velmora
