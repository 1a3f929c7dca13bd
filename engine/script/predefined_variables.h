// The predefined variables: the one list of the names the engine defines before the first
// statement. The compile pass declares each row's compile-time name; the interpreter's prologue
// defines the rows of its phases, in list order, with the value their source names.
#pragma once

#include <span>
#include <string_view>

namespace velmora {

enum class PredefinedPhase {
    PreInitialization,   // before the cache bootstrap
    Bootstrap,           // set by the cache bootstrap (components/maintenance), not by the prologue
    Initialization,      // the prologue's "Initialization" list
};

// Where a prologue variable's start value comes from.
enum class PredefinedSource {
    Literal,             // the row's literal text
    KeepOrEmpty,         // empty, and only when the variable does not exist yet
    AllUsers,            // BoolText(the user is an administrator)
    ExeFile, ExeDir, RootDir,
    RegisteredOwner, RegisteredOrganization,
    Title, Company, Version,
    Silent, LogFile, CommandTail,
    SelfExtractorFolder, SelfExtractorFile, GroupPolicyFolder,
    Date, Time, TempDir, SupportDir, PackagePath, Language,
    SetElsewhere,        // Bootstrap rows: the cache bootstrap computes them
};

struct PredefinedVariable {
    std::string_view name;          // as the run defines it
    // As the compile pass declares it; empty when the pass does not declare it. Three names
    // differ from the run-time ones (QORV_COMPRESSCACHE for QORV_COMPRESS_INSTALLER_CACHE, ...):
    // a condition on the run-time spelling needs a declaration of its own.
    std::string_view compileName;
    PredefinedPhase phase;
    PredefinedSource source;
    std::string_view literal = {};
};

// In definition order within each phase.
std::span<const PredefinedVariable> predefinedVariables();

} // namespace velmora
