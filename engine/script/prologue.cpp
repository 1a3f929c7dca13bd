// The prologue's variables and activation properties.
#include "script/prologue.h"

#include "core/text.h"
#include "platform/file_utils.h"
#include "payload/payload.h"
#include "script/interpreter.h"
#include "state/worker_channel.h"

namespace velmora {

// Resets everything a previous run left behind before the new run's first variable is defined. The
// store is cleared, and the cached registry owner is dropped so this run reads it afresh. The
// store then takes the command-line assignments and silent mode, and the worker channel is
// cleared. The pre-initialization rows are defined last.
void ScriptPrologue::startStore(Interpreter& in) {
    TVariableManager& v = in.Vars();
    SetupContext& setup = in.Setup();
    v.ClearAll();
    registeredOwner_.reset();
    // The payload's sizes, and no component yet.
    setup.components = ComponentModel(in.payload().componentSizes);
    v.SetCommandLineAssignments(setup.commandLine.assignments);
    v.SetSilentMode(in.Silent());
    WorkerChannel(v).Clear();
    // Only the PreInitialization rows: TARGETDIR gets empty text, STARTMENU gets the payload title
    // and ALLUSERS gets the administrator check as boolean text.
    for (const PredefinedVariable& variable : predefinedVariables())
        if (variable.phase == PredefinedPhase::PreInitialization)
            v.DefineVariable(variable.name, predefinedValue(in, variable), AssignmentOrigin::PreInitialization);
}

// Runs after the cache bootstrap. Bootstrap rows are skipped here as well, so the values the
// bootstrap computed are not overwritten.
void ScriptPrologue::defineInitializationVariables(Interpreter& in) {
    TVariableManager& v = in.Vars();
    for (const PredefinedVariable& variable : predefinedVariables()) {
        if (variable.phase != PredefinedPhase::Initialization) continue;
        const std::string name(variable.name);
        // A KeepOrEmpty row that already exists keeps its value. Only a missing OVERRIDECACHE is
        // created, with empty text.
        if (variable.source == PredefinedSource::KeepOrEmpty && v.HasVariable(name)) continue;
        v.DefineVariable(name, predefinedValue(in, variable), AssignmentOrigin::Initialization);
    }
}

// Computed on first use, so USERNAME and USERCOMPANY share one read through the run's registry
// view until startStore resets the cache.
const platform::RegisteredOwner& ScriptPrologue::registeredOwner(Interpreter& in) {
    if (!registeredOwner_) registeredOwner_ = in.Services().system.registeredOwner(in.Switches().registryView);
    return *registeredOwner_;
}

// Maps a row's source to its start text. SetElsewhere falls out of the switch and gives empty
// text.
std::string ScriptPrologue::predefinedValue(Interpreter& in, const PredefinedVariable& variable) {
    const SetupContext& s = in.Setup();
    const SetupPayload& payload = in.payload();
    const CommandLine& cl = s.commandLine;
    switch (variable.source) {
    case PredefinedSource::Literal: return std::string(variable.literal);
    case PredefinedSource::KeepOrEmpty: return {};
    case PredefinedSource::AllUsers: return BoolText(in.Services().system.isAdministrator());
    case PredefinedSource::ExeFile: return s.exePath;
    // ExeDir and RootDir both take the engine's own folder.
    case PredefinedSource::ExeDir:
    case PredefinedSource::RootDir: return s.exeDir;
    case PredefinedSource::RegisteredOwner: return registeredOwner(in).owner;
    case PredefinedSource::RegisteredOrganization: return registeredOwner(in).organization;
    case PredefinedSource::Title: return payload.title;
    case PredefinedSource::Company: return payload.company;
    case PredefinedSource::Version: return payload.version;
    case PredefinedSource::Silent: return BoolText(in.Silent());
    case PredefinedSource::LogFile: return cl.logFile;
    case PredefinedSource::CommandTail: return cl.tail;
    case PredefinedSource::SelfExtractorFolder: return platform::folderPart(cl.selfExtractorPath);
    // The file name is whatever follows the folder part. With a folder part of 8 characters,
    // substr(8) keeps everything from the ninth character on.
    case PredefinedSource::SelfExtractorFile: return cl.selfExtractorPath.substr(platform::folderPart(cl.selfExtractorPath).size());
    case PredefinedSource::GroupPolicyFolder: return platform::folderPart(cl.groupPolicyPath);
    // Both go through the platform, which formats date and time at most once per second.
    case PredefinedSource::Date: return in.Services().platform.DateText();
    case PredefinedSource::Time: return in.Services().platform.TimeText();
    case PredefinedSource::TempDir: return s.tempDir;
    case PredefinedSource::SupportDir: return s.supportDir;
    case PredefinedSource::PackagePath: return in.PackagePath();
    case PredefinedSource::Language: return in.CurrentLanguage();
    case PredefinedSource::SetElsewhere: break;
    }
    return {};
}

// Walks every statement index of the payload. Statements with an empty command header are skipped.
// Each other statement queues the property "A" plus its header with the value FALSE, so a header
// "X1" gives "AX1" = FALSE. The name and then the value are added to the recorded properties, in
// that order.
void ScriptPrologue::queueActivationProperties(Interpreter& in) {
    const SetupPayload& payload = in.payload();
    for (std::size_t n = 0; n < payload.statementCount(); ++n) {
        const std::string header = commandHeader(payload, n);
        if (header.empty()) continue;
        in.Pending().QueuePendingProperty("A" + header, "FALSE");
        in.RecordedProperties().add("A" + header);
        in.RecordedProperties().add("FALSE");
    }
}

} // namespace velmora
