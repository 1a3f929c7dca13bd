// The reference's tables: named values of the parameters that take codes, the parameters an
// author must give, and a line on what the commonly used commands do.
#include "script/command_reference.h"

#include <algorithm>
#include <span>

#include "core/text.h"
#include "script/command_parameters.h"

namespace velmora {
namespace {

namespace P = params;
using C = CommandId;

// Maps the codes stored for an If or Else If comparison to names an author can type. Four entries
// carry only a code, a name and a description, so their alias stays empty and valueCode matches
// them by name alone. The "=" and ">" aliases let "=" become "0" and ">" become "2". valueName
// never returns an alias: a written "=" is stored as "0" and shown back as "equals".
constexpr NamedValue kConditionOperators[] = {
    {"0", "equals", "the texts are the same, letter case included (numbers: equal)", "="},
    {"1", "contains", "the value occurs in the variable, letter case included (numbers: equal)"},
    {"2", "greater-than", "the variable is greater (numbers: signed; texts: byte order)", ">"},
    {"3", "contains-any-case", "the value occurs in the variable, letter case ignored (numbers: equal)"},
    {"4", "equals-any-case", "the texts are the same ignoring the case of A-Z (numbers: equal)"},
    {"5", "is-defined", "the variable exists (the value is not read)"},
};
// Root keys as codes 0 to 4. Each entry repeats its full key name as its alias, so valueCode turns
// both "HKCU" and "hkey_current_user" into "1". DeleteRegistry, ReadRegistry and CheckRegistry
// check against the whole table, and WriteRegistry only against the first four through
// kPackageRoots.
constexpr NamedValue kRegistryRoots[] = {
    {"0", "HKCR", "HKEY_CLASSES_ROOT", "HKEY_CLASSES_ROOT"},
    {"1", "HKCU", "HKEY_CURRENT_USER", "HKEY_CURRENT_USER"},
    {"2", "HKLM", "HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE"},
    {"3", "HKU", "HKEY_USERS", "HKEY_USERS"},
    {"4", "HKCC", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_CONFIG"},
};
// A package writes under the first four; HKEY_CURRENT_CONFIG only reads and deletes at run time.
constexpr std::span<const NamedValue> kPackageRoots = std::span(kRegistryRoots).first(4);
// Here each code is the type's own name rather than a number, so valueCode only normalises letter
// case: "reg_dword" becomes "REG_DWORD". describeValues lists the three codes without a bracketed
// name, because each name equals its code.
constexpr NamedValue kRegistryTypes[] = {
    {"REG_SZ", "REG_SZ", "a text"},
    {"REG_EXPAND_SZ", "REG_EXPAND_SZ", "a text with %VARIABLE% references expanded when read"},
    {"REG_DWORD", "REG_DWORD", "a 32-bit number"},
};
// Message box icon codes. They differ from kBalloonIcons from code 1 on: "1" is a question mark
// here but a warning there. A name must therefore be turned into a code with the row of the
// command it belongs to.
constexpr NamedValue kBoxIcons[] = {
    {"0", "information", "an information icon"},
    {"1", "question", "a question mark"},
    {"2", "warning", "a warning sign"},
    {"3", "error", "an error sign"},
};
// Button sets for MessageBox, codes 0 to 5. The MessageBox result-variable row lists the words a
// pressed button can produce, and this table does not hold them.
constexpr NamedValue kBoxButtons[] = {
    {"0", "abort-retry-ignore", "Abort, Retry, Ignore"},
    {"1", "ok", "OK"},
    {"2", "ok-cancel", "OK, Cancel"},
    {"3", "retry-cancel", "Retry, Cancel"},
    {"4", "yes-no", "Yes, No"},
    {"5", "yes-no-cancel", "Yes, No, Cancel"},
};
// Balloon icons have no question entry, so "warning" is code 1 here and "3" fails valueAllowed for
// MessageBalloon.
constexpr NamedValue kBalloonIcons[] = {
    {"0", "information", "an information icon"},
    {"1", "warning", "a warning sign"},
    {"2", "error", "an error sign"},
};
// Window show modes for RunProgramAs, codes 0 to 4. The row marks the parameter as required.
constexpr NamedValue kShowModes[] = {
    {"0", "normal", "shown normally"},
    {"1", "hidden", "not shown"},
    {"2", "maximized", "maximised"},
    {"3", "minimized", "minimised"},
    {"4", "minimized-no-activate", "minimised without taking the focus"},
};
// Folder codes 0 to 27 for GetFolderLocation. Several descriptions name a different folder picked
// when the AllUsers parameter is TRUE. Codes are compared as text, so "07" is neither allowed nor
// converted to a name.
constexpr NamedValue kFolders[] = {
    {"0", "internet-cache", "the browser's cache"},
    {"1", "cookies", "the browser's cookies"},
    {"2", "documents", "Documents (all users: Public Documents)"},
    {"3", "favorites", "Favorites"},
    {"4", "music", "Music"},
    {"5", "pictures", "Pictures"},
    {"6", "videos", "Videos"},
    {"7", "network-shortcuts", "the network shortcuts folder"},
    {"8", "printer-shortcuts", "the printer shortcuts folder"},
    {"9", "boot", "the boot folder"},
    {"10", "cd-rom", "the first CD-ROM drive (\"D:\\\"), empty when there is none"},
    {"11", "admin-tools", "Administrative Tools"},
    {"12", "start-menu", "the Start menu"},
    {"13", "startup", "the Startup folder"},
    {"14", "programs", "the Start menu's Programs folder"},
    {"15", "app-data", "Application Data (all users: ProgramData)"},
    {"16", "cd-burning", "the CD burning staging folder"},
    {"17", "desktop", "the desktop"},
    {"18", "fonts", "Fonts"},
    {"19", "profile", "the user's profile (all users: the profiles folder)"},
    {"20", "program-files", "Program Files (all users: Common Files)"},
    {"21", "recent", "Recent items"},
    {"22", "send-to", "Send To"},
    {"23", "system", "the Windows system folder"},
    {"24", "templates", "Templates"},
    {"25", "windows", "the Windows folder"},
    {"26", "quick-launch", "the Quick Launch folder"},
    {"27", "web-root", "the IIS web root"},
};
// Service start types for InstallService. The descriptions mark code 3 as the default. Because the
// row is not required, leaving the parameter out is possible.
constexpr NamedValue kStartTypes[] = {
    {"0", "boot", "started by the boot loader (drivers)"},
    {"1", "system", "started at kernel initialisation (drivers)"},
    {"2", "automatic", "started when Windows starts"},
    {"3", "demand", "started when asked (the default)"},
    {"4", "disabled", "cannot be started"},
};
// The two service type codes are not consecutive. valueAllowed compares whole texts, so only "16",
// "32", their names converted by valueCode, or a text containing '$' pass.
constexpr NamedValue kServiceTypes[] = {
    {"16", "own-process", "a service in a process of its own (the default)"},
    {"32", "share-process", "a service sharing a process with others"},
};
// Error control codes 0 to 3 for InstallService. Code 3 is described in terms of code 2, so the
// two descriptions should be kept in step when one of them changes.
constexpr NamedValue kErrorControls[] = {
    {"0", "ignore", "a start failure is logged and ignored"},
    {"1", "normal", "a start failure is logged and shown (the default)"},
    {"2", "severe", "a start failure restarts Windows with the last good configuration"},
    {"3", "critical", "as severe; the start fails when that configuration fails too"},
};

// One row per documented parameter, keyed by a command and a parameter index from the params
// namespace. Each row holds a description and, on some rows, a required flag, a table of named
// values and a further number, with later fields left at their defaults where omitted.
// findParameterReference takes the first row whose command and index both match, so a duplicated
// pair would hide the later row. If and Else If repeat the same four rows, so an edit to one pair
// usually belongs in the other too.
constexpr ParameterReference kParameters[] = {
    {C::If, P::If::kVariable, "the variable to test ($NAME$ or NAME)", true, {}, 1},
    {C::If, P::If::kOperator, "how to compare", true, kConditionOperators},
    {C::If, P::If::kValue, "the value to compare with (expanded)", false, {}, 2},
    {C::If, P::If::kNegate, "TRUE inverts the result"},
    {C::ElseIf, P::ElseIf::kVariable, "the variable to test ($NAME$ or NAME)", true, {}, 1},
    {C::ElseIf, P::ElseIf::kOperator, "how to compare", true, kConditionOperators},
    {C::ElseIf, P::ElseIf::kValue, "the value to compare with (expanded)", false, {}, 2},
    {C::ElseIf, P::ElseIf::kNegate, "TRUE inverts the result"},
    {C::Label, P::Label::kLabel, "the name GoTo Label jumps to", true},
    {C::GoToLabel, P::GoToLabel::kLabel, "the label to continue at", true},
    {C::DisplayDialog, P::DisplayDialog::kDialog, "the page's file name without .dfm (a page of the packed pages)", true},
    {C::DisplayDialog, P::DisplayDialog::kResultVariable, "receives the button that closed the page"},
    {C::DisplayDialog, P::DisplayDialog::kModal, "TRUE waits for the user; FALSE shows the page and goes on"},
    {C::SetVariable, P::SetVariable::kVariable, "the variable to set ($NAME$ or NAME)", true},
    {C::SetVariable, P::SetVariable::kValue, "the value (expanded)", false, {}, 1},
    {C::InstallFiles, P::InstallFiles::kSource,
     "a file or folder of the project (relative to the project file; \\ or / separate folders)", true},
    {C::InstallFiles, P::InstallFiles::kComponent, "the component the files belong to (empty: the predefined one)"},
    {C::InstallFiles, P::InstallFiles::kDestination, "the folder to install to, for example $TARGETDIR$", true},
    {C::WriteRegistry, P::WriteRegistry::kRoot, "the root key", true, kPackageRoots},
    {C::WriteRegistry, P::WriteRegistry::kType, "the value's type", false, kRegistryTypes},
    {C::WriteRegistry, P::WriteRegistry::kKey, "the key under the root", true},
    {C::WriteRegistry, P::WriteRegistry::kValueName, "the value's name (empty: the key's default value)"},
    {C::WriteRegistry, P::WriteRegistry::kValue, "the data"},
    {C::DeleteRegistry, P::DeleteRegistry::kRoot, "the root key", true, kRegistryRoots},
    {C::DeleteRegistry, P::DeleteRegistry::kKey, "the key under the root", true},
    {C::ReadRegistry, P::ReadRegistry::kResultVariable, "receives the value", true},
    {C::ReadRegistry, P::ReadRegistry::kRoot, "the root key", true, kRegistryRoots},
    {C::ReadRegistry, P::ReadRegistry::kKey, "the key under the root", true},
    {C::CheckRegistry, P::CheckRegistry::kResultVariable, "receives TRUE or FALSE", true},
    {C::CheckRegistry, P::CheckRegistry::kRoot, "the root key", true, kRegistryRoots},
    {C::CheckRegistry, P::CheckRegistry::kKey, "the key under the root", true},
    {C::CreateShortcut, P::CreateShortcut::kTarget, "the file the shortcut opens", true},
    {C::CreateShortcut, P::CreateShortcut::kName, "the shortcut's name", true, {}, 1},
    {C::CreateShortcut, P::CreateShortcut::kDescription, "the shortcut's tip", false, {}, 2},
    {C::CreateShortcut, P::CreateShortcut::kFolder, "the folder the shortcut is made in", true},
    {C::MessageBox, P::MessageBox::kTitle, "the box's title", false, {}, 1},
    {C::MessageBox, P::MessageBox::kMessage, "the text", true, {}, 2},
    {C::MessageBox, P::MessageBox::kIcon, "the icon", true, kBoxIcons},
    {C::MessageBox, P::MessageBox::kButtons, "the buttons", true, kBoxButtons},
    {C::MessageBox, P::MessageBox::kResultVariable, "receives the button pressed: OK, CANCEL, ABORT, RETRY, IGNORE, YES, NO"},
    {C::MessageBalloon, P::MessageBalloon::kTitle, "the balloon's title", false, {}, 1},
    {C::MessageBalloon, P::MessageBalloon::kMessage, "the text", false, {}, 2},
    {C::MessageBalloon, P::MessageBalloon::kIcon, "the icon", true, kBalloonIcons},
    {C::RunProgram, P::RunProgram::kProgram, "the program, or a document or web address to open", true},
    {C::RunProgram, P::RunProgram::kResultVariable, "receives the exit code (-1: nothing could be started)"},
    {C::RunProgramAs, P::RunProgramAs::kProgram, "the program", true},
    {C::RunProgramAs, P::RunProgramAs::kShowMode, "how its window is shown", true, kShowModes},
    {C::GetFolderLocation, P::GetFolderLocation::kResultVariable, "receives the folder, ending in a backslash", true},
    {C::GetFolderLocation, P::GetFolderLocation::kFolder, "which folder", true, kFolders},
    {C::GetFolderLocation, P::GetFolderLocation::kAllUsers, "TRUE picks the all-users folder where there is one"},
    {C::InstallService, P::InstallService::kExecutable, "the service's program: a destination folder, \\ and its file name",
     true},
    {C::InstallService, P::InstallService::kServiceName, "the service's name", true},
    {C::InstallService, P::InstallService::kStartType, "when it starts", false, kStartTypes},
    {C::InstallService, P::InstallService::kServiceType, "how it runs", false, kServiceTypes},
    {C::InstallService, P::InstallService::kErrorControl, "what a failed start does", false, kErrorControls},
    {C::ControlService, P::ControlService::kServiceName, "the service's name", true},
    {C::TerminateWithExitCode, P::TerminateWithExitCode::kExitCode, "the process exit code (a whole number)", true},
};

// One row per command: a line on what it does and, for commands that fill a result or other output
// variable, a second text saying what that variable receives. findCommandReference returns the
// first row for an id. A command id with no row here makes it return null.
constexpr CommandReference kCommands[] = {
    {C::If, "runs the statements up to its Else If, Else or End when the condition holds"},
    {C::ElseIf, "a further condition of an If, tested when no branch before it ran"},
    {C::Else, "the branch of an If that runs when no condition held"},
    {C::End, "closes an If or a Wizard Loop"},
    {C::WizardLoop, "pages shown in turn up to its End: Next goes on, Back returns to the page before"},
    {C::DisplayDialog, "shows a page of the wizard", "the result variable: the button that closed the page"},
    {C::HideDialog, "hides the page on screen"},
    {C::Label, "a place GoTo Label can jump to; does nothing itself"},
    {C::GoToLabel, "continues at a label"},
    {C::Comment, "a note; does nothing"},
    {C::SetVariable, "sets a variable (declares it for later statements)"},
    {C::InstallFiles, "installs a folder's files (not its subfolders) with the package; the component ties them to a "
                      "Define Component"},
    {C::WriteRegistry, "writes a registry value with the package"},
    {C::CreateShortcut, "makes a shortcut with the package"},
    {C::CreateFolder, "makes a folder with the package"},
    {C::ApplyChanges, "runs the package: installs, repairs or removes what the statements before it described",
     "the result variable: COMPLETE, REBOOT, CANCEL or ERROR"},
    {C::ReadRegistry, "reads a registry value", "the result variable: the value, or a marker text when there is none"},
    {C::CheckRegistry, "tests whether a registry key or value exists", "the result variable: TRUE or FALSE"},
    {C::DeleteRegistry, "deletes a registry value or key at once"},
    {C::MessageBox, "asks the user with a message box (nothing in a silent run)", "the result variable: the button"},
    {C::MessageBalloon, "shows a balloon at the tray icon"},
    {C::RunProgram, "starts a program", "the result variable: its exit code when waited for"},
    {C::RunProgramAs, "starts a program as another user or with the desktop user's rights",
     "the result variable: its exit code"},
    {C::GetFolderLocation, "finds a system folder", "the result variable: the folder"},
    {C::TerminateInstall, "ends the script as at its end"},
    {C::TerminateWithExitCode, "ends the script with an exit code"},
    {C::DefineComponent, "defines a component the user can choose; Install Files statements name it"},
    {C::InstallService, "installs a Windows service with the package"},
    {C::ControlService, "starts, stops or deletes a service with the package"},
    {C::EvaluateExpression, "evaluates a comparison expression", "the result variable: TRUE, FALSE or ERROR"},
    {C::AdvertisedFileType, "registers a file type whose program the installer installs on first use"},
    {C::AdvertisedShortcut, "makes a shortcut that installs its component on first use, with the package"},
    {C::ApplyPatch, "applies the setup's patch package (.msp) to the installed product",
     "the result variable: COMPLETE, REBOOT, CANCEL or ERROR"},
    {C::CheckDiskSpace, "tests whether a drive has room for the chosen components", "the result variable: TRUE or FALSE"},
    {C::CheckFileVersion, "compares a file's version with another file's or a version text",
     "the result variable: TRUE when the file is newer"},
    {C::CheckProcess, "tests whether a program is running", "the result variable: TRUE or FALSE"},
    {C::CheckService, "reads a service's state", "the result variable"},
    {C::ControlIisSite, "starts, stops or pauses an IIS web site"},
    {C::ConvertCase, "turns a variable's value into upper or lower case"},
    {C::ConvertPath, "turns a variable's path into its short or long form"},
    {C::CopyMoveLocalFiles, "copies or moves files on the target system, with the package"},
    {C::CreateFileType, "registers a file type and its program, with the package"},
    {C::CreateIisSite, "creates an IIS web site"},
    {C::CreateOdbcDsn, "creates an ODBC data source, with the package"},
    {C::CreateShare, "shares a folder on the network"},
    {C::CreateVirtualFolder, "creates an IIS virtual folder"},
    {C::DeleteComponent, "removes a component from the component list"},
    {C::DeleteFiles, "deletes files when installing or when removing, with the package"},
    {C::DeleteFilesRecursive, "deletes a folder's files and subfolders at once"},
    {C::DeleteIisSite, "deletes an IIS web site"},
    {C::DeleteScheduledTask, "deletes a scheduled task"},
    {C::DeleteShare, "stops sharing a folder"},
    {C::DeleteVirtualFolder, "deletes an IIS virtual folder"},
    {C::DoesFileFolderExist, "tests whether a file or folder exists", "the result variable: TRUE or FALSE"},
    {C::EditIniFile, "writes an INI file entry, with the package"},
    {C::Extract7ZipArchive, "unpacks a 7z archive into a folder", "the result variable"},
    {C::ExtractPath, "keeps one part of a variable's path (drive, folder, name, extension ...)"},
    {C::FindAllFiles, "lists the files matching a pattern", "the result variable: the list"},
    {C::GenerateNativeImages, "compiles .NET assemblies to native images"},
    {C::GetComponentSpace, "reads the space the chosen components need", "the result variable"},
    {C::GetComponentState, "reads whether a component is chosen", "the result variable: TRUE or FALSE"},
    {C::GetEnvironment, "reads an environment variable", "the result variable"},
    {C::GetFileVersion, "reads a file's version", "the result variable"},
    {C::GetIisProperty, "reads an IIS property", "the result variable"},
    {C::GetIisSiteIndex, "finds an IIS web site's number", "the result variable"},
    {C::GetIisSiteList, "lists the IIS web sites", "the result variable"},
    {C::GetIniFileSettings, "reads an INI file entry", "the result variable"},
    {C::GetOsOrSpLevel, "reads the Windows version or service pack", "the result variable"},
    {C::GetSystemSettings, "reads a system setting (memory, screen, rights ...)", "the result variable"},
    {C::GetTemporaryFile, "makes a new temporary file", "the result variable: its path"},
    {C::IisAnonymousUser, "reads the IIS anonymous user", "the result variable"},
    {C::Ignore, "a statement switched off: it keeps its parameters and does nothing"},
    {C::InstallAssembly, "installs a .NET assembly, with the package"},
    {C::InstallOdbcDriver, "installs an ODBC driver, with the package"},
    {C::IsMsiSetupInstalled, "tests whether a product is installed, by its product code", "the result variable"},
    {C::LoadFeatureSelections, "loads the component choices saved by Save Feature Selections"},
    {C::LocalizationVariable, "sets a variable to a text translated into the setup language"},
    {C::Mathematics, "integer arithmetic on two operands", "the result variable"},
    {C::ParseString, "splits a text at a pattern or a position", "the two part variables"},
    {C::ReadFromTextFile, "reads a text file line by line", "the line variable and the end-of-file variable"},
    {C::RebootComputer, "restarts Windows and ends the script"},
    {C::RebootAndResume, "restarts Windows and runs the setup again after the restart"},
    {C::RegisterAssembly, "registers a .NET assembly for COM"},
    {C::RegisterLibrary, "registers a COM library or type library", "the result variable"},
    {C::RemoveAssemblies, "removes the .NET assemblies the setup installed"},
    {C::ReplaceString, "replaces text in a variable's value"},
    {C::RunDotNetInstallerClass, "runs a .NET installer class"},
    {C::RunLightModeSetup, "runs another setup's payload with this engine", "the result variable: its exit code"},
    {C::SaveFeatureSelections, "saves the component choices for a later run"},
    {C::ScheduleTask, "schedules a program with the task scheduler"},
    {C::Set64BitMode, "switches file and registry access between the 32-bit and 64-bit views"},
    {C::SetAccessControl, "changes a file's, folder's or registry key's access list"},
    {C::SetComponentChoice, "sets whether the user may change a component"},
    {C::SetComponentSpace, "sets the space a component needs"},
    {C::SetComponentState, "chooses or leaves a component"},
    {C::SetComponentVisibility, "shows or hides a component on the components page"},
    {C::SetEnvironment, "sets an environment variable, with the package"},
    {C::SetIisProperty, "writes an IIS property"},
    {C::SystemTray, "shows or hides the setup's tray icon"},
    {C::TerminateProgram, "ends a running program"},
    {C::TransformInstance, "installs a further instance of the product through an instance transform"},
    {C::WebMediaBlock, "names the web media archive the statements after it need and where to download it"},
    {C::WriteToTextFile, "writes a line to a text file"},
};

} // namespace

// Exposes the whole parameter table in declaration order. The span views static storage, so it
// stays valid for the whole run.
std::span<const ParameterReference> parameterReferences() { return kParameters; }
// Exposes the command table the same way, in declaration order, over storage that outlives every
// caller.
std::span<const CommandReference> commandReferences() { return kCommands; }

// Finds the reference row for one parameter of one command, or null when the table documents no
// such pair.
const ParameterReference* findParameterReference(CommandId command, std::size_t parameter) {
    // Linear scan over the table. With about sixty rows this costs little and needs no sorted
    // order, so rows can be added anywhere. Both the command and the parameter index must match,
    // because indexes repeat across commands.
    const auto it = std::find_if(std::begin(kParameters), std::end(kParameters), [&](const ParameterReference& p) {
        return p.command == command && p.parameter == parameter;
    });
    // The returned pointer points into the static table, so callers may keep it without copying.
    // Null means the parameter has no description, no required flag and no value list.
    return it == std::end(kParameters) ? nullptr : it;
}

// Finds a command's description row by id, or null when the command is not listed.
const CommandReference* findCommandReference(CommandId command) {
    // Scans in order and stops at the first row with a matching id. Later duplicates would never
    // be reached.
    const auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                                 [&](const CommandReference& c) { return c.command == command; });
    // A non-null result points into static storage and is never freed by the caller.
    return it == std::end(kCommands) ? nullptr : it;
}

// Turns what an author wrote into the code to store. Names and non-empty aliases are compared
// ignoring letter case, and the first entry that matches wins. Example for an If operator:
// "Contains-Any-Case" matches the name of the fourth entry and gives "3".
std::string valueCode(const ParameterReference& parameter, std::string_view written) {
    // A parameter without a value table has an empty span, so the loop does not run and the
    // written text comes back unchanged.
    for (const NamedValue& v : parameter.values)
        if (text::equalsIgnoreCase(written, v.name) || (!v.alias.empty() && text::equalsIgnoreCase(written, v.alias)))
            return std::string(v.code);
    // Nothing matched, so the text is returned as written. A code typed directly, such as "2", or
    // a $VARIABLE$ reference passes through this way, because codes themselves are not compared
    // above. An unknown name such as "sideways" also passes through, and valueAllowed then rejects
    // it.
    return std::string(written);
}

// The reverse of valueCode, for display: the stored code "2" of a MessageBox icon becomes
// "warning". Codes compare exactly, so "02" finds no entry.
std::string valueName(const ParameterReference& parameter, std::string_view code) {
    // Only codes are compared here, never names or aliases. The first entry with an equal code
    // supplies its name.
    for (const NamedValue& v : parameter.values)
        if (v.code == code) return std::string(v.name);
    // Unknown codes, variable references and values of parameters without a table are shown as
    // stored, so the result is never empty unless the input is.
    return std::string(code);
}

// Checks a stored code, not a name, so callers should run written text through valueCode first.
// Example with kBoxIcons: "3" passes, "warning" fails, "7" fails and "$ICON$" passes.
bool valueAllowed(const ParameterReference& parameter, std::string_view code) {
    // Parameters without a value table take any text. Any '$' also lets the code pass, since a
    // variable reference is only known after expansion at run time. A literal '$' inside an
    // otherwise wrong code is therefore accepted too.
    if (parameter.values.empty() || code.find('$') != std::string_view::npos) return true;
    // Exact, case-sensitive match against the table's codes. For WriteRegistry's root this is
    // kPackageRoots, so "4" fails there while DeleteRegistry accepts it.
    return std::any_of(parameter.values.begin(), parameter.values.end(),
                       [&](const NamedValue& v) { return v.code == code; });
}

// Builds the one-line list of allowed values shown to an author. The list uses codes with their
// names in brackets and leaves out descriptions and aliases.
std::string describeValues(const ParameterReference& parameter) {
    // Stays empty for a parameter without a value table, which the caller can take as "free text".
    std::string out;
    // Keeps table order, so the list reads in code order as the tables are declared.
    for (const NamedValue& v : parameter.values) {
        // A separator goes before every entry but the first. Testing the output rather than a
        // counter is enough, because a code is never empty in these tables.
        if (!out.empty()) out += ", ";
        // The code comes first, since valueAllowed checks codes and the stored script holds codes.
        out.append(v.code);
        // Tables whose codes are their own names print just the code. kRegistryTypes gives
        // "REG_SZ, REG_EXPAND_SZ, REG_DWORD", while kBoxIcons gives "0 (information), 1
        // (question), 2 (warning), 3 (error)".
        if (v.name != v.code) out.append(" (").append(v.name).append(")");
    }
    // Returned by value, so the caller owns the text. Nothing is cached between calls.
    return out;
}

} // namespace velmora
