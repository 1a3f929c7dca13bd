// Process entry of the setup stub: the Windows system the start-up sequence runs on. Built
// twice: the shipped stub, and (VELMORA_TEST_HOOKS) a test stub whose environment can make a
// run fail at a trace marker or cancel its installer run. The shipped stub reads no such
// variable, so a machine that has one set runs setups unchanged.
#include <windows.h>

#include <cstdlib>

#include "bootstrap/startup_sequence.h"
#include "bootstrap/startup_windows_win.h"
#include "dialogs/page_screen_win.h"
#include "platform/file_utils.h"
#include "platform/library_win.h"
#include "platform/process_info.h"

namespace velmora {
namespace {

class WindowsStartupSystem final : public StartupSystem {
public:
    void RestrictToFirstProcessor() override { platform::restrictToFirstProcessor(); }
    std::string ExePath() override { return platform::exeFilePath(); }
    std::string ExePathForMessage() override { return platform::exeFileDisplayPath(); }
    std::string TempFolder() override { return platform::tempFolder(); }
    std::string RawCommandLine() override { return platform::rawCommandLine(); }
    void ShowErrorMessage(const std::string& text, const std::string& caption, std::intptr_t owner) override {
        platform::showErrorMessage(text, caption, reinterpret_cast<void*>(owner));
    }
    std::unique_ptr<StartupWindows> ShowStartupWindows(const std::string& splashPicture) override {
        return showWindowsStartupWindows(splashPicture);
    }
    FileSystem& Files() override { return localFileSystem(); }
    std::unique_ptr<ArchiveUnpacker> LoadArchiveLibrary(const std::string& folder) override {
        return std::make_unique<ArchiveLibrary>(ArchiveLibrary::load(folder));
    }
    ScriptSystemParts CreateScriptSystemParts(const ScriptPartSources& sources) override {
        ScriptSystemParts services;
        // The wizard shows the pages in windows; a silent run (also one the script makes silent)
        // shows none of them.
        services.dialogs = dialogs::CreateWindowsWizard(sources.pages, sources.vars, sources.run);
        services.system = platform::createSystemInfo();
        const bool process64Bit = services.system->is64BitProcess();
        services.platform = createWindowsScriptPlatform(process64Bit);
        services.registry = createWindowsCacheRegistry(process64Bit);
        services.products = createWindowsProductQuery();
        services.installerHost = msi::createWindowsInstallerHost();
        services.installerApi = &msi::windowsInstallerApi();
        return services;
    }
};

StartupTestHooks testHooks() {
    StartupTestHooks hooks;
#if defined(VELMORA_TEST_HOOKS)
    // VELMORA_FAULT_AT names an opening marker ("Dialogs") at which the run fails.
    if (const std::string at = platform::environmentValue("VELMORA_FAULT_AT"); !at.empty())
        hooks.atMarker = [wanted = "<" + at + ">"](std::string_view marker) {
            if (marker.substr(marker.find('<')) == wanted) throw std::runtime_error("Injected failure at " + wanted);
        };
    // VELMORA_CANCEL_AT: "start" or "message".
    const std::string cancel = platform::environmentValue("VELMORA_CANCEL_AT");
    if (cancel == "start") hooks.installerCancel = msi::InjectedCancel::AtStart;
    if (cancel == "message") hooks.installerCancel = msi::InjectedCancel::AtFirstMessage;
#endif
    return hooks;
}

} // namespace
} // namespace velmora

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Before anything can load a library: a setup is often run from a download folder, and a
    // library planted there under a system library's name must never be found.
    velmora::platform::win::restrictLibrarySearch();
    velmora::WindowsStartupSystem system;
    // The process boundary: whatever escapes the sequence ends the setup with the run-time
    // failure code rather than the runtime's abort.
    try {
        return velmora::runSetup(system, velmora::testHooks());
    } catch (...) {
        return velmora::kExitRuntimeFailure;
    }
}
