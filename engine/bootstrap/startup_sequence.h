// The engine's main program from process entry to the exit code: command line, payload,
// support folder, resource archive, package copy, dialog preload, the script run and the
// clean-up. No Win32 here: the entry file (main_win.cpp) hands in the Windows system, native
// tests a fake one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "bootstrap/startup_windows.h"
#include "components/cache.h"
#include "media/archive_library.h"
#include "msi/installer_api.h"
#include "msi/installer_host.h"
#include "msi/installer_session.h"
#include "platform/file_system.h"
#include "platform/system_info.h"
#include "script/script_host.h"

namespace velmora {

class TVariableManager;
struct RunContext;
namespace dialogs {
class DialogPages;
}

// Exit codes of the start-up sequence.
enum ExitCode : int {
    kExitSuccess = 0,
    kExitRuntimeFailure = 11,
    kExitNoPayload = 13,
    kExitNoResourceArchive = 14,
    kExitResourceExtractionFailed = 15,
    kExitNoPackage = 16,
    kExitScriptDoesNotCompile = 314,
};

// The parts of the system a script run reaches that the system makes for it, once the support
// folder exists; the start-up owns them and builds the run's ScriptServices from them.
struct ScriptSystemParts {
    std::unique_ptr<platform::SystemInfo> system;
    std::unique_ptr<ScriptPlatform> platform;
    std::unique_ptr<DialogEngine> dialogs;   // none: the pages loaded at start-up, never shown
    std::unique_ptr<CacheRegistry> registry;
    std::unique_ptr<ProductQuery> products;
    std::unique_ptr<msi::InstallerHost> installerHost;
    msi::InstallerApi* installerApi = nullptr;   // process-wide; not owned
};

// What the start-up has made by the time the script's services are asked for: the pages it
// loaded, the run's variables and its context (a wizard shows those pages and reports the
// user's cancel into the context).
struct ScriptPartSources {
    dialogs::DialogPages& pages;
    TVariableManager& vars;
    RunContext& run;
};

// The system as the start-up sees it.
class StartupSystem {
public:
    virtual ~StartupSystem() = default;
    // Keeps the process on the first processor (older installer code misbehaves otherwise).
    virtual void RestrictToFirstProcessor() = 0;
    // The engine's own file; empty when no ANSI text names it (a folder name the code page
    // cannot express, on a drive without short names).
    virtual std::string ExePath() = 0;
    // The engine's own file as near as ANSI text comes ('?' for what the code page cannot
    // express), for the message that refuses such a folder.
    virtual std::string ExePathForMessage() { return ExePath(); }
    // The user's temporary folder, with a trailing backslash; empty when no usable ANSI text
    // names it.
    virtual std::string TempFolder() = 0;
    virtual std::string RawCommandLine() = 0;
    // An error message box, owned by owner (a window handle, 0 for none).
    virtual void ShowErrorMessage(const std::string& text, const std::string& caption, std::intptr_t owner) = 0;
    // The splash (when splashPicture names a bitmap file) and the initialization window, shown
    // and painted; none where windows cannot be shown.
    virtual std::unique_ptr<StartupWindows> ShowStartupWindows(const std::string& splashPicture) = 0;
    virtual FileSystem& Files() = 0;
    // kel.lib in folder; raises std::runtime_error with the reason when it cannot be loaded.
    virtual std::unique_ptr<ArchiveUnpacker> LoadArchiveLibrary(const std::string& folder) = 0;
    virtual ScriptSystemParts CreateScriptSystemParts(const ScriptPartSources& sources) = 0;
};

// Ways for a test build to make a run fail or cancel where it wants. The shipped entry sets
// none of them.
struct StartupTestHooks {
    // Called with each trace marker before it is written; may raise to fail the run there.
    std::function<void(std::string_view marker)> atMarker;
    msi::InjectedCancel installerCancel = msi::InjectedCancel::None;
};

// Runs the whole start-up, script and shutdown sequence; returns the process exit code.
int runSetup(StartupSystem& system, const StartupTestHooks& hooks = {});

} // namespace velmora
