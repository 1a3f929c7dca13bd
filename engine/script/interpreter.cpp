// The interpreter's prologue, main loop, statement choice and control-flow handlers.
#include "script/interpreter.h"

#include <cstring>

#include "components/maintenance.h"
#include "core/errors.h"
#include "core/integers.h"
#include "core/text.h"
#include "l10n/translations.h"
#include "media/media_password.h"
#include "media/media_session.h"
#include "media/web_download.h"
#include "script/command_parameters.h"
#include "script/commands/programs.h"
#include "script/compiler.h"
#include "script/conditions.h"
#include "script/media_acquisition.h"
#include "state/message_table.h"
#include "state/worker_channel.h"

namespace velmora {
namespace {

// The user interface gets a turn at least this often, also in scripts without dialogs.
constexpr std::size_t kIdleInterval = 314;

} // namespace

// count_ is fixed here from the payload; the per-statement vectors and records_ are all sized by
// it.
Interpreter::Interpreter(SetupContext& setup, TVariableManager& vars, const ScriptServices& services, std::string packagePath)
    : setup_(setup), vars_(vars), services_(services), packagePath_(std::move(packagePath)),
      count_(setup.payload.statementCount()) {}

std::string Interpreter::PatchPath() const {
    // Swaps the last four characters for ".msp", so "setup.msi" gives "setup.msp". A shorter path
    // gives an empty string, which RunScript treats as no patch.
    return packagePath_.size() >= 4 ? packagePath_.substr(0, packagePath_.size() - 4) + ".msp" : "";
}

std::string Interpreter::Param(std::size_t statement, std::size_t k) const {
    // The early return covers a statement with no GUID, so the cache below is never searched for
    // it.
    if (statement >= payload().statementIds.size()) return {};
    // Where each statement's record starts is looked up once: statements in loops read their
    // parameters again and again.
    if (records_.size() != count_) records_.assign(count_, Record{});
    Record& record = records_[statement];
    if (!record.searched) {
        record.searched = true;
        for (const TextList* list : payload().parameterLists()) {
            const std::size_t at = list->indexOf(payload().statementIds[statement]);
            if (at == TextList::npos) continue;
            record.list = list;
            record.at = at;
            break;
        }
    }
    // A record is the statement's GUID followed by its parameters, so parameter k sits k places
    // after the GUID. A missing record or parameter reads as empty.
    if (!record.list || record.at + k >= record.list->size()) return {};
    return (*record.list)[record.at + k];
}

std::string Interpreter::TranslateStatementText(const std::string& text, const std::string& key, int slot) const {
    const TextList& compilerVariables = payload().compilerVariables;
    // The localization mode comes from the compiler variable #LOCMODE#. A translated text is then
    // expanded like the payload's texts, while text with no translation is returned unexpanded.
    const l10n::LocalizationMode mode = l10n::ParseLocalizationMode(ExpandCompilerVariables("#LOCMODE#", compilerVariables));
    const std::optional<std::string> translated = setup_.translations.tables.StatementText(text, key, slot, mode);
    return translated ? ExpandCompilerVariables(*translated, compilerVariables) : text;
}

void Interpreter::UpdateProgressDisplay(const std::string& text, int position) {
    services_.dialogs.UpdateProgressDisplay(text, false, 0, 100, position);
}

// A statement is skipped if it is commented out or its command is Ignore; no other test applies.
bool Interpreter::isActive(std::size_t n) const {
    return !payload().isCommented(n) && commands_[n] != CommandId::Ignore;
}

std::size_t Interpreter::nextActive(std::size_t from) const {
    while (from < count_ && !isActive(from)) ++from;
    return from;
}

// Returns the first wanted command at nesting depth 0, or count_ if there is none. The match is
// checked before the depth is updated, so the End that closes the current block is found. For
// example, from inside If A over "If B, Else, End, Else", the first Else is at depth 1 and passed
// over, and the second is returned.
std::size_t Interpreter::findInBlock(std::size_t from, std::initializer_list<CommandId> wanted) const {
    int depth = 0;
    for (std::size_t i = from; i < count_; ++i) {
        if (!isActive(i)) continue;
        const CommandId command = commands_[i];
        if (depth == 0)
            for (const CommandId w : wanted)
                if (command == w) return i;
        if (command == CommandId::If || command == CommandId::WizardLoop) ++depth;
        else if (command == CommandId::End && depth > 0) --depth;
    }
    return count_;
}

// Clears all branch, skip and wizard state, both at the start and after a jump, since the open
// blocks no longer apply.
void Interpreter::leaveBlocks() {
    skipToBranch_ = skipToEnd_ = endBySkip_ = reachedBySkip_ = false;
    openBranches_ = 0;
    wizardActive_ = wizardFinished_ = false;
}

ScriptOutcome Interpreter::RunScript() {
    TraceLog& trace = Setup().trace;

    // 1. Engine-wide command state.
    trace.WriteTraceMarker("    <Variables>");
    switches_ = platform::PlatformSwitches{};
    recordedProperties_.clear();
    Setup().cache = CacheRunState{};
    // The log masks the variables the project marks secret and every media archive's password.
    LogSecrets& secrets = trace.secrets();
    secrets.setSecretNames(payload().secretVariables);
    for (std::size_t i = 1; i < payload().mediaPasswords.size(); i += 2)
        secrets.addValue(unscrambleMediaPassword(payload().mediaPasswords[i]).value_or(std::string()));
    trace.WriteTraceMarker("    </Variables>");

    // 2. Compile.
    trace.WriteTraceMarker("    <CompileScript>");
    // A rejected script returns before the store is started or any statement runs.
    CompileResult compiled = CompileScript(payload());
    if (!compiled.accepted()) return ScriptOutcome::CompileFailed;
    statementStates_ = std::move(compiled.statementStates);
    commands_ = std::move(compiled.commands);
    pluginStatements_.assign(count_, false);
    for (std::size_t n = 0; n < count_; ++n)
        pluginStatements_[n] = payload().pluginCommands.indexOf(payload().statementNames[n]) != TextList::npos;
    trace.WriteTraceMarker("    </CompileScript>");

    // 3-4. A fresh store.
    silent_ = Setup().commandLine.silent;
    prologue_.startStore(*this);

    // 5. The installation cache decides between first install, maintenance and upgrade.
    trace.WriteTraceMarker("    <BootStrap>");
    {
        InstallationCache cache = Cache();
        // The cache object lives only for this block; Cache() builds a new one on each call over
        // the same shared state.
        InitMaintenanceState(cache);
    }
    trace.WriteTraceMarker("    </BootStrap>");

    // 6-7. Control flow and the label table.
    leaveBlocks();
    nonModalWindow_ = 0;
    labels_.clear();
    // Of labels with the same name the first one counts (emplace keeps it).
    for (std::size_t n = 0; n < count_; ++n)
        if (commands_[n] == CommandId::Label) labels_.emplace(text::upper(Param(n, params::Label::kLabel)), n);

    // 8. Without a package there is nothing to install: no statement runs.
    const std::string patchPath = PatchPath();
    ScriptPlatform& platform = services_.platform;
    const bool hasPackage = !packagePath_.empty() && platform.FileExists(packagePath_);
    const bool hasPatch = !patchPath.empty() && platform.FileExists(patchPath);
    // This check comes after compile, store start and bootstrap, so those run even when NotStarted
    // is returned.
    if (!hasPackage && !hasPatch) return ScriptOutcome::NotStarted;

    // 9-17. The guarded region.
    trace.WriteTraceMarker("    <qorv>");
    // index_ is set before anything in the guarded region can throw, so an error report always
    // names a statement index.
    index_ = 0;
    try {
        // The predefined component keeps a state a loaded selection gave it.
        Components().DefineComponent(kPredefinedComponent, "", true);
        prologue_.defineInitializationVariables(*this);
        if (hasPatch) {
            InstallationCache cache = Cache();
            LoadPatchState(cache);
        }
        // The resume entry of a restart is not needed once the setup runs again.
        if (const std::string name = commands::programs::resumeValueName(payload().productCode); !name.empty())
            platform.DeleteRunValue(name);
        ScriptPrologue::queueActivationProperties(*this);
        // If no language is chosen, the run ends as NotStarted after the dialogs are released.
        if (!language_.choose(*this)) {
            cleanUp();
            return ScriptOutcome::NotStarted;
        }
        Vars().SetSilentMode(silent_);
        RefuseUnsafeRun(Cache());
        // Values given on the command line replace the script's defaults.
        const TextList& assignments = Setup().commandLine.assignments;
        // Assignments come in name, value pairs; an odd last entry is ignored.
        for (std::size_t i = 0; i + 1 < assignments.size(); i += 2)
            Vars().DefineVariable(assignments[i], assignments[i + 1], AssignmentOrigin::CommandLineInjection);
        mainLoop();
    } catch (const MediaFailure& e) {
        reportMediaFailure(e);
        return ScriptOutcome::MediaFailed;
    } catch (const std::exception& e) {
        reportRuntimeError(e);
        return ScriptOutcome::Failed;
    }

    // 18. Normal end.
    trace.WriteTraceMarker("    </qorv>");
    trace.WriteTraceMarker("    <ExitScript>");
    cleanUp();
    trace.WriteTraceMarker("    </ExitScript>");
    return ScriptOutcome::Completed;
}

// Runs before every statement, so a script's assignment to LOGGED, SILENT, TITLE, QORVLOGO,
// LANGUAGE or OVERRIDECACHE takes effect from the next statement on. DATE and TIME are rewritten
// each time.
void Interpreter::refreshFromVariables() {
    TVariableManager& v = Vars();
    SetupContext& s = Setup();
    const std::string logged = v.FetchValue("LOGGED");
    if (logged != s.trace.path()) s.trace.setPath(logged);
    silent_ = ParseBool(v.FetchValue("SILENT"));
    v.SetSilentMode(silent_);
    s.title = v.FetchValue("TITLE");
    s.captionFlag = v.FetchValue("QORVLOGO") == "TRUE";
    applyCacheOverride();
    constexpr AssignmentOrigin origin = AssignmentOrigin::Initialization;
    v.DefineVariable("DATE", services_.platform.DateText(), origin);
    v.DefineVariable("TIME", services_.platform.TimeText(), origin);
    std::string& language = Setup().translations.language;
    language = v.FetchValue("LANGUAGE");
    // The LANGUAGE value may be changed by follow and is written back, so the variable shows the
    // language actually in use.
    language_.follow(*this, language);
    v.DefineVariable("LANGUAGE", language, origin);
    v.DefineVariable("UNINSTALLLINK", s.cache.uninstallLink, origin);
    v.DefineVariable("ENGINECACHE", s.cache.engineCache, origin);
}

void Interpreter::applyCacheOverride() {
    // Checked before every statement: the common case (no new override) costs one look-up.
    const std::string value = Vars().FetchValue("OVERRIDECACHE");
    // An override is acted on only when it is non-empty and differs from the one recorded as
    // applied.
    if (value.empty() || value == Setup().cache.appliedOverride) return;
    InstallationCache cache = Cache();
    ApplyCacheOverride(cache);
}

InstallationCache Interpreter::Cache() {
    return InstallationCache(CacheEnvironment{setup_, setup_.components, setup_.cache, vars_, services_.system,
                                              services_.cacheFiles, services_.cacheRegistry, services_.products,
                                              switches_, recordedProperties_});
}

// Pending flags are honoured in a fixed order: a skip to the next branch, a skip to End, wizard
// stepping, then plain flow. The return is false once index_ reaches count_.
bool Interpreter::chooseNextStatement() {
    const auto& commands = commands_;
    reachedBySkip_ = false;
    if (skipToBranch_) {
        skipToBranch_ = false;
        const std::size_t found = findInBlock(index_, {CommandId::ElseIf, CommandId::Else, CommandId::End});
        if (found >= count_) return false;
        // An Else If is landed on itself and marked as reached by skip, so RunBlockStatement
        // evaluates it. An Else opens a branch and enters its body. An End is stepped past with no
        // branch opened.
        if (commands[found] == CommandId::ElseIf) {
            index_ = found;
            reachedBySkip_ = true;
        } else if (commands[found] == CommandId::Else) {
            index_ = found + 1;
            ++openBranches_;
        } else {
            index_ = found + 1;
        }
    } else if (skipToEnd_) {
        skipToEnd_ = false;
        index_ = findInBlock(index_, {CommandId::End});
        // endBySkip_ lets RunBlockStatement close the branch that this End ends.
        endBySkip_ = true;
    } else if (wizardActive_) {
        const auto finishAt = [&](std::size_t from) {
            index_ = findInBlock(from, {CommandId::End});
            wizardActive_ = false;
            wizardFinished_ = true;
        };
        // Direction 0, set by a Cancel, leaves the loop at its End.
        if (wizardDirection_ == 0) {
            finishAt(index_);
        } else {
            // mainLoop has already advanced index_, so index_ - 1 is the statement just run.
            // Stepping by the direction moves to the next or previous statement. Only Display
            // Dialog, End and Wizard Loop stop the walk.
            std::ptrdiff_t p = static_cast<std::ptrdiff_t>(index_) - 1;
            for (;;) {
                p += wizardDirection_;
                if (p < 0 || p >= static_cast<std::ptrdiff_t>(count_)) {
                    // Walking past either end of the script ends the run.
                    index_ = count_;
                    break;
                }
                const auto n = static_cast<std::size_t>(p);
                if (!isActive(n)) continue;
                if (commands[n] == CommandId::DisplayDialog) {
                    index_ = n;
                    break;
                }
                if (commands[n] == CommandId::End) {
                    index_ = n;
                    wizardActive_ = false;
                    wizardFinished_ = true;
                    break;
                }
                if (commands[n] == CommandId::WizardLoop) {
                    // Backing past the first dialog reaches the loop's opener. The End is searched
                    // from the statement after it, so that End sits at depth 0.
                    finishAt(n + 1);
                    break;
                }
            }
        }
    } else {
        index_ = nextActive(index_);
    }
    return index_ < count_;
}

void Interpreter::mainLoop() {
    while (index_ < count_) {
        // Events are processed only when the index about to be chosen is a multiple of
        // kIdleInterval.
        if (index_ % kIdleInterval == 0) services_.platform.ProcessPendingEvents();
        refreshFromVariables();
        if (!chooseNextStatement()) break;
        // index_ already points past the statement while it runs, so a jump handler simply
        // overwrites it.
        const std::size_t statement = index_++;
        // A skip can land on a commented statement (the one after an Else); it is passed over
        // here.
        if (payload().isCommented(statement)) continue;
        // ABORT is refreshed before each statement so a condition can test for a cancel made
        // during the previous one.
        Vars().AssignVariable("ABORT", BoolText(Setup().userCancelled), AssignmentOrigin::CancelState);
        refreshProgress();
        if (dispatch(statement) == StatementFlow::EndScript) return;
    }
}

void Interpreter::refreshProgress() {
    // Progress is published only while a non-modal window is shown, and only when its text or
    // position has changed.
    if (nonModalWindow_ == 0) return;
    const std::string text = Vars().FetchValue("PROGRESSTEXT");
    const std::int32_t position = toInt32(Vars().FetchValue("PROGRESS"));
    if (text == lastProgressText_ && position == lastProgress_) return;
    lastProgressText_ = text;
    lastProgress_ = position;
    // Published as the worker's progress: the page's own timer shows it.
    WorkerChannel(Vars()).SetProgress(text, 0, 100, position);
    if (!silent_) services_.platform.HandleOneEvent();
}

StatementFlow Interpreter::dispatch(std::size_t statement) {
    learnStatementSecrets(statement);
    AcquireStatementMedia(*this, statement);
    // Plugin statements bypass the command table; a statement with no built-in command does
    // nothing.
    if (pluginStatements_[statement]) {
        runPluginStatement(*this, statement);
        return StatementFlow::Continue;
    }
    const CommandId command = commands_[statement];
    const StatementFlow flow = command == CommandId::kNone ? StatementFlow::Continue : commandRow(command).handler(*this, statement);
    // The statement may have named a new web block, or a retry dialog a proxy password.
    learnStatementSecrets(statement);
    return flow;
}

void Interpreter::learnStatementSecrets(std::size_t statement) {
    LogSecrets& secrets = Setup().trace.secrets();
    // Parameter numbers start at 1, so the command row's entry k names parameter k + 1.
    if (const CommandId command = commands_[statement]; command != CommandId::kNone && !pluginStatements_[statement]) {
        const CommandRow& row = commandRow(command);
        for (std::size_t k = 0; k < row.parameters.size(); ++k) {
            if (row.parameters[k] != "Password") continue;
            const std::string stored = Param(statement, k + 1);
            // Commands take it as text or as text and path: both forms are masked.
            secrets.addValue(Vars().ExpandText(stored));
            secrets.addValue(Vars().ExpandPath(stored));
        }
    }
    // The media session's block addresses and proxy password are masked on every statement, plugin
    // statements included.
    const MediaSession& media = FamilyState<MediaSession>();
    for (const std::string& address : media.block.addresses) secrets.addValue(splitCredentials(address).password);
    secrets.addValue(media.download.proxyPassword);
}

// --- control flow ---

void Interpreter::RunIf(std::size_t statement) {
    // A true condition opens a branch that its End will close; a false one sends control to the
    // next Else If, Else or End.
    if (EvaluateCondition(*this, statement)) ++openBranches_;
    else skipToBranch_ = true;
}

void Interpreter::RunBlockStatement(std::size_t statement) {
    const CommandId command = commands_[statement];
    bool evaluate = false;
    // The End reached by a skip closes the branch, if any, that was open when the skip began.
    if (command == CommandId::End && endBySkip_) {
        if (openBranches_ > 0) --openBranches_;
        endBySkip_ = false;
    } else if (command == CommandId::Else) {
        skipToEnd_ = true;
    } else if (command == CommandId::ElseIf) {
        // In normal flow a branch of this block has run: the rest of the block is skipped.
        // Found by a skip, or reached with no branch open (a jump into the block): evaluated.
        if (!reachedBySkip_ && openBranches_ > 0 && !wizardFinished_) skipToEnd_ = true;
        else evaluate = true;
    } else if (command == CommandId::End && openBranches_ > 0 && !wizardFinished_) {
        --openBranches_;
    }
    // The wizard-finished mark lasts for one block statement only.
    wizardFinished_ = false;
    if (evaluate) RunIf(statement);
}

void Interpreter::RunGoToLabel(std::size_t statement) {
    // Both the table and the lookup are upper-cased, so label names match regardless of case.
    const std::string label = text::upper(Param(statement, params::GoToLabel::kLabel));
    const auto found = labels_.find(label);
    if (found == labels_.end()) throw ScriptError("Label not found: " + label);
    // The next statement chosen is the label itself, which is then passed over as an ordinary
    // statement.
    index_ = found->second;
    leaveBlocks();
}

void Interpreter::RunWizardLoop(std::size_t) {
    wizardActive_ = true;
    wizardDirection_ = 1;
    wizardFinished_ = false;
}

void Interpreter::RunDisplayDialog(std::size_t statement) {
    TVariableManager& v = Vars();
    using P = params::DisplayDialog;
    const std::string resultVariable = Param(statement, P::kResultVariable);
    const std::string condition = Param(statement, P::kConditionVariable);
    if (!condition.empty()) {
        const std::string stripped = StripReference(condition);
        const bool value = ParseBool(v.FetchValue(stripped.empty() ? condition : stripped));
        // The dialog runs only when the condition's value differs from the invert flag. A false
        // value with invert false skips it, and so does a true value with invert true.
        if (value == ParseBool(Param(statement, P::kInvertCondition))) return;
    }
    // The statement's index serves as the dialog's binding key.
    const std::string key = std::to_string(statement);
    // A previous modal dialog is unbound before a new one is bound.
    if (!lastModalKey_.empty()) {
        services_.dialogs.UnbindDialog(lastModalKey_);
        lastModalKey_.clear();
    }
    // The open non-modal window is locked only for the binding and unlocked right after.
    if (nonModalWindow_) services_.dialogs.LockWindowUpdates(nonModalWindow_, true);
    services_.dialogs.BindDialog(key);
    if (nonModalWindow_) services_.dialogs.LockWindowUpdates(nonModalWindow_, false);

    std::string resultName;
    std::intptr_t result;
    // Inside a wizard loop every dialog is shown modally, whatever the Modal parameter says.
    if (wizardActive_) {
        result = services_.dialogs.ShowDialog(key, resultName, true);
        lastModalKey_ = key;
    } else if (!ParseBool(Param(statement, P::kModal))) {
        nonModalWindow_ = services_.dialogs.ShowDialog(key, resultName, false);
        v.DefineVariable("WINDOWHANDLE", std::to_string(nonModalWindow_), AssignmentOrigin::DialogWindow);
        // A non-modal show returns a window handle rather than a button, so the stored answer is
        // NOTMODAL.
        result = 0;
    } else {
        result = services_.dialogs.ShowDialog(key, resultName, true);
        nonModalWindow_ = 0;
        v.DefineVariable("WINDOWHANDLE", "0", AssignmentOrigin::DialogWindow);
        lastModalKey_ = key;
    }
    if (resultVariable.empty()) return;
    std::string answer;
    switch (result) {
    case 0: answer = "NOTMODAL"; break;
    case kDialogCancel: answer = "CANCEL"; break;
    case kDialogNext: answer = "NEXT"; break;
    case kDialogBack: answer = "BACK"; break;
    case kDialogNamedButton: answer = text::upper(resultName); break;
    // An unrecognised result stores an empty answer.
    default: break;
    }
    v.StoreResult(resultVariable, answer);
    // A named button or an unknown result leaves the wizard's direction as it was.
    if (wizardActive_) {
        if (result == kDialogNext) wizardDirection_ = 1;
        else if (result == kDialogBack) wizardDirection_ = -1;
        else if (result == kDialogCancel) wizardDirection_ = 0;
    }
}

void Interpreter::RunHideDialog(std::size_t) {
    services_.dialogs.HideCurrentDialog("temp");
    // With no window left, refreshProgress stops publishing.
    nonModalWindow_ = 0;
    Vars().DefineVariable("WINDOWHANDLE", "0", AssignmentOrigin::DialogWindow);
}

// --- ends ---

void Interpreter::cleanUp() {
    // The pages may fail to go away; the script's end must not.
    try {
        services_.dialogs.FreeDialogEngine();
    } catch (const std::exception&) {
    }
    // Runs on normal, failed and not-started ends alike, so the recorded properties and modal key
    // never outlive a run.
    recordedProperties_.clear();
    lastModalKey_.clear();
}

void Interpreter::reportRuntimeError(const std::exception& e) {
    if (!silent_) {
        const std::string message = MessageText(Message::RuntimeErrorInScript) + "\r\r" + "Line " +
                                    std::to_string(index_) + ": " + e.what();
        services_.platform.ShowErrorMessage(message, Setup().WindowCaption(), 0);
    }
    cleanUp();
}

void Interpreter::reportMediaFailure(const std::exception& e) {
    // Shown in silent runs too: the media problem is the one thing the user must learn about.
    services_.platform.ShowErrorMessage(e.what(), Setup().WindowCaption(), nonModalWindow_);
    TraceLog& trace = Setup().trace;
    // The closing trace markers match those of a normal end, while a runtime error writes none.
    trace.WriteTraceMarker("    </qorv>");
    trace.WriteTraceMarker("    <ExitScript>");
    cleanUp();
    trace.WriteTraceMarker("    </ExitScript>");
}

} // namespace velmora
