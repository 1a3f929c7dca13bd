// The command registry: one row per built-in command, the single table that the interpreter
// dispatches from, the compile pass takes its per-command rules from, and the builder reads
// parameter names and the need for a command header from.
//
// Statement names are resolved to a CommandId once, by the compile pass; from then on the
// interpreter compares ids. Names match exactly, letter case included: "set variable" is not a
// command, and a name no row claims does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

class Interpreter;

// What a statement tells the loop that runs it: go on with the next statement, or end the
// script as at its normal end (the ending commands). A failure is raised, never returned.
enum class StatementFlow : std::uint8_t { Continue, EndScript };

using CommandHandler = StatementFlow (*)(Interpreter&, std::size_t statement);

// In the interpreter's comparison order. kNone stands for any name that is not a command.
enum class CommandId : std::uint8_t {
    WebMediaBlock, GoToLabel, CreateShare, SetAccessControl, DeleteShare, CheckProcess, CheckService, DeleteRegistry,
    IsMsiSetupInstalled, WriteRegistry, CreateFileType, AdvertisedFileType, TerminateProgram, CreateFolder,
    CreateShortcut, AdvertisedShortcut, CopyMoveLocalFiles, DeleteFiles, EditIniFile, SetEnvironment,
    DeleteScheduledTask, ScheduleTask, InstallFiles, InstallAssembly, ControlService, CreateOdbcDsn, InstallOdbcDriver,
    InstallService, GenerateNativeImages, RunDotNetInstallerClass, RegisterAssembly, Set64BitMode, TransformInstance,
    SaveFeatureSelections, LoadFeatureSelections, ApplyChanges, ApplyPatch, Comment, Ignore, GetEnvironment,
    GetIisSiteList, GetIisSiteIndex, GetFileVersion, GetIisProperty, SetIisProperty, GetTemporaryFile, SetVariable,
    LocalizationVariable, DoesFileFolderExist, RunProgramAs, Extract7ZipArchive, RunLightModeSetup, RunProgram,
    ConvertPath, ConvertCase, ReplaceString, CheckDiskSpace, DeleteFilesRecursive, FindAllFiles, ExtractPath,
    GetIniFileSettings, CreateIisSite, CreateVirtualFolder, DeleteIisSite, DeleteVirtualFolder, ControlIisSite,
    ReadRegistry, CheckRegistry, GetOsOrSpLevel, GetSystemSettings, CheckFileVersion, ParseString, ReadFromTextFile,
    WriteToTextFile, Mathematics, GetFolderLocation, End, Else, ElseIf, GetComponentSpace, GetComponentState,
    IisAnonymousUser, SetComponentState, SetComponentSpace, SetComponentChoice, SetComponentVisibility,
    DeleteComponent, DefineComponent, If, WizardLoop, EvaluateExpression, RegisterLibrary, SystemTray, MessageBox,
    MessageBalloon, TerminateInstall, RemoveAssemblies, TerminateWithExitCode, RebootComputer, RebootAndResume,
    DisplayDialog, HideDialog, Label,
    kNone,
};

// What the compile pass checks for a statement of the command. The parameter numbers a rule
// reads are the row's rule parameters, in the order given here.
enum class CompileRule : std::uint8_t {
    None,
    Declare,            // declare each of the rule parameters that is given (not 0)
    DeclareRequired,    // the first rule parameter must not be empty; declare it
    MustExist,          // the first rule parameter names a declared variable exactly as written
    WebMediaBlock,      // block name, download URLs
    DeleteMode,         // two mode flags: at least one must be true
    RequireTarget,      // the destination folder must not be empty
    EvaluateExpression, // expression, result variable
    SetVariable,        // variable, with an optional keep marker
    GoToLabel,          // label
    Condition,          // variable, value
    DisplayDialog,      // dialog name, result variable, condition variable
};

struct CommandRow {
    CommandId id;
    std::string_view name;
    CommandHandler handler;
    CompileRule rule = CompileRule::None;
    std::uint8_t ruleParameters[3] = {0, 0, 0};
    // Changes the target system through the installation package: the builder gives the
    // statement a command header (and so an activation property), and the compile pass marks it.
    bool changesSystem = false;
    // The parameters' names in order; parametersKnown is false for commands whose parameters
    // are not described, which the builder then writes positionally.
    std::span<const std::string_view> parameters;
    bool parametersKnown = false;
};

// Every row, in CommandId order.
std::span<const CommandRow> commandRows();
// Whether a row's statements do nothing when they run: comments, ignored statements and jump
// targets, and the commands of subsystems the engine does not have yet.
bool doesNothing(const CommandRow& row);
const CommandRow& commandRow(CommandId id);
// The id of a command name (exact comparison), kNone for anything else.
CommandId commandId(std::string_view name);
// The row of a command name, or null.
const CommandRow* findCommand(std::string_view name);

// A parameter name in the project's key form: lower case, each run of other characters than
// letters and digits one hyphen ("Result Variable" -> "result-variable").
std::string parameterKey(std::string_view name);
// The number (from 1) of the row's parameter whose key is key; 0 when there is none.
std::size_t parameterNumberOfKey(const CommandRow& row, std::string_view key);

// Runs a statement whose command a plug-in library carries out (plugin_statement.cpp).
void runPluginStatement(Interpreter& in, std::size_t statement);

} // namespace velmora
