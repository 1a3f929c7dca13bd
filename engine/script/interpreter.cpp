// The interpreter's prologue, main loop, statement choice and control-flow handlers.
#include "script/interpreter.h"

#include <cstring>

#include "components/maintenance.h"
#include "core/errors.h"
#include "core/integers.h"
#include "core/text.h"
#include "l10n/language_choice.h"
#include "l10n/languages.h"
#include "l10n/translations.h"
#include "l10n/user_language.h"
#include "media/media_password.h"
#include "media/web_download.h"
#include "platform/file_utils.h"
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

Interpreter::Interpreter(ScriptEnvironment env, std::string packagePath)
    : env_(env), packagePath_(std::move(packagePath)), count_(env.setup.payload.statementCount()) {}

std::string Interpreter::Param(std::size_t statement, std::size_t k) const {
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
    if (!record.list || record.at + k >= record.list->size()) return {};
    return (*record.list)[record.at + k];
}

std::string Interpreter::TranslateStatementText(const std::string& text, const std::string& key, int slot) const {
    const TextList& compilerVariables = payload().compilerVariables;
    const l10n::LocalizationMode mode = l10n::ParseLocalizationMode(ExpandCompilerVariables("#LOCMODE#", compilerVariables));
    const std::optional<std::string> translated = env_.setup.translations.tables.StatementText(text, key, slot, mode);
    return translated ? ExpandCompilerVariables(*translated, compilerVariables) : text;
}

void Interpreter::UpdateProgressDisplay(const std::string& text, int position) {
    Dialogs().UpdateProgressDisplay(text, false, 0, 100, position);
}

bool Interpreter::isActive(std::size_t n) const {
    return !payload().isCommented(n) && commands_[n] != CommandId::Ignore;
}

std::size_t Interpreter::nextActive(std::size_t from) const {
    while (from < count_ && !isActive(from)) ++from;
    return from;
}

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
    CompileResult compiled = CompileScript(payload());
    if (!compiled.accepted()) return ScriptOutcome::CompileFailed;
    statementStates_ = std::move(compiled.statementStates);
    commands_ = std::move(compiled.commands);
    pluginStatements_.assign(count_, false);
    for (std::size_t n = 0; n < count_; ++n)
        pluginStatements_[n] = payload().pluginCommands.indexOf(payload().statementNames[n]) != TextList::npos;
    trace.WriteTraceMarker("    </CompileScript>");

    // 3-4. A fresh store.
    prologueVariables();

    // 5. The installation cache decides between first install, maintenance and upgrade.
    trace.WriteTraceMarker("    <BootStrap>");
    {
        InstallationCache cache = Cache();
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
    const std::string patchPath = packagePath_.size() >= 4 ? packagePath_.substr(0, packagePath_.size() - 4) + ".msp" : "";
    const bool hasPackage = !packagePath_.empty() && Platform().FileExists(packagePath_);
    const bool hasPatch = !patchPath.empty() && Platform().FileExists(patchPath);
    if (!hasPackage && !hasPatch) return ScriptOutcome::NotStarted;

    // 9-17. The guarded region.
    trace.WriteTraceMarker("    <qorv>");
    index_ = 0;
    try {
        // The predefined component keeps a state a loaded selection gave it.
        Components().DefineComponent(kPredefinedComponent, "", true);
        defineInitializationVariables();
        if (hasPatch) {
            InstallationCache cache = Cache();
            LoadPatchState(cache);
        }
        // The resume entry of a restart is not needed once the setup runs again.
        if (const std::string name = commands::programs::resumeValueName(payload().productCode); !name.empty())
            Platform().DeleteRunValue(name);
        queueActivationProperties();
        if (!chooseSetupLanguage()) {
            cleanUp();
            return ScriptOutcome::NotStarted;
        }
        Vars().SetSilentMode(silent_);
        RefuseUnsafeRun(Cache());
        // Values given on the command line replace the script's defaults.
        const TextList& assignments = Setup().commandLine.assignments;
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

void Interpreter::prologueVariables() {
    TVariableManager& v = Vars();
    v.ClearAll();
    registeredOwner_.reset();
    // The payload's sizes, and no component yet.
    Setup().components = ComponentModel(payload().componentSizes);
    v.SetCommandLineAssignments(Setup().commandLine.assignments);
    silent_ = Setup().commandLine.silent;
    v.SetSilentMode(silent_);
    WorkerChannel(v).Clear();
    for (const PredefinedVariable& variable : predefinedVariables())
        if (variable.phase == PredefinedPhase::PreInitialization)
            v.DefineVariable(variable.name, predefinedValue(variable), AssignmentOrigin::PreInitialization);
}

void Interpreter::defineInitializationVariables() {
    TVariableManager& v = Vars();
    for (const PredefinedVariable& variable : predefinedVariables()) {
        if (variable.phase != PredefinedPhase::Initialization) continue;
        const std::string name(variable.name);
        if (variable.source == PredefinedSource::KeepOrEmpty && v.HasVariable(name)) continue;
        v.DefineVariable(name, predefinedValue(variable), AssignmentOrigin::Initialization);
    }
}

// Owner and organisation come from one registry read per run.
const platform::RegisteredOwner& Interpreter::registeredOwner() const {
    if (!registeredOwner_) registeredOwner_ = System().registeredOwner(switches_.registryView);
    return *registeredOwner_;
}

std::string Interpreter::predefinedValue(const PredefinedVariable& variable) const {
    const SetupContext& s = env_.setup;
    const CommandLine& cl = s.commandLine;
    switch (variable.source) {
    case PredefinedSource::Literal: return std::string(variable.literal);
    case PredefinedSource::KeepOrEmpty: return {};
    case PredefinedSource::AllUsers: return BoolText(System().isAdministrator());
    case PredefinedSource::ExeFile: return s.exePath;
    case PredefinedSource::ExeDir:
    case PredefinedSource::RootDir: return s.exeDir;
    case PredefinedSource::RegisteredOwner: return registeredOwner().owner;
    case PredefinedSource::RegisteredOrganization: return registeredOwner().organization;
    case PredefinedSource::Title: return payload().title;
    case PredefinedSource::Company: return payload().company;
    case PredefinedSource::Version: return payload().version;
    case PredefinedSource::Silent: return BoolText(silent_);
    case PredefinedSource::LogFile: return cl.logFile;
    case PredefinedSource::CommandTail: return cl.tail;
    case PredefinedSource::SelfExtractorFolder: return platform::folderPart(cl.selfExtractorPath);
    case PredefinedSource::SelfExtractorFile: return cl.selfExtractorPath.substr(platform::folderPart(cl.selfExtractorPath).size());
    case PredefinedSource::GroupPolicyFolder: return platform::folderPart(cl.groupPolicyPath);
    case PredefinedSource::Date: return env_.platform.DateText();
    case PredefinedSource::Time: return env_.platform.TimeText();
    case PredefinedSource::TempDir: return s.tempDir;
    case PredefinedSource::SupportDir: return s.supportDir;
    case PredefinedSource::PackagePath: return packagePath_;
    case PredefinedSource::Language: return CurrentLanguage();
    case PredefinedSource::SetElsewhere: break;
    }
    return {};
}

void Interpreter::queueActivationProperties() {
    // Every system-changing statement starts inactive; running it turns its property on.
    for (std::size_t n = 0; n < count_; ++n) {
        const std::string header = commandHeader(payload(), n);
        if (header.empty()) continue;
        pending_.QueuePendingProperty("A" + header, "FALSE");
        recordedProperties_.add("A" + header);
        recordedProperties_.add("FALSE");
    }
}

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
    v.DefineVariable("DATE", Platform().DateText(), origin);
    v.DefineVariable("TIME", Platform().TimeText(), origin);
    std::string& language = Setup().translations.language;
    language = v.FetchValue("LANGUAGE");
    if (!language.empty() && language != loadedLanguage_) loadSetupLanguage(language);
    v.DefineVariable("LANGUAGE", language, origin);
    v.DefineVariable("UNINSTALLLINK", s.cache.uninstallLink, origin);
    v.DefineVariable("ENGINECACHE", s.cache.engineCache, origin);
}

// The language dialog is not offered in maintenance and patch runs: they keep the language the
// installation chose, saved in the installation cache.
bool Interpreter::chooseSetupLanguage() {
    l10n::SetupTranslations& translations = Setup().translations;
    translations = {};
    loadedLanguage_.reset();
    Vars().DefineVariable("LANGUAGE", "", AssignmentOrigin::Initialization);
    const std::string& support = Setup().supportDir;
    FileSystem& files = Files();
    if (!files.FileExists(support + payload().title + std::string(l10n::kKeyTableExtension))) return true;

    const l10n::OfferedLanguages offered = l10n::FindOfferedLanguages(files.FileNames(support), payload().defaultLanguage);
    if (offered.names.empty()) return true;
    if (offered.defaultOffered) translations.language = payload().defaultLanguage;
    const bool maintenance = ParseBool(Vars().FetchValue("MAINTENANCE"));
    const std::string patchPath = packagePath_.size() >= 4 ? packagePath_.substr(0, packagePath_.size() - 4) + ".msp" : "";
    const bool patch = !patchPath.empty() && files.FileExists(patchPath);
    if (payload().chooseLanguage && !maintenance && !patch) {
        const std::size_t start =
            l10n::StartingLanguage(offered.names, l10n::ReadUserLanguages().defaultLanguage, payload().defaultLanguage);
        std::size_t chosen = start;
        if (!silent_) {
            const std::optional<std::size_t> answer = Dialogs().ChooseSetupLanguage(offered.names, start);
            if (!answer || *answer >= offered.names.size()) return false;
            chosen = *answer;
        }
        translations.language = offered.names[chosen];
    }
    if (maintenance || patch) {
        InstallationCache cache = Cache();
        if (const auto saved = files.ReadWholeFile(cache.StateFolder() + cache.BaseName() + ".lan")) {
            const std::vector<std::string> lines = l10n::TableLines(*saved);
            translations.language = lines.empty() ? std::string() : lines.front();
        }
    }
    Vars().DefineVariable("LANGUAGE", translations.language, AssignmentOrigin::Initialization);
    return true;
}

// A language whose tables are missing leaves the setup unlocalized, without a message. A shared
// language file of the language brings the engine's own texts along.
void Interpreter::loadSetupLanguage(const std::string& language) {
    l10n::SetupTranslations& translations = Setup().translations;
    loadedLanguage_ = language;
    const std::string& support = Setup().supportDir;
    std::optional<l10n::TranslationTables> tables = l10n::LoadTranslationTables(Files(), support, payload().title, language);
    if (!tables) {
        translations = {};
        return;
    }
    translations.tables = std::move(*tables);
    const std::string shared = support + std::string(l10n::kSharedLanguageFilePrefix) + language;
    if (const std::optional<std::string> content = Files().ReadWholeFile(shared))
        l10n::LoadLanguageFile(*content, l10n::ReadUserLanguages().language);
}

void Interpreter::applyCacheOverride() {
    // Checked before every statement: the common case (no new override) costs one look-up.
    const std::string value = Vars().FetchValue("OVERRIDECACHE");
    if (value.empty() || value == Setup().cache.appliedOverride) return;
    InstallationCache cache = Cache();
    ApplyCacheOverride(cache);
}

InstallationCache Interpreter::Cache() {
    return InstallationCache(CacheEnvironment{env_.setup, env_.setup.components, env_.setup.cache, env_.vars, env_.system,
                                              env_.files ? *env_.files : NoFileSystem(),
                                              env_.registry ? *env_.registry : NoCacheRegistry(),
                                              env_.products ? *env_.products : NoProductQuery(), switches_,
                                              recordedProperties_});
}

bool Interpreter::chooseNextStatement() {
    const auto& commands = commands_;
    reachedBySkip_ = false;
    if (skipToBranch_) {
        skipToBranch_ = false;
        const std::size_t found = findInBlock(index_, {CommandId::ElseIf, CommandId::Else, CommandId::End});
        if (found >= count_) return false;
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
        endBySkip_ = true;
    } else if (wizardActive_) {
        const auto finishAt = [&](std::size_t from) {
            index_ = findInBlock(from, {CommandId::End});
            wizardActive_ = false;
            wizardFinished_ = true;
        };
        if (wizardDirection_ == 0) {
            finishAt(index_);
        } else {
            std::ptrdiff_t p = static_cast<std::ptrdiff_t>(index_) - 1;
            for (;;) {
                p += wizardDirection_;
                if (p < 0 || p >= static_cast<std::ptrdiff_t>(count_)) {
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
        if (index_ % kIdleInterval == 0) Platform().ProcessPendingEvents();
        refreshFromVariables();
        if (!chooseNextStatement()) break;
        const std::size_t statement = index_++;
        if (payload().isCommented(statement)) continue;
        Vars().AssignVariable("ABORT", BoolText(Setup().userCancelled), AssignmentOrigin::CancelState);
        refreshProgress();
        if (dispatch(statement) == StatementFlow::EndScript) return;
    }
}

void Interpreter::refreshProgress() {
    if (nonModalWindow_ == 0) return;
    const std::string text = Vars().FetchValue("PROGRESSTEXT");
    const std::int32_t position = toInt32(Vars().FetchValue("PROGRESS"));
    if (text == lastProgressText_ && position == lastProgress_) return;
    lastProgressText_ = text;
    lastProgress_ = position;
    // Published as the worker's progress: the page's own timer shows it.
    WorkerChannel(Vars()).SetProgress(text, 0, 100, position);
    if (!silent_) Platform().HandleOneEvent();
}

StatementFlow Interpreter::dispatch(std::size_t statement) {
    learnStatementSecrets(statement);
    AcquireStatementMedia(*this, statement);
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
    for (const std::string& address : media_.block.addresses) secrets.addValue(splitCredentials(address).password);
    secrets.addValue(media_.download.proxyPassword);
}

// --- control flow ---

void Interpreter::RunIf(std::size_t statement) {
    if (EvaluateCondition(*this, statement)) ++openBranches_;
    else skipToBranch_ = true;
}

void Interpreter::RunBlockStatement(std::size_t statement) {
    const CommandId command = commands_[statement];
    bool evaluate = false;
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
    wizardFinished_ = false;
    if (evaluate) RunIf(statement);
}

void Interpreter::RunGoToLabel(std::size_t statement) {
    const std::string label = text::upper(Param(statement, params::GoToLabel::kLabel));
    const auto found = labels_.find(label);
    if (found == labels_.end()) throw ScriptError("Label not found: " + label);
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
        if (value == ParseBool(Param(statement, P::kInvertCondition))) return;
    }
    const std::string key = std::to_string(statement);
    if (!lastModalKey_.empty()) {
        Dialogs().UnbindDialog(lastModalKey_);
        lastModalKey_.clear();
    }
    if (nonModalWindow_) Dialogs().LockWindowUpdates(nonModalWindow_, true);
    Dialogs().BindDialog(key);
    if (nonModalWindow_) Dialogs().LockWindowUpdates(nonModalWindow_, false);

    std::string resultName;
    std::intptr_t result;
    if (wizardActive_) {
        result = Dialogs().ShowDialog(key, resultName, true);
        lastModalKey_ = key;
    } else if (!ParseBool(Param(statement, P::kModal))) {
        nonModalWindow_ = Dialogs().ShowDialog(key, resultName, false);
        v.DefineVariable("WINDOWHANDLE", std::to_string(nonModalWindow_), AssignmentOrigin::DialogWindow);
        result = 0;
    } else {
        result = Dialogs().ShowDialog(key, resultName, true);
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
    default: break;
    }
    v.StoreResult(resultVariable, answer);
    if (wizardActive_) {
        if (result == kDialogNext) wizardDirection_ = 1;
        else if (result == kDialogBack) wizardDirection_ = -1;
        else if (result == kDialogCancel) wizardDirection_ = 0;
    }
}

void Interpreter::RunHideDialog(std::size_t) {
    Dialogs().HideCurrentDialog("temp");
    nonModalWindow_ = 0;
    Vars().DefineVariable("WINDOWHANDLE", "0", AssignmentOrigin::DialogWindow);
}

// --- ends ---

void Interpreter::cleanUp() {
    // The pages may fail to go away; the script's end must not.
    try {
        Dialogs().FreeDialogEngine();
    } catch (const std::exception&) {
    }
    recordedProperties_.clear();
    lastModalKey_.clear();
}

void Interpreter::reportRuntimeError(const std::exception& e) {
    if (!silent_) {
        const std::string message = MessageText(Message::RuntimeErrorInScript) + "\r\r" + "Line " +
                                    std::to_string(index_) + ": " + e.what();
        Platform().ShowErrorMessage(message, Setup().WindowCaption(), 0);
    }
    cleanUp();
}

void Interpreter::reportMediaFailure(const std::exception& e) {
    // Shown in silent runs too: the media problem is the one thing the user must learn about.
    Platform().ShowErrorMessage(e.what(), Setup().WindowCaption(), nonModalWindow_);
    TraceLog& trace = Setup().trace;
    trace.WriteTraceMarker("    </qorv>");
    trace.WriteTraceMarker("    <ExitScript>");
    cleanUp();
    trace.WriteTraceMarker("    </ExitScript>");
}

} // namespace velmora
