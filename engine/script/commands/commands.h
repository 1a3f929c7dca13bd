// The statement handlers of the command families, as the dispatch table calls them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "script/command_registry.h"

namespace velmora {

class Interpreter;

namespace commands {

// The state of Mathematics' linear congruential sequence (operations 13-15).
struct MathematicsSequence {
    std::int32_t multiplier = 0;
    std::int32_t increment = 0;
    std::int32_t seed = 0;
};

// Pure cores of the value commands.
// Mathematics: operands as expanded texts; nullopt for any failure (not an integer, division by zero).
std::optional<std::string> Calculate(MathematicsSequence& sequence, std::int32_t op, const std::string& a,
                                     const std::string& b);
// Extract Path parts 0-6; any other part gives the path unchanged.
std::string ExtractPathPart(const std::string& path, std::int32_t part);
// Replace String on prepared texts.
std::string ReplaceText(const std::string& source, const std::string& find, const std::string& replacement,
                        bool ignoreCase, bool all);

// Values and text (conditions, assignments, string and integer commands).
void SetVariable(Interpreter& in, std::size_t statement);
void LocalizationVariable(Interpreter& in, std::size_t statement);
void EvaluateExpression(Interpreter& in, std::size_t statement);
void ReplaceString(Interpreter& in, std::size_t statement);
void ParseString(Interpreter& in, std::size_t statement);
void ConvertPath(Interpreter& in, std::size_t statement);
void ConvertCase(Interpreter& in, std::size_t statement);
void ExtractPath(Interpreter& in, std::size_t statement);
void Mathematics(Interpreter& in, std::size_t statement);

// Components and feature selections.
void DefineComponent(Interpreter& in, std::size_t statement);
void DeleteComponent(Interpreter& in, std::size_t statement);
void GetComponentState(Interpreter& in, std::size_t statement);
void SetComponentState(Interpreter& in, std::size_t statement);
void GetComponentSpace(Interpreter& in, std::size_t statement);
void SetComponentSpace(Interpreter& in, std::size_t statement);
void SetComponentChoice(Interpreter& in, std::size_t statement);
void SetComponentVisibility(Interpreter& in, std::size_t statement);
void SaveFeatureSelections(Interpreter& in, std::size_t statement);
void LoadFeatureSelections(Interpreter& in, std::size_t statement);

// Media: the web block in force, and extraction of any archive.
void WebMediaBlock(Interpreter& in, std::size_t statement);
void Extract7ZipArchive(Interpreter& in, std::size_t statement);
void RunLightModeSetup(Interpreter& in, std::size_t statement);

// Ending the script: both return StatementFlow::EndScript.
StatementFlow TerminateInstall(Interpreter& in, std::size_t statement);
// The engine's tray icon and the wizard hidden behind it.
void SystemTray(Interpreter& in, std::size_t statement);
StatementFlow TerminateWithExitCode(Interpreter& in, std::size_t statement);

// Windows Installer (install worker, package runs).
void ApplyChanges(Interpreter& in, std::size_t statement);
void ApplyPatch(Interpreter& in, std::size_t statement);
void InstallFiles(Interpreter& in, std::size_t statement);
void IsMsiSetupInstalled(Interpreter& in, std::size_t statement);
void Set64BitMode(Interpreter& in, std::size_t statement);
void TransformInstance(Interpreter& in, std::size_t statement);

// System changes carried out by the package (deferred): each records its activation property
// and exported parameter values.
void WriteRegistry(Interpreter& in, std::size_t statement);
void CreateFolder(Interpreter& in, std::size_t statement);
void CreateShortcut(Interpreter& in, std::size_t statement);   // also Advertised Shortcut
void CreateFileType(Interpreter& in, std::size_t statement);
void AdvertisedFileType(Interpreter& in, std::size_t statement);
void CopyMoveLocalFiles(Interpreter& in, std::size_t statement);
void DeleteFiles(Interpreter& in, std::size_t statement);
void EditIniFile(Interpreter& in, std::size_t statement);
void SetEnvironment(Interpreter& in, std::size_t statement);
void ControlService(Interpreter& in, std::size_t statement);
void InstallService(Interpreter& in, std::size_t statement);
// Changes made at once.
void DeleteRegistry(Interpreter& in, std::size_t statement);
void DeleteFilesRecursive(Interpreter& in, std::size_t statement);
void WriteToTextFile(Interpreter& in, std::size_t statement);
void RegisterLibrary(Interpreter& in, std::size_t statement);
// The passes of Delete Files Recursive over a listed tree: delete files, remove empty folders,
// list again, until a pass leaves the count unchanged.
struct FileTreeOperations {
    std::function<std::vector<std::string>()> list;
    std::function<void(const std::string&)> deleteFile;
    std::function<void(const std::string&)> removeFolder;
};
void RemoveFileTree(const FileTreeOperations& ops);
// The text of a file with one more line, first or last; every line ends in CR LF.
std::string AddLineToText(const std::string& text, const std::string& line, bool first);
// A shortcut's file name from its long name: the first six characters trimmed, "~1|", the name.
std::string ShortcutFileName(const std::string& name);

// System queries: each stores a text answer about the machine in a result variable.
void GetSystemSettings(Interpreter& in, std::size_t statement);
void GetOsOrSpLevel(Interpreter& in, std::size_t statement);
void GetFolderLocation(Interpreter& in, std::size_t statement);
void GetEnvironment(Interpreter& in, std::size_t statement);
void GetFileVersion(Interpreter& in, std::size_t statement);
void CheckFileVersion(Interpreter& in, std::size_t statement);
void CheckDiskSpace(Interpreter& in, std::size_t statement);
void DoesFileFolderExist(Interpreter& in, std::size_t statement);
void GetTemporaryFile(Interpreter& in, std::size_t statement);
void GetIniFileSettings(Interpreter& in, std::size_t statement);
void ReadRegistry(Interpreter& in, std::size_t statement);
void CheckRegistry(Interpreter& in, std::size_t statement);
void CheckProcess(Interpreter& in, std::size_t statement);
void CheckService(Interpreter& in, std::size_t statement);
void ReadFromTextFile(Interpreter& in, std::size_t statement);
void FindAllFiles(Interpreter& in, std::size_t statement);

// --- server side (server.cpp, iis_commands.cpp) ---
void CreateShare(Interpreter& in, std::size_t statement);
void DeleteShare(Interpreter& in, std::size_t statement);
void SetAccessControl(Interpreter& in, std::size_t statement);
void GenerateNativeImages(Interpreter& in, std::size_t statement);
void RunDotNetInstallerClass(Interpreter& in, std::size_t statement);
void RegisterAssembly(Interpreter& in, std::size_t statement);
void RemoveAssemblies(Interpreter& in, std::size_t statement);
void InstallAssembly(Interpreter& in, std::size_t statement);
void InstallOdbcDriver(Interpreter& in, std::size_t statement);
void CreateOdbcDsn(Interpreter& in, std::size_t statement);
void CreateIisSite(Interpreter& in, std::size_t statement);
void CreateVirtualFolder(Interpreter& in, std::size_t statement);
void DeleteIisSite(Interpreter& in, std::size_t statement);
void DeleteVirtualFolder(Interpreter& in, std::size_t statement);
void ControlIisSite(Interpreter& in, std::size_t statement);
void GetIisSiteList(Interpreter& in, std::size_t statement);
void GetIisSiteIndex(Interpreter& in, std::size_t statement);
void GetIisProperty(Interpreter& in, std::size_t statement);
void SetIisProperty(Interpreter& in, std::size_t statement);
void IisAnonymousUser(Interpreter& in, std::size_t statement);

// Programs and messages: start a program through the shell or directly (under another account
// or de-elevated), close a program's window, ask the user through a message box, tell the user
// through a tray balloon, restart Windows (and resume the setup afterwards).
void RunProgram(Interpreter& in, std::size_t statement);
// Runs launch on a worker thread and waits for it on the main thread: each round publishes the
// script's PROGRESSTEXT and PROGRESS to the page on screen (a script keeps a progress page
// moving this way), then handles one window message. A silent run has no windows and simply
// waits for the worker. A PROGRESS that is not a number raises once the worker has ended.
std::int32_t waitForLaunch(Interpreter& in, const std::function<std::int32_t()>& launch);
// Tasks for the system's task scheduler: created or replaced, and deleted.
void ScheduleTask(Interpreter& in, std::size_t statement);
void DeleteScheduledTask(Interpreter& in, std::size_t statement);
void RunProgramAs(Interpreter& in, std::size_t statement);
void TerminateProgram(Interpreter& in, std::size_t statement);
void ShowMessageBox(Interpreter& in, std::size_t statement);   // "MessageBox"
void MessageBalloon(Interpreter& in, std::size_t statement);
StatementFlow RebootComputer(Interpreter& in, std::size_t statement);
StatementFlow RebootAndResume(Interpreter& in, std::size_t statement);

} // namespace commands
} // namespace velmora
