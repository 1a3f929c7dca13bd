// The interpreter: compiles the script, sets up the predefined variables, walks the statements
// with If/Else If/Else/End skipping, labels and wizard loops, refreshes the engine settings
// from variables before every statement, and dispatches each statement to its handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/setup_context.h"
#include "components/cache.h"
#include "components/component_model.h"
#include "core/text_list.h"
#include "msi/pending_properties.h"
#include "platform/platform_switches.h"
#include "platform/system_info.h"
#include "script/command_registry.h"
#include "script/commands/commands.h"
#include "script/commands/programs_platform.h"
#include "script/commands/queries.h"
#include "script/commands/server_platform.h"
#include "script/commands/tasks_platform.h"
#include "script/plugin_platform.h"
#include "script/predefined_variables.h"
#include "script/script_host.h"
#include "media/media_session.h"
#include "state/variables.h"

namespace velmora {

namespace msi {
struct InstallerSession;
}

// Everything the script engine works with, owned by the start-up.
struct ScriptEnvironment {
    SetupContext& setup;
    TVariableManager& vars;
    DialogEngine& dialogs;
    ScriptPlatform& platform;
    const platform::SystemInfo& system;
    // The installation cache's files and registry, and the installer's product queries; runs
    // without them (tests of other subsystems) see an empty system and no installed product.
    FileSystem* files = nullptr;
    CacheRegistry* registry = nullptr;
    ProductQuery* products = nullptr;
    // kel.lib as the start-up loaded it; none: media archives cannot be extracted.
    const ArchiveUnpacker* archives = nullptr;
};

enum class ScriptOutcome {
    Completed,      // ran to its end or was ended by a statement
    Failed,         // a statement raised: the run-time error message was shown
    MediaFailed,    // media a statement needed could not be made present
    CompileFailed,  // the script does not compile: the process ends with exit code 314
    NotStarted,     // no package beside the engine, or the language choice was cancelled
};

class Interpreter {
public:
    Interpreter(ScriptEnvironment env, std::string packagePath);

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
    TVariableManager& Vars() { return env_.vars; }
    SetupContext& Setup() { return env_.setup; }
    const SetupPayload& payload() const { return env_.setup.payload; }
    const platform::SystemInfo& System() const { return env_.system; }
    ScriptPlatform& Platform() { return env_.platform; }
    DialogEngine& Dialogs() { return env_.dialogs; }
    bool Silent() const { return silent_; }
    // The current setup language (empty: no translation).
    const std::string& CurrentLanguage() const { return env_.setup.translations.language; }
    // The text of a parameter in the current setup language: the language table's line for the
    // key (a statement GUID or a localization variable's key) and slot, with compiler variables
    // expanded; the text itself when the tables have none (#LOCMODE# narrows what is translated).
    std::string TranslateStatementText(const std::string& text, const std::string& key, int slot) const;
    // Shows a progress text and position on the page on screen.
    void UpdateProgressDisplay(const std::string& text, int position);

    // The installer integration (msi.dll, the install worker and its state); null when the
    // start-up gave none, and then the installer commands fail.
    msi::InstallerSession* Installer() { return installer_; }
    void SetInstaller(msi::InstallerSession* installer) { installer_ = installer; }
    // The working copy of the package in the support folder.
    const std::string& PackagePath() const { return packagePath_; }

    platform::PlatformSwitches& Switches() { return switches_; }
    PendingProperties& Pending() { return pending_; }
    TextList& RecordedProperties() { return recordedProperties_; }
    TextList& StatementStates() { return statementStates_; }
    std::intptr_t NonModalWindow() const { return nonModalWindow_; }
    commands::MathematicsSequence& Sequence() { return sequence_; }
    // The text file "Read from Text File" keeps open for the run.
    commands::queries::TextReader& Reader() { return textReader_; }
    // What the query commands ask the system; the process's own system unless a test gave another.
    const commands::queries::QueryPlatform& Queries() const { return queries_ ? *queries_ : commands::queries::systemQueries(); }
    void SetQueries(const commands::queries::QueryPlatform* queries) { queries_ = queries; }
    // What the program and message commands start, close and show; the system's unless a test gave another.
    const commands::programs::ProgramPlatform& Programs() const {
        return programs_ ? *programs_ : commands::programs::systemPrograms();
    }
    void SetPrograms(const commands::programs::ProgramPlatform* programs) { programs_ = programs; }
    // The task scheduler the task commands use; the system's unless a test gave another.
    const commands::tasks::TaskPlatform& Tasks() const { return tasks_ ? *tasks_ : commands::tasks::systemTasks(); }
    void SetTasks(const commands::tasks::TaskPlatform* tasks) { tasks_ = tasks; }
    // Shares, access-control lists and IIS; the system's unless a test gave another.
    const commands::server::ServerPlatform& Server() const { return server_ ? *server_ : commands::server::systemServer(); }
    void SetServer(const commands::server::ServerPlatform* server) { server_ = server; }
    // The machine the IIS commands address: IISHOST as the last IIS command copied it.
    std::string& IisHost() { return iisHost_; }
    // What plug-in statements load and call; the system's unless a test gave another.
    const plugins::PluginPlatform& Plugins() const { return plugins_ ? *plugins_ : plugins::systemPlugins(); }
    void SetPlugins(const plugins::PluginPlatform* plugins) { plugins_ = plugins; }
    // The media subsystem's state of the run (the web block in force, download settings).
    MediaSession& Media() { return media_; }
    const ArchiveUnpacker* Archives() const { return env_.archives; }
    FileSystem& Files() { return env_.files ? *env_.files : localFileSystem(); }
    // The component model of the run.
    ComponentModel& Components() { return env_.setup.components; }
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
    void prologueVariables();
    void defineInitializationVariables();
    std::string predefinedValue(const PredefinedVariable& variable) const;
    const platform::RegisteredOwner& registeredOwner() const;
    void queueActivationProperties();
    bool chooseSetupLanguage();   // false when the user cancelled the language dialog
    void loadSetupLanguage(const std::string& language);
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

    ScriptEnvironment env_;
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
    std::optional<std::string> loadedLanguage_;   // none: no language loaded in this run yet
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
    MediaSession media_;
    msi::InstallerSession* installer_ = nullptr;
    platform::PlatformSwitches switches_;
    commands::MathematicsSequence sequence_;
    commands::queries::TextReader textReader_;
    const commands::queries::QueryPlatform* queries_ = nullptr;
    const commands::programs::ProgramPlatform* programs_ = nullptr;
    const commands::tasks::TaskPlatform* tasks_ = nullptr;
    const commands::server::ServerPlatform* server_ = nullptr;
    std::string iisHost_ = "localhost";
    const plugins::PluginPlatform* plugins_ = nullptr;
    mutable std::optional<platform::RegisteredOwner> registeredOwner_;
};

} // namespace velmora
