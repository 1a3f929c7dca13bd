// The interpreter: compiles the script, runs the prologue, walks the statements with
// If/Else If/Else/End skipping, labels and wizard loops, refreshes the engine settings from
// variables before every statement, and dispatches each statement to its handler. The seams of
// the system come in one ScriptServices value; what a command family keeps between statements
// is that family's own state (family_state.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "components/cache.h"
#include "components/component_model.h"
#include "core/text_list.h"
#include "msi/pending_properties.h"
#include "platform/platform_switches.h"
#include "script/command_registry.h"
#include "script/family_state.h"
#include "script/prologue.h"
#include "script/script_services.h"
#include "script/setup_context.h"
#include "script/setup_language.h"
#include "state/variables.h"

namespace velmora {

enum class ScriptOutcome {
    Completed,      // ran to its end or was ended by a statement
    Failed,         // a statement raised: the run-time error message was shown
    MediaFailed,    // media a statement needed could not be made present
    CompileFailed,  // the script does not compile: the process ends with exit code 314
    NotStarted,     // no package beside the engine, or the language choice was cancelled
};

class Interpreter {
public:
    // The run works on setup and vars (owned by the start-up) through services; packagePath is
    // the working copy of the package in the support folder.
    Interpreter(SetupContext& setup, TVariableManager& vars, const ScriptServices& services, std::string packagePath);

    ScriptOutcome RunScript();

    // --- for statement handlers ---
    // Parameter k (from 1) of statement n as stored.
    std::string Param(std::size_t statement, std::size_t k) const;
    const std::string& StatementName(std::size_t statement) const { return payload().statementNames[statement]; }
    // The statement's id; empty for a statement beyond a payload's (shorter) id list.
    const std::string& StatementId(std::size_t statement) const {
        static const std::string none;
        const TextList& ids = payload().statementIds;
        return statement < ids.size() ? ids[statement] : none;
    }
    bool IsPluginStatement(std::size_t statement) const { return statement < pluginStatements_.size() && pluginStatements_[statement]; }
    CommandId Command(std::size_t statement) const { return statement < commands_.size() ? commands_[statement] : CommandId::kNone; }
    TVariableManager& Vars() { return vars_; }
    SetupContext& Setup() { return setup_; }
    const SetupPayload& payload() const { return setup_.payload; }
    // The seams of the system, as the start-up (or a test) gave them.
    const ScriptServices& Services() const { return services_; }
    // The state a command family keeps between statements, made on its first use.
    template <class State>
    State& FamilyState() { return familyStates_.get<State>(); }
    bool Silent() const { return silent_; }
    // The current setup language (empty: no translation).
    const std::string& CurrentLanguage() const { return setup_.translations.language; }
    // The text of a parameter in the current setup language: the language table's line for the
    // key (a statement GUID or a localization variable's key) and slot, with compiler variables
    // expanded; the text itself when the tables have none (#LOCMODE# narrows what is translated).
    std::string TranslateStatementText(const std::string& text, const std::string& key, int slot) const;
    // Shows a progress text and position on the page on screen.
    void UpdateProgressDisplay(const std::string& text, int position);

    // The working copy of the package in the support folder.
    const std::string& PackagePath() const { return packagePath_; }
    // The patch beside it: the same name with ".msp"; empty without a package path.
    std::string PatchPath() const;

    // Run state shared by several families and the prologue: the 64-bit mode and registry view,
    // the installer properties queued and recorded, each statement's activation state, and the
    // page left on screen by a non-modal Display Dialog.
    platform::PlatformSwitches& Switches() { return switches_; }
    PendingProperties& Pending() { return pending_; }
    TextList& RecordedProperties() { return recordedProperties_; }
    TextList& StatementStates() { return statementStates_; }
    std::intptr_t NonModalWindow() const { return nonModalWindow_; }
    // The component model of the run.
    ComponentModel& Components() { return setup_.components; }
    // The installation cache, bound to this run's store, system, platform mode and recorded
    // properties ("Apply Changes" writes and removes it through this).
    InstallationCache Cache();

    // Control flow, for the block, dialog and jump handlers.
    void RunIf(std::size_t statement);
    void RunBlockStatement(std::size_t statement);
    void RunGoToLabel(std::size_t statement);
    void RunWizardLoop(std::size_t statement);
    void RunDisplayDialog(std::size_t statement);
    void RunHideDialog(std::size_t statement);

private:
    void mainLoop();   // returns at the end of the script or when a statement ends it
    void refreshFromVariables();
    void applyCacheOverride();
    bool chooseNextStatement();   // false when past the end
    StatementFlow dispatch(std::size_t statement);
    // Teaches the trace log the passwords a statement hands on (its parameters named Password),
    // the address passwords of the current web block and the proxy password.
    void learnStatementSecrets(std::size_t statement);
    void refreshProgress();
    void cleanUp();
    void reportRuntimeError(const std::exception& e);
    void reportMediaFailure(const std::exception& e);

    bool isActive(std::size_t statement) const;
    // The first active statement at or after from, outside every block nested in the current
    // one, whose command is one of wanted; the statement count when none.
    std::size_t findInBlock(std::size_t from, std::initializer_list<CommandId> wanted) const;
    std::size_t nextActive(std::size_t from) const;
    void leaveBlocks();

    SetupContext& setup_;
    TVariableManager& vars_;
    ScriptServices services_;
    std::string packagePath_;
    std::size_t count_ = 0;
    // Each statement's command, resolved by the compile pass; control flow compares these.
    std::vector<CommandId> commands_;
    // Statements whose command a plug-in carries out (checked before the built-in commands).
    std::vector<bool> pluginStatements_;

    // Interpreter state of one run.
    std::size_t index_ = 0;
    bool skipToBranch_ = false;
    bool skipToEnd_ = false;
    bool endBySkip_ = false;
    bool reachedBySkip_ = false;   // the Else If about to run was found by a skip
    int openBranches_ = 0;
    bool wizardActive_ = false;
    int wizardDirection_ = 0;
    bool wizardFinished_ = false;
    std::string lastModalKey_;
    std::string lastProgressText_;
    std::int32_t lastProgress_ = 0;
    bool silent_ = false;
    std::intptr_t nonModalWindow_ = 0;

    struct Record {
        bool searched = false;
        const TextList* list = nullptr;
        std::size_t at = 0;
    };
    mutable std::vector<Record> records_;   // parameter record of each statement

    // The statement of each label by its upper-cased name, commented labels included (a jump
    // may land on one; the walk goes on after it). Built once per run.
    std::unordered_map<std::string, std::size_t> labels_;
    TextList statementStates_;
    TextList recordedProperties_;
    PendingProperties pending_;
    platform::PlatformSwitches switches_;
    ScriptPrologue prologue_;
    SetupLanguage language_;
    FamilyStates familyStates_;
};

} // namespace velmora
