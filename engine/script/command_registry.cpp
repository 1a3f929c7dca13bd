// The registry's table: every built-in command with its handler, compile rule, whether it
// changes the system, and its parameter names. Commands whose subsystem is not part of the
// engine yet have a handler that does nothing, so a script that uses them still runs its other
// statements.
#include "script/command_registry.h"

#include <iterator>
#include <type_traits>
#include <unordered_map>

#include "script/command_parameters.h"
#include "script/commands/commands.h"
#include "script/interpreter.h"

namespace velmora {
namespace {

using params::number;

// The handler for commands that do nothing when run; doesNothing recognises a row by the address
// of runHandler<doNothing>, so only rows built on this function count, not command handlers that
// happen to do nothing.
void doNothing(Interpreter&, std::size_t) {}
// These wrappers give Interpreter members the free-function shape (interpreter, statement index)
// that runHandler takes as a template argument; each returns void, so runHandler turns each into
// StatementFlow::Continue.
void runIf(Interpreter& in, std::size_t n) { in.RunIf(n); }
void runGoTo(Interpreter& in, std::size_t n) { in.RunGoToLabel(n); }
void runWizardLoop(Interpreter& in, std::size_t n) { in.RunWizardLoop(n); }
void runDisplayDialog(Interpreter& in, std::size_t n) { in.RunDisplayDialog(n); }
void runHideDialog(Interpreter& in, std::size_t n) { in.RunHideDialog(n); }
void runBlock(Interpreter& in, std::size_t n) { in.RunBlockStatement(n); }

// Commands whose parameters no code reads by number: their names live only here. A struct
// without kNames is a command whose parameters are not described.
struct NoParameters {
    // An empty but present kNames makes row mark the parameters as known, with none, so a command
    // built on NoParameters differs from one whose struct has no kNames at all, whose parameters
    // stay unknown.
    static constexpr std::span<const std::string_view> kNames{};
};
// The .NET, ODBC and service commands the package carries out: their parameters are the
// authoring side's.
struct InstallAssembly {
    // With no kNames, row leaves this command's parameter names empty and parametersKnown false,
    // so parameterNumberOfKey finds no parameter of it by name.
    static constexpr std::string_view kCommand = "Install Assembly";
};
struct CreateOdbcDsn {
    static constexpr std::string_view kCommand = "Create ODBC DSN";
};
struct InstallOdbcDriver {
    static constexpr std::string_view kCommand = "Install ODBC Driver";
};
// Unlike the three structs above, this one inherits NoParameters, so its row states that it has no
// parameters instead of leaving them undescribed.
struct TransformInstance : NoParameters {
    static constexpr std::string_view kCommand = "Transform Instance";
};
// An ignored statement keeps whatever parameters its command had.
struct Ignore {
    // No kNames here, so the row claims no parameter list and parametersKnown stays false.
    static constexpr std::string_view kCommand = "Ignore";
};
struct End : NoParameters {
    static constexpr std::string_view kCommand = "End";
};
struct Else : NoParameters {
    static constexpr std::string_view kCommand = "Else";
};
struct WizardLoop : NoParameters {
    static constexpr std::string_view kCommand = "Wizard Loop";
};
struct TerminateInstall : NoParameters {
    static constexpr std::string_view kCommand = "Terminate Install";
};
struct RemoveAssemblies : NoParameters {
    static constexpr std::string_view kCommand = "Remove Assemblies";
};
struct RebootComputer : NoParameters {
    static constexpr std::string_view kCommand = "Reboot Computer";
};
struct RebootAndResume : NoParameters {
    static constexpr std::string_view kCommand = "Reboot and Resume";
};
struct HideDialog : NoParameters {
    static constexpr std::string_view kCommand = "Hide Dialog";
};

// A compile rule with up to three parameter numbers it acts on; unused slots stay 0, and row
// narrows each to std::uint8_t, so each must fit in 0 to 255.
struct Rule {
    CompileRule rule = CompileRule::None;
    std::size_t a = 0, b = 0, c = 0;
};

// Passed as row's third argument so a row reads as what the flag means rather than a bare true.
constexpr bool kChangesSystem = true;

// The table's entry for a handler: one that always goes on returns nothing; one that may end
// the script returns its StatementFlow.
template <auto Handler>
StatementFlow runHandler(Interpreter& in, std::size_t statement) {
    // decltype on the call is unevaluated and picks the branch at compile time: a void handler is
    // run and followed by Continue, while one that returns a StatementFlow passes it through so it
    // can end the script.
    if constexpr (std::is_void_v<decltype(Handler(in, statement))>) {
        Handler(in, statement);
        return StatementFlow::Continue;
    } else {
        return Handler(in, statement);
    }
}

// Builds one table row at compile time: the id, the command's kCommand name, a pointer to the
// wrapped handler, the rule and its three parameter numbers, the system-change flag, then empty
// parameter names and parametersKnown false until kNames says otherwise.
template <class Command, auto Handler>
constexpr CommandRow row(CommandId id, Rule rule = {}, bool changesSystem = false) {
    CommandRow out{id, Command::kCommand, &runHandler<Handler>, rule.rule,
                   {static_cast<std::uint8_t>(rule.a), static_cast<std::uint8_t>(rule.b), static_cast<std::uint8_t>(rule.c)},
                   changesSystem, {}, false};
    // True whenever Command has a kNames member, inherited ones included, so every NoParameters
    // struct takes this branch with an empty span.
    if constexpr (requires { Command::kNames; }) {
        out.parameters = Command::kNames;
        out.parametersKnown = true;
    }
    return out;
}

namespace P = params;
using C = CommandId;
using R = CompileRule;

// One row per CommandId, placed at the index equal to its id because commandRow indexes this array
// directly; handlers may be shared, as Advertised Shortcut reuses commands::CreateShortcut and
// End, Else and Else If all go to runBlock.
constexpr CommandRow kRows[] = {
    row<P::WebMediaBlock, commands::WebMediaBlock>(
        C::WebMediaBlock, {R::WebMediaBlock, P::WebMediaBlock::kBlockName, P::WebMediaBlock::kDownloadUrls}),
    row<P::GoToLabel, runGoTo>(C::GoToLabel, {R::GoToLabel, P::GoToLabel::kLabel}),
    row<P::CreateShare, commands::CreateShare>(C::CreateShare),
    row<P::SetAccessControl, commands::SetAccessControl>(C::SetAccessControl),
    row<P::DeleteShare, commands::DeleteShare>(C::DeleteShare),
    row<P::CheckProcess, commands::CheckProcess>(C::CheckProcess, {R::Declare, P::CheckProcess::kResultVariable}),
    row<P::CheckService, commands::CheckService>(C::CheckService, {R::Declare, P::CheckService::kResultVariable}),
    row<P::DeleteRegistry, commands::DeleteRegistry>(C::DeleteRegistry),
    row<P::IsMsiSetupInstalled, commands::IsMsiSetupInstalled>(
        C::IsMsiSetupInstalled, {R::DeclareRequired, P::IsMsiSetupInstalled::kResultVariable}),
    row<P::WriteRegistry, commands::WriteRegistry>(C::WriteRegistry, {}, kChangesSystem),
    row<P::CreateFileType, commands::CreateFileType>(C::CreateFileType, {}, kChangesSystem),
    row<P::AdvertisedFileType, commands::AdvertisedFileType>(C::AdvertisedFileType, {}, kChangesSystem),
    row<P::TerminateProgram, commands::TerminateProgram>(C::TerminateProgram),
    row<P::CreateFolder, commands::CreateFolder>(C::CreateFolder, {}, kChangesSystem),
    row<P::CreateShortcut, commands::CreateShortcut>(C::CreateShortcut, {}, kChangesSystem),
    row<P::AdvertisedShortcut, commands::CreateShortcut>(C::AdvertisedShortcut, {}, kChangesSystem),
    row<P::CopyMoveLocalFiles, commands::CopyMoveLocalFiles>(C::CopyMoveLocalFiles, {}, kChangesSystem),
    row<P::DeleteFiles, commands::DeleteFiles>(
        C::DeleteFiles, {R::DeleteMode, P::DeleteFiles::kOnInstall, P::DeleteFiles::kOnRemove}, kChangesSystem),
    row<P::EditIniFile, commands::EditIniFile>(C::EditIniFile, {}, kChangesSystem),
    row<P::SetEnvironment, commands::SetEnvironment>(C::SetEnvironment, {}, kChangesSystem),
    row<P::DeleteScheduledTask, commands::DeleteScheduledTask>(C::DeleteScheduledTask),
    row<P::ScheduleTask, commands::ScheduleTask>(C::ScheduleTask),
    row<P::InstallFiles, commands::InstallFiles>(
        C::InstallFiles, {R::RequireTarget, P::InstallFiles::kDestination}, kChangesSystem),
    row<InstallAssembly, commands::InstallAssembly>(C::InstallAssembly, {}, kChangesSystem),
    row<P::ControlService, commands::ControlService>(C::ControlService, {}, kChangesSystem),
    row<CreateOdbcDsn, commands::CreateOdbcDsn>(C::CreateOdbcDsn, {}, kChangesSystem),
    row<InstallOdbcDriver, commands::InstallOdbcDriver>(C::InstallOdbcDriver, {}, kChangesSystem),
    row<P::InstallService, commands::InstallService>(C::InstallService, {}, kChangesSystem),
    row<P::GenerateNativeImages, commands::GenerateNativeImages>(C::GenerateNativeImages),
    row<P::RunDotNetInstallerClass, commands::RunDotNetInstallerClass>(C::RunDotNetInstallerClass),
    row<P::RegisterAssembly, commands::RegisterAssembly>(C::RegisterAssembly),
    row<P::Set64BitMode, commands::Set64BitMode>(C::Set64BitMode),
    row<TransformInstance, commands::TransformInstance>(C::TransformInstance),
    row<P::SaveFeatureSelections, commands::SaveFeatureSelections>(C::SaveFeatureSelections),
    row<P::LoadFeatureSelections, commands::LoadFeatureSelections>(C::LoadFeatureSelections),
    row<P::ApplyChanges, commands::ApplyChanges>(C::ApplyChanges, {R::Declare, P::ApplyChanges::kResultVariable}),
    row<P::ApplyPatch, commands::ApplyPatch>(C::ApplyPatch, {R::Declare, P::ApplyPatch::kResultVariable}),
    row<P::Comment, doNothing>(C::Comment),
    row<Ignore, doNothing>(C::Ignore),
    row<P::GetEnvironment, commands::GetEnvironment>(C::GetEnvironment, {R::Declare, P::GetEnvironment::kResultVariable}),
    row<P::GetIisSiteList, commands::GetIisSiteList>(C::GetIisSiteList, {R::Declare, P::GetIisSiteList::kResultVariable}),
    row<P::GetIisSiteIndex, commands::GetIisSiteIndex>(C::GetIisSiteIndex, {R::Declare, P::GetIisSiteIndex::kResultVariable}),
    row<P::GetFileVersion, commands::GetFileVersion>(C::GetFileVersion, {R::Declare, P::GetFileVersion::kResultVariable}),
    // The compile pass declares parameter 1 (the site-level flag) here, not the result
    // variable, and scripts rely on what it accepts: kept as it is.
    row<P::GetIisProperty, commands::GetIisProperty>(C::GetIisProperty, {R::Declare, P::GetIisProperty::kSiteLevel}),
    row<P::SetIisProperty, commands::SetIisProperty>(C::SetIisProperty),
    row<P::GetTemporaryFile, commands::GetTemporaryFile>(
        C::GetTemporaryFile, {R::Declare, P::GetTemporaryFile::kResultVariable}),
    row<P::SetVariable, commands::SetVariable>(C::SetVariable, {R::SetVariable, P::SetVariable::kVariable}),
    row<P::LocalizationVariable, commands::LocalizationVariable>(
        C::LocalizationVariable, {R::Declare, P::LocalizationVariable::kVariable}),
    row<P::DoesFileFolderExist, commands::DoesFileFolderExist>(
        C::DoesFileFolderExist, {R::Declare, P::DoesFileFolderExist::kResultVariable}),
    row<P::RunProgramAs, commands::RunProgramAs>(C::RunProgramAs, {R::Declare, P::RunProgramAs::kResultVariable}),
    row<P::Extract7ZipArchive, commands::Extract7ZipArchive>(C::Extract7ZipArchive,
                                                           {R::Declare, P::Extract7ZipArchive::kResultVariable}),
    row<P::RunLightModeSetup, commands::RunLightModeSetup>(C::RunLightModeSetup, {R::Declare, P::RunLightModeSetup::kResultVariable}),
    // The compile pass declares parameter 4 (the wait flag) here, not the result variable
    // (parameter 5): kept as it is, as for Get IIS Property.
    row<P::RunProgram, commands::RunProgram>(C::RunProgram, {R::Declare, P::RunProgram::kWait}),
    row<P::ConvertPath, commands::ConvertPath>(C::ConvertPath, {R::MustExist, P::ConvertPath::kVariable}),
    row<P::ConvertCase, commands::ConvertCase>(C::ConvertCase, {R::MustExist, P::ConvertCase::kVariable}),
    row<P::ReplaceString, commands::ReplaceString>(C::ReplaceString, {R::MustExist, P::ReplaceString::kVariable}),
    row<P::CheckDiskSpace, commands::CheckDiskSpace>(
        C::CheckDiskSpace, {R::DeclareRequired, P::CheckDiskSpace::kResultVariable}),
    row<P::DeleteFilesRecursive, commands::DeleteFilesRecursive>(C::DeleteFilesRecursive),
    row<P::FindAllFiles, commands::FindAllFiles>(C::FindAllFiles, {R::DeclareRequired, P::FindAllFiles::kResultVariable}),
    row<P::ExtractPath, commands::ExtractPath>(C::ExtractPath, {R::MustExist, P::ExtractPath::kVariable}),
    row<P::GetIniFileSettings, commands::GetIniFileSettings>(
        C::GetIniFileSettings, {R::Declare, P::GetIniFileSettings::kResultVariable}),
    row<P::CreateIisSite, commands::CreateIisSite>(C::CreateIisSite),
    row<P::CreateVirtualFolder, commands::CreateVirtualFolder>(C::CreateVirtualFolder),
    row<P::DeleteIisSite, commands::DeleteIisSite>(C::DeleteIisSite),
    row<P::DeleteVirtualFolder, commands::DeleteVirtualFolder>(C::DeleteVirtualFolder),
    row<P::ControlIisSite, commands::ControlIisSite>(C::ControlIisSite),
    row<P::ReadRegistry, commands::ReadRegistry>(C::ReadRegistry, {R::Declare, P::ReadRegistry::kResultVariable}),
    row<P::CheckRegistry, commands::CheckRegistry>(C::CheckRegistry, {R::Declare, P::CheckRegistry::kResultVariable}),
    row<P::GetOsOrSpLevel, commands::GetOsOrSpLevel>(C::GetOsOrSpLevel, {R::Declare, P::GetOsOrSpLevel::kResultVariable}),
    row<P::GetSystemSettings, commands::GetSystemSettings>(
        C::GetSystemSettings, {R::Declare, P::GetSystemSettings::kResultVariable}),
    row<P::CheckFileVersion, commands::CheckFileVersion>(
        C::CheckFileVersion, {R::Declare, P::CheckFileVersion::kResultVariable}),
    row<P::ParseString, commands::ParseString>(
        C::ParseString, {R::Declare, P::ParseString::kFirstPart, P::ParseString::kSecondPart}),
    row<P::ReadFromTextFile, commands::ReadFromTextFile>(
        C::ReadFromTextFile, {R::Declare, P::ReadFromTextFile::kLineVariable, P::ReadFromTextFile::kEndVariable}),
    row<P::WriteToTextFile, commands::WriteToTextFile>(C::WriteToTextFile),
    row<P::Mathematics, commands::Mathematics>(C::Mathematics, {R::Declare, P::Mathematics::kResultVariable}),
    row<P::GetFolderLocation, commands::GetFolderLocation>(
        C::GetFolderLocation, {R::Declare, P::GetFolderLocation::kResultVariable}),
    row<End, runBlock>(C::End),
    row<Else, runBlock>(C::Else),
    row<P::ElseIf, runBlock>(C::ElseIf, {R::Condition, P::ElseIf::kVariable, P::ElseIf::kValue}),
    row<P::GetComponentSpace, commands::GetComponentSpace>(
        C::GetComponentSpace, {R::Declare, P::GetComponentSpace::kResultVariable}),
    row<P::GetComponentState, commands::GetComponentState>(
        C::GetComponentState, {R::Declare, P::GetComponentState::kResultVariable}),
    row<P::IisAnonymousUser, commands::IisAnonymousUser>(C::IisAnonymousUser, {R::Declare, P::IisAnonymousUser::kResultVariable}),
    row<P::SetComponentState, commands::SetComponentState>(C::SetComponentState),
    row<P::SetComponentSpace, commands::SetComponentSpace>(C::SetComponentSpace),
    row<P::SetComponentChoice, commands::SetComponentChoice>(C::SetComponentChoice),
    row<P::SetComponentVisibility, commands::SetComponentVisibility>(C::SetComponentVisibility),
    row<P::DeleteComponent, commands::DeleteComponent>(C::DeleteComponent),
    row<P::DefineComponent, commands::DefineComponent>(C::DefineComponent),
    row<P::If, runIf>(C::If, {R::Condition, P::If::kVariable, P::If::kValue}),
    row<WizardLoop, runWizardLoop>(C::WizardLoop),
    row<P::EvaluateExpression, commands::EvaluateExpression>(
        C::EvaluateExpression,
        {R::EvaluateExpression, P::EvaluateExpression::kExpression, P::EvaluateExpression::kResultVariable}),
    row<P::RegisterLibrary, commands::RegisterLibrary>(
        C::RegisterLibrary, {R::Declare, P::RegisterLibrary::kResultVariable}),
    row<P::SystemTray, commands::SystemTray>(C::SystemTray),
    row<P::MessageBox, commands::ShowMessageBox>(C::MessageBox, {R::Declare, P::MessageBox::kResultVariable}),
    row<P::MessageBalloon, commands::MessageBalloon>(C::MessageBalloon),
    row<TerminateInstall, commands::TerminateInstall>(C::TerminateInstall),
    row<RemoveAssemblies, commands::RemoveAssemblies>(C::RemoveAssemblies),
    row<P::TerminateWithExitCode, commands::TerminateWithExitCode>(C::TerminateWithExitCode),
    row<RebootComputer, commands::RebootComputer>(C::RebootComputer),
    row<RebootAndResume, commands::RebootAndResume>(C::RebootAndResume),
    row<P::DisplayDialog, runDisplayDialog>(
        C::DisplayDialog,
        {R::DisplayDialog, P::DisplayDialog::kDialog, P::DisplayDialog::kResultVariable, P::DisplayDialog::kConditionVariable}),
    row<HideDialog, runHideDialog>(C::HideDialog),
    // A jump target: it does nothing when it runs.
    row<P::Label, doNothing>(C::Label),
};

// CommandId::kNone serves as the count of real ids: the table must have exactly that many rows and
// row i must carry id i, so a row that is added, dropped or moved without the enum changing to
// match fails this check.
constexpr bool rowsInIdOrder() {
    if (std::size(kRows) != static_cast<std::size_t>(CommandId::kNone)) return false;
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        if (kRows[i].id != static_cast<CommandId>(i)) return false;
    return true;
}
// Checked at compile time, so a misordered table cannot build, which is what makes commandRow's
// direct indexing line up with the ids.
static_assert(rowsInIdOrder(), "one row per CommandId, in CommandId order");

// Built once on first call from a function-local static, whose initialisation C++ makes
// thread-safe; the keys are views of the kCommand string literals, which live for the whole
// program, so they stay valid.
const std::unordered_map<std::string_view, CommandId>& idsByName() {
    static const auto map = [] {
        std::unordered_map<std::string_view, CommandId> m;
        m.reserve(std::size(kRows));
        // emplace keeps the first row when two rows share a name, so a later duplicate would never
        // be found by name.
        for (const CommandRow& r : kRows) m.emplace(r.name, r.id);
        return m;
    }();
    return map;
}

// Only lowercase ASCII letters and digits; parameterKey lowercases A to Z first, so every other
// byte, including non-ASCII ones, counts as a separator.
bool isKeyCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

} // namespace

// The whole table in CommandId order, so the index of a row equals its id.
std::span<const CommandRow> commandRows() { return kRows; }

// Compares handler addresses; a row built on the same doNothing, such as Comment, Ignore or Label,
// matches because every use of one template specialisation has one address.
bool doesNothing(const CommandRow& row) { return row.handler == &runHandler<doNothing>; }

// Indexes the table with no check, so id must be below CommandId::kNone; kNone itself equals the
// table size and has no row.
const CommandRow& commandRow(CommandId id) { return kRows[static_cast<std::size_t>(id)]; }

// An exact, case-sensitive match on the command's kCommand name; any other text, including a
// differently cased name, gives CommandId::kNone.
CommandId commandId(std::string_view name) {
    const auto& map = idsByName();
    const auto it = map.find(name);
    return it == map.end() ? CommandId::kNone : it->second;
}

// Null for an unknown name, otherwise the row for the id that commandId found.
const CommandRow* findCommand(std::string_view name) {
    const CommandId id = commandId(name);
    return id == CommandId::kNone ? nullptr : &commandRow(id);
}

// Lowercases the name and joins its runs of letters and digits with single hyphens; tracing "File
// (x86) Name" gives "file", then the space and bracket set gap, 'x' adds "-x" and "86", then ") N"
// adds "-n", ending as "file-x86-name".
std::string parameterKey(std::string_view name) {
    std::string key;
    // Records that separators were seen since the last kept character, so a run of them becomes
    // one hyphen, not one per separator.
    bool gap = false;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (!isKeyCharacter(c)) {
            // Set only once key has characters, so leading separators add nothing; trailing ones
            // add nothing either, since the hyphen is written only before the next kept character,
            // making "  Wait? " give "wait".
            gap = !key.empty();
            continue;
        }
        if (gap) key += '-';
        gap = false;
        key += c;
    }
    return key;
}

// Returns the 1-based number of the first parameter whose name gives this key, or 0 when none does
// or the row's parameters are unknown; key must already be in parameterKey form, since each name
// is converted on every call and compared exactly.
std::size_t parameterNumberOfKey(const CommandRow& row, std::string_view key) {
    for (std::size_t i = 0; i < row.parameters.size(); ++i)
        if (parameterKey(row.parameters[i]) == key) return i + 1;
    return 0;
}

} // namespace velmora
