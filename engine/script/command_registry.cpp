// The registry's table: every built-in command with its handler, compile rule, whether it
// changes the system, and its parameter names. Commands whose subsystem is not part of the
// engine yet have a handler that does nothing, so a script that uses them still runs its other
// statements.
#include "script/command_registry.h"

#include <iterator>
#include <unordered_map>

#include "script/command_parameters.h"
#include "script/commands/commands.h"
#include "script/interpreter.h"

namespace velmora {
namespace {

using params::number;

void doNothing(Interpreter&, std::size_t) {}
void runIf(Interpreter& in, std::size_t n) { in.RunIf(n); }
void runGoTo(Interpreter& in, std::size_t n) { in.RunGoToLabel(n); }
void runWizardLoop(Interpreter& in, std::size_t n) { in.RunWizardLoop(n); }
void runDisplayDialog(Interpreter& in, std::size_t n) { in.RunDisplayDialog(n); }
void runHideDialog(Interpreter& in, std::size_t n) { in.RunHideDialog(n); }
void runBlock(Interpreter& in, std::size_t n) { in.RunBlockStatement(n); }

// Commands whose parameters no code reads by number: their names live only here. A struct
// without kNames is a command whose parameters are not described.
struct NoParameters {
    static constexpr std::span<const std::string_view> kNames{};
};
struct CreateShare {
    static constexpr std::string_view kCommand = "Create Share";
    static constexpr std::string_view kNames[] = {"Folder", "Share Name", "Remark"};
};
struct SetAccessControl {
    static constexpr std::string_view kCommand = "Set Access Control";
    static constexpr std::string_view kNames[] = {
        "Object",         "Everyone",      "Current User",   "Authenticated Users", "Named Account", "Account Name",
        "Grant Read",     "Grant Full",    "Grant",          "Reset to Empty",      "Reset to None", "File or Folder",
        "Share",          "Registry Key",  "Service",        "Printer"};
};
struct DeleteShare {
    static constexpr std::string_view kCommand = "Delete Share";
    static constexpr std::string_view kNames[] = {"Share"};
};
struct CheckProcess {
    static constexpr std::string_view kCommand = "Check Process";
    static constexpr std::string_view kNames[] = {"Program", "Result Variable"};
};
struct CheckService {
    static constexpr std::string_view kCommand = "Check Service";
    static constexpr std::string_view kNames[] = {"Service", "Machine", "Result Variable"};
};
struct TerminateProgram {
    static constexpr std::string_view kCommand = "Terminate Program";
    static constexpr std::string_view kNames[] = {"Window Title", "Window Class"};
};
struct DeleteScheduledTask {
    static constexpr std::string_view kCommand = "Delete Scheduled Task";
    static constexpr std::string_view kNames[] = {"Task Name", "Computer"};
};
struct ScheduleTask {
    static constexpr std::string_view kCommand = "Schedule Task";
    static constexpr std::string_view kNames[] = {
        "Task Name", "Computer",    "At System Start", "At Log-On",  "Schedule", "Day",      "Start Time",
        "Only When Connected", "Interactive", "Program", "Working Folder", "Parameters", "Account", "Password"};
};
// The .NET, ODBC and service commands the package carries out: their parameters are the
// authoring side's.
struct InstallAssembly {
    static constexpr std::string_view kCommand = "Install Assembly";
};
struct ControlService {
    static constexpr std::string_view kCommand = "Control Service";
};
struct CreateOdbcDsn {
    static constexpr std::string_view kCommand = "Create ODBC DSN";
};
struct InstallOdbcDriver {
    static constexpr std::string_view kCommand = "Install ODBC Driver";
};
struct InstallService {
    static constexpr std::string_view kCommand = "Install Service";
};
struct GenerateNativeImages {
    static constexpr std::string_view kCommand = "Generate Native Images";
    static constexpr std::string_view kNames[] = {"Assembly"};
};
struct RunDotNetInstallerClass {
    static constexpr std::string_view kCommand = "Run .NET Installer Class";
    static constexpr std::string_view kNames[] = {"Assembly", "Install"};
};
struct RegisterAssembly {
    static constexpr std::string_view kCommand = "Register Assembly";
    static constexpr std::string_view kNames[] = {"Assembly"};
};
struct TransformInstance : NoParameters {
    static constexpr std::string_view kCommand = "Transform Instance";
};
// An ignored statement keeps whatever parameters its command had.
struct Ignore {
    static constexpr std::string_view kCommand = "Ignore";
};
struct GetEnvironment {
    static constexpr std::string_view kCommand = "Get Environment";
    static constexpr std::string_view kNames[] = {"Name", "Result Variable"};
};
struct GetIisSiteList {
    static constexpr std::string_view kCommand = "Get IIS Site List";
    static constexpr std::string_view kNames[] = {"Result Variable"};
};
struct GetIisSiteIndex {
    static constexpr std::string_view kCommand = "Get IIS Site Index";
    static constexpr std::string_view kNames[] = {"Site Description", "Result Variable"};
};
struct GetFileVersion {
    static constexpr std::string_view kCommand = "Get File Version";
    static constexpr std::string_view kNames[] = {"File", "Result Variable"};
};
struct GetIisProperty {
    static constexpr std::string_view kCommand = "Get IIS Property";
    static constexpr std::string_view kNames[] = {"Site Level", "Reserved", "Site Number", "Virtual Folder", "Property",
                                                  "Result Variable"};
};
struct SetIisProperty {
    static constexpr std::string_view kCommand = "Set IIS Property";
    static constexpr std::string_view kNames[] = {"Site Level", "Reserved", "Site Number", "Virtual Folder", "Property",
                                                  "Value"};
};
struct GetTemporaryFile {
    static constexpr std::string_view kCommand = "Get Temporary File";
    static constexpr std::string_view kNames[] = {"Result Variable"};
};
struct DoesFileFolderExist {
    static constexpr std::string_view kCommand = "Does File/Folder Exist";
    static constexpr std::string_view kNames[] = {"Result Variable", "Path", "Is File"};
};
struct RunProgramAs {
    static constexpr std::string_view kCommand = "Run Program As";
    static constexpr std::string_view kNames[] = {"Program", "Working Folder", "Parameters", "Show Mode", "User",
                                                  "Password", "Domain", "Result Variable", "Wait", "Environment"};
};
struct Extract7ZipArchive {
    static constexpr std::string_view kCommand = "Extract 7Zip Archive";
    static constexpr std::string_view kNames[] = {"Archive",  "Output Folder", "Result Variable",
                                                  "Password", "Overwrite",     "Recreate Folders"};
};
struct RunLightModeSetup {
    static constexpr std::string_view kCommand = "Run Light Mode Setup";
    static constexpr std::string_view kNames[] = {"Setup File", "Result Variable", "Command Line", "Wait"};
};
struct RunProgram {
    static constexpr std::string_view kCommand = "Run Program";
    static constexpr std::string_view kNames[] = {"Program", "Hidden", "Parameters", "Wait", "Result Variable"};
};
struct CheckDiskSpace {
    static constexpr std::string_view kCommand = "Check Disk Space";
    static constexpr std::string_view kNames[] = {"Result Variable", "Path", "Free Space"};
};
struct FindAllFiles {
    static constexpr std::string_view kCommand = "Find All Files";
    static constexpr std::string_view kNames[] = {"Mask", "Recurse", "Include Folders", "Result Variable"};
};
struct GetIniFileSettings {
    static constexpr std::string_view kCommand = "Get INI File Settings";
    static constexpr std::string_view kNames[] = {"Result Variable", "File", "Section", "Key"};
};
struct CreateIisSite {
    static constexpr std::string_view kCommand = "Create IIS Site";
    static constexpr std::string_view kNames[] = {
        "Description", "Site Number", "IP Address", "Host Header",          "Port",      "Secure Port",
        "Connection Timeout", "Keep Alive", "Logging", "ASP", "Executables", "Unlimited Connections", "IIS7 Flag",
        "Maximum Connections", "Server Size"};
};
struct CreateVirtualFolder {
    static constexpr std::string_view kCommand = "Create Virtual Folder";
    static constexpr std::string_view kNames[] = {
        "Folder Name",      "Physical Path",     "Source Access",     "Read",           "Write",
        "Directory Browsing", "Log Visits",      "Index Content",     "Application Protection",
        "Execute Permission", "Default Document", "Default Documents", "Footer",        "Anonymous Access",
        "Windows Authentication", "Basic Authentication", "MIME Types", "Site Number"};
};
struct DeleteIisSite {
    static constexpr std::string_view kCommand = "Delete IIS Site";
    static constexpr std::string_view kNames[] = {"Site Number"};
};
struct DeleteVirtualFolder {
    static constexpr std::string_view kCommand = "Delete Virtual Folder";
    static constexpr std::string_view kNames[] = {"Site Number", "Folder Name"};
};
struct ControlIisSite {
    static constexpr std::string_view kCommand = "Control IIS Site";
    static constexpr std::string_view kNames[] = {"Site Number", "Action"};
};
struct ReadRegistry {
    static constexpr std::string_view kCommand = "Read Registry";
    static constexpr std::string_view kNames[] = {"Result Variable", "Root", "Key", "Value Name"};
};
struct CheckRegistry : ReadRegistry {
    static constexpr std::string_view kCommand = "Check Registry";
};
struct GetOsOrSpLevel {
    static constexpr std::string_view kCommand = "Get OS or SP Level";
    static constexpr std::string_view kNames[] = {"Result Variable", "OS Name"};
};
struct GetSystemSettings {
    static constexpr std::string_view kCommand = "Get System Settings";
    static constexpr std::string_view kNames[] = {"Result Variable", "Setting"};
};
struct CheckFileVersion {
    static constexpr std::string_view kCommand = "Check File Version";
    static constexpr std::string_view kNames[] = {"Result Variable", "File", "Compare File", "Second File", "Version"};
};
struct ReadFromTextFile {
    static constexpr std::string_view kCommand = "Read from Text File";
    static constexpr std::string_view kNames[] = {"File", "Line Variable", "End Variable"};
};
struct GetFolderLocation {
    static constexpr std::string_view kCommand = "Get Folder Location";
    static constexpr std::string_view kNames[] = {"Result Variable", "Folder", "All Users"};
};
struct End : NoParameters {
    static constexpr std::string_view kCommand = "End";
};
struct Else : NoParameters {
    static constexpr std::string_view kCommand = "Else";
};
struct IisAnonymousUser {
    static constexpr std::string_view kCommand = "IIS Anonymous User";
    static constexpr std::string_view kNames[] = {"Result Variable"};
};
struct WizardLoop : NoParameters {
    static constexpr std::string_view kCommand = "Wizard Loop";
};
struct SystemTray {
    static constexpr std::string_view kCommand = "System Tray";
    static constexpr std::string_view kNames[] = {"Hide to Tray", "Show Icon", "Restore Window", "Remove Icon"};
};
struct MessageBox {
    static constexpr std::string_view kCommand = "MessageBox";
    static constexpr std::string_view kNames[] = {"Title", "Message", "Icon", "Buttons", "Result Variable"};
};
struct MessageBalloon {
    static constexpr std::string_view kCommand = "MessageBalloon";
    static constexpr std::string_view kNames[] = {"Title", "Message", "Icon", "Timeout"};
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

struct Rule {
    CompileRule rule = CompileRule::None;
    std::size_t a = 0, b = 0, c = 0;
};

constexpr bool kChangesSystem = true;

template <class Command>
constexpr CommandRow row(CommandId id, CommandHandler handler, Rule rule = {}, bool changesSystem = false) {
    CommandRow out{id, Command::kCommand, handler, rule.rule,
                   {static_cast<std::uint8_t>(rule.a), static_cast<std::uint8_t>(rule.b), static_cast<std::uint8_t>(rule.c)},
                   changesSystem, {}, false};
    if constexpr (requires { Command::kNames; }) {
        out.parameters = Command::kNames;
        out.parametersKnown = true;
    }
    return out;
}

namespace P = params;
using C = CommandId;
using R = CompileRule;

// The name of a result variable's parameter, for the rules of commands listed only here.
template <class Command>
constexpr std::size_t result = number(Command::kNames, "Result Variable");

constexpr CommandRow kRows[] = {
    row<P::WebMediaBlock>(C::WebMediaBlock, doNothing,
                          {R::WebMediaBlock, P::WebMediaBlock::kBlockName, P::WebMediaBlock::kDownloadUrls}),
    row<P::GoToLabel>(C::GoToLabel, runGoTo, {R::GoToLabel, P::GoToLabel::kLabel}),
    row<CreateShare>(C::CreateShare, doNothing),
    row<SetAccessControl>(C::SetAccessControl, doNothing),
    row<DeleteShare>(C::DeleteShare, doNothing),
    row<CheckProcess>(C::CheckProcess, doNothing, {R::Declare, result<CheckProcess>}),
    row<CheckService>(C::CheckService, doNothing, {R::Declare, result<CheckService>}),
    row<P::DeleteRegistry>(C::DeleteRegistry, commands::DeleteRegistry),
    row<P::IsMsiSetupInstalled>(C::IsMsiSetupInstalled, commands::IsMsiSetupInstalled,
                                {R::DeclareRequired, P::IsMsiSetupInstalled::kResultVariable}),
    row<P::WriteRegistry>(C::WriteRegistry, commands::WriteRegistry, {}, kChangesSystem),
    row<P::CreateFileType>(C::CreateFileType, commands::CreateFileType, {}, kChangesSystem),
    row<P::AdvertisedFileType>(C::AdvertisedFileType, commands::AdvertisedFileType, {}, kChangesSystem),
    row<TerminateProgram>(C::TerminateProgram, doNothing),
    row<P::CreateFolder>(C::CreateFolder, commands::CreateFolder, {}, kChangesSystem),
    row<P::CreateShortcut>(C::CreateShortcut, commands::CreateShortcut, {}, kChangesSystem),
    row<P::AdvertisedShortcut>(C::AdvertisedShortcut, commands::CreateShortcut, {}, kChangesSystem),
    row<P::CopyMoveLocalFiles>(C::CopyMoveLocalFiles, commands::CopyMoveLocalFiles, {}, kChangesSystem),
    row<P::DeleteFiles>(C::DeleteFiles, commands::DeleteFiles,
                        {R::DeleteMode, P::DeleteFiles::kOnInstall, P::DeleteFiles::kOnRemove}, kChangesSystem),
    row<P::EditIniFile>(C::EditIniFile, commands::EditIniFile, {}, kChangesSystem),
    row<P::SetEnvironment>(C::SetEnvironment, commands::SetEnvironment, {}, kChangesSystem),
    row<DeleteScheduledTask>(C::DeleteScheduledTask, doNothing),
    row<ScheduleTask>(C::ScheduleTask, doNothing),
    row<P::InstallFiles>(C::InstallFiles, commands::InstallFiles, {R::RequireTarget, P::InstallFiles::kDestination},
                         kChangesSystem),
    row<InstallAssembly>(C::InstallAssembly, doNothing, {}, kChangesSystem),
    row<ControlService>(C::ControlService, doNothing, {}, kChangesSystem),
    row<CreateOdbcDsn>(C::CreateOdbcDsn, doNothing, {}, kChangesSystem),
    row<InstallOdbcDriver>(C::InstallOdbcDriver, doNothing, {}, kChangesSystem),
    row<InstallService>(C::InstallService, doNothing, {}, kChangesSystem),
    row<GenerateNativeImages>(C::GenerateNativeImages, doNothing),
    row<RunDotNetInstallerClass>(C::RunDotNetInstallerClass, doNothing),
    row<RegisterAssembly>(C::RegisterAssembly, doNothing),
    row<P::Set64BitMode>(C::Set64BitMode, commands::Set64BitMode),
    row<TransformInstance>(C::TransformInstance, commands::TransformInstance),
    row<P::SaveFeatureSelections>(C::SaveFeatureSelections, commands::SaveFeatureSelections),
    row<P::LoadFeatureSelections>(C::LoadFeatureSelections, commands::LoadFeatureSelections),
    row<P::ApplyChanges>(C::ApplyChanges, commands::ApplyChanges, {R::Declare, P::ApplyChanges::kResultVariable}),
    row<P::ApplyPatch>(C::ApplyPatch, commands::ApplyPatch, {R::Declare, P::ApplyPatch::kResultVariable}),
    row<P::Comment>(C::Comment, doNothing),
    row<Ignore>(C::Ignore, doNothing),
    row<GetEnvironment>(C::GetEnvironment, doNothing, {R::Declare, result<GetEnvironment>}),
    row<GetIisSiteList>(C::GetIisSiteList, doNothing, {R::Declare, result<GetIisSiteList>}),
    row<GetIisSiteIndex>(C::GetIisSiteIndex, doNothing, {R::Declare, result<GetIisSiteIndex>}),
    row<GetFileVersion>(C::GetFileVersion, doNothing, {R::Declare, result<GetFileVersion>}),
    // The compile pass declares parameter 1 (the site-level flag) here, not the result
    // variable, and scripts rely on what it accepts: kept as it is.
    row<GetIisProperty>(C::GetIisProperty, doNothing, {R::Declare, number(GetIisProperty::kNames, "Site Level")}),
    row<SetIisProperty>(C::SetIisProperty, doNothing),
    row<GetTemporaryFile>(C::GetTemporaryFile, doNothing, {R::Declare, result<GetTemporaryFile>}),
    row<P::SetVariable>(C::SetVariable, commands::SetVariable, {R::SetVariable, P::SetVariable::kVariable}),
    row<P::LocalizationVariable>(C::LocalizationVariable, commands::LocalizationVariable,
                                 {R::Declare, P::LocalizationVariable::kVariable}),
    row<DoesFileFolderExist>(C::DoesFileFolderExist, doNothing, {R::Declare, result<DoesFileFolderExist>}),
    row<RunProgramAs>(C::RunProgramAs, doNothing, {R::Declare, result<RunProgramAs>}),
    row<Extract7ZipArchive>(C::Extract7ZipArchive, doNothing, {R::Declare, result<Extract7ZipArchive>}),
    row<RunLightModeSetup>(C::RunLightModeSetup, doNothing, {R::Declare, result<RunLightModeSetup>}),
    // The compile pass declares parameter 4 (the wait flag) here, not the result variable
    // (parameter 5): kept as it is, as for Get IIS Property.
    row<RunProgram>(C::RunProgram, doNothing, {R::Declare, number(RunProgram::kNames, "Wait")}),
    row<P::ConvertPath>(C::ConvertPath, commands::ConvertPath, {R::MustExist, P::ConvertPath::kVariable}),
    row<P::ConvertCase>(C::ConvertCase, commands::ConvertCase, {R::MustExist, P::ConvertCase::kVariable}),
    row<P::ReplaceString>(C::ReplaceString, commands::ReplaceString, {R::MustExist, P::ReplaceString::kVariable}),
    row<CheckDiskSpace>(C::CheckDiskSpace, doNothing, {R::DeclareRequired, result<CheckDiskSpace>}),
    row<P::DeleteFilesRecursive>(C::DeleteFilesRecursive, commands::DeleteFilesRecursive),
    row<FindAllFiles>(C::FindAllFiles, doNothing, {R::DeclareRequired, result<FindAllFiles>}),
    row<P::ExtractPath>(C::ExtractPath, commands::ExtractPath, {R::MustExist, P::ExtractPath::kVariable}),
    row<GetIniFileSettings>(C::GetIniFileSettings, doNothing, {R::Declare, result<GetIniFileSettings>}),
    row<CreateIisSite>(C::CreateIisSite, doNothing),
    row<CreateVirtualFolder>(C::CreateVirtualFolder, doNothing),
    row<DeleteIisSite>(C::DeleteIisSite, doNothing),
    row<DeleteVirtualFolder>(C::DeleteVirtualFolder, doNothing),
    row<ControlIisSite>(C::ControlIisSite, doNothing),
    row<ReadRegistry>(C::ReadRegistry, doNothing, {R::Declare, result<ReadRegistry>}),
    row<CheckRegistry>(C::CheckRegistry, doNothing, {R::Declare, result<CheckRegistry>}),
    row<GetOsOrSpLevel>(C::GetOsOrSpLevel, doNothing, {R::Declare, result<GetOsOrSpLevel>}),
    row<GetSystemSettings>(C::GetSystemSettings, doNothing, {R::Declare, result<GetSystemSettings>}),
    row<CheckFileVersion>(C::CheckFileVersion, doNothing, {R::Declare, result<CheckFileVersion>}),
    row<P::ParseString>(C::ParseString, commands::ParseString,
                        {R::Declare, P::ParseString::kFirstPart, P::ParseString::kSecondPart}),
    row<ReadFromTextFile>(C::ReadFromTextFile, doNothing,
                          {R::Declare, number(ReadFromTextFile::kNames, "Line Variable"),
                           number(ReadFromTextFile::kNames, "End Variable")}),
    row<P::WriteToTextFile>(C::WriteToTextFile, commands::WriteToTextFile),
    row<P::Mathematics>(C::Mathematics, commands::Mathematics, {R::Declare, P::Mathematics::kResultVariable}),
    row<GetFolderLocation>(C::GetFolderLocation, doNothing, {R::Declare, result<GetFolderLocation>}),
    row<End>(C::End, runBlock),
    row<Else>(C::Else, runBlock),
    row<P::ElseIf>(C::ElseIf, runBlock, {R::Condition, P::ElseIf::kVariable, P::ElseIf::kValue}),
    row<P::GetComponentSpace>(C::GetComponentSpace, commands::GetComponentSpace,
                              {R::Declare, P::GetComponentSpace::kResultVariable}),
    row<P::GetComponentState>(C::GetComponentState, commands::GetComponentState,
                              {R::Declare, P::GetComponentState::kResultVariable}),
    row<IisAnonymousUser>(C::IisAnonymousUser, doNothing, {R::Declare, result<IisAnonymousUser>}),
    row<P::SetComponentState>(C::SetComponentState, commands::SetComponentState),
    row<P::SetComponentSpace>(C::SetComponentSpace, commands::SetComponentSpace),
    row<P::SetComponentChoice>(C::SetComponentChoice, commands::SetComponentChoice),
    row<P::SetComponentVisibility>(C::SetComponentVisibility, commands::SetComponentVisibility),
    row<P::DeleteComponent>(C::DeleteComponent, commands::DeleteComponent),
    row<P::DefineComponent>(C::DefineComponent, commands::DefineComponent),
    row<P::If>(C::If, runIf, {R::Condition, P::If::kVariable, P::If::kValue}),
    row<WizardLoop>(C::WizardLoop, runWizardLoop),
    row<P::EvaluateExpression>(C::EvaluateExpression, commands::EvaluateExpression,
                               {R::EvaluateExpression, P::EvaluateExpression::kExpression,
                                P::EvaluateExpression::kResultVariable}),
    row<P::RegisterLibrary>(C::RegisterLibrary, commands::RegisterLibrary,
                            {R::Declare, P::RegisterLibrary::kResultVariable}),
    row<SystemTray>(C::SystemTray, doNothing),
    row<MessageBox>(C::MessageBox, doNothing, {R::Declare, result<MessageBox>}),
    row<MessageBalloon>(C::MessageBalloon, doNothing),
    row<TerminateInstall>(C::TerminateInstall, commands::TerminateInstall),
    row<RemoveAssemblies>(C::RemoveAssemblies, doNothing),
    row<P::TerminateWithExitCode>(C::TerminateWithExitCode, commands::TerminateWithExitCode),
    row<RebootComputer>(C::RebootComputer, doNothing),
    row<RebootAndResume>(C::RebootAndResume, doNothing),
    row<P::DisplayDialog>(C::DisplayDialog, runDisplayDialog,
                          {R::DisplayDialog, P::DisplayDialog::kDialog, P::DisplayDialog::kResultVariable,
                           P::DisplayDialog::kConditionVariable}),
    row<HideDialog>(C::HideDialog, runHideDialog),
    // A jump target: it does nothing when it runs.
    row<P::Label>(C::Label, doNothing),
};

constexpr bool rowsInIdOrder() {
    if (std::size(kRows) != static_cast<std::size_t>(CommandId::kNone)) return false;
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        if (kRows[i].id != static_cast<CommandId>(i)) return false;
    return true;
}
static_assert(rowsInIdOrder(), "one row per CommandId, in CommandId order");

const std::unordered_map<std::string_view, CommandId>& idsByName() {
    static const auto map = [] {
        std::unordered_map<std::string_view, CommandId> m;
        m.reserve(std::size(kRows));
        for (const CommandRow& r : kRows) m.emplace(r.name, r.id);
        return m;
    }();
    return map;
}

bool isKeyCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

} // namespace

std::span<const CommandRow> commandRows() { return kRows; }

const CommandRow& commandRow(CommandId id) { return kRows[static_cast<std::size_t>(id)]; }

CommandId commandId(std::string_view name) {
    const auto& map = idsByName();
    const auto it = map.find(name);
    return it == map.end() ? CommandId::kNone : it->second;
}

const CommandRow* findCommand(std::string_view name) {
    const CommandId id = commandId(name);
    return id == CommandId::kNone ? nullptr : &commandRow(id);
}

std::string parameterKey(std::string_view name) {
    std::string key;
    bool gap = false;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (!isKeyCharacter(c)) {
            gap = !key.empty();
            continue;
        }
        if (gap) key += '-';
        gap = false;
        key += c;
    }
    return key;
}

std::size_t parameterNumberOfKey(const CommandRow& row, std::string_view key) {
    for (std::size_t i = 0; i < row.parameters.size(); ++i)
        if (parameterKey(row.parameters[i]) == key) return i + 1;
    return 0;
}

void runPluginStatement(Interpreter&, std::size_t) {}

} // namespace velmora
