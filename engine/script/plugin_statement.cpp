#include "script/plugin_statement.h"

#include <atomic>

#include "components/cache.h"
#include "core/errors.h"
#include "msi/installer_session.h"
#include "platform/file_utils.h"
#include "platform/platform_switches.h"
#include "script/command_registry.h"
#include "script/interpreter.h"
#include "script/worker_wait.h"
#include "state/worker_channel.h"

namespace velmora {
namespace plugins {

std::string libraryPath(std::string_view supportDir, std::string_view dataDir, std::string_view media,
                        std::string_view relativePath) {
    if (media.empty()) return std::string(supportDir) + platform::fileNamePart(relativePath);
    return std::string(dataDir) + std::string(media) + std::string(relativePath);
}

bool reportProgress(WorkerChannel& channel, std::int32_t percent, const std::string& text, bool stopRequested) {
    channel.SetProgress(text, 1, 100, percent);
    return !stopRequested;
}

PluginCall& processPluginCall() {
    static PluginCall call;
    return call;
}

} // namespace plugins

namespace {

// The statement's library (the interpreter has made its media present where the build keeps media
// in the installation cache); the setup sources looked for where a patch or maintenance run lacks them.
std::string locateLibrary(Interpreter& in, std::size_t statement) {
    SetupContext& setup = in.Setup();
    const TextList& media = setup.payload.statementMedia;
    const std::string folder = statement < media.size() ? media[statement] : std::string();
    const std::string relative = in.Param(statement, 2);
    const auto path = [&] { return plugins::libraryPath(setup.supportDir, setup.dataDir, folder, relative); };
    if (folder.empty()) return path();
    const BuildKind kind = setup.payload.buildKind;
    // The interpreter made the statement's media present before it ran.
    if (kind == BuildKind::MediaInCache) return path();
    if (in.Services().platform.FileExists(path())) return path();
    InstallationCache cache = in.Cache();
    if (kind == BuildKind::Patch) {
        const std::string candidate = cache.SetupSourcesCandidate();
        if (!candidate.empty()) {
            cache.UseSetupSources(cache.SetupSourcesIn(candidate).value_or(candidate));
            if (in.Services().platform.FileExists(path())) return path();
        }
    }
    const std::optional<std::string> chosen = cache.AskForSetupSources(in.Silent(), [&](std::string_view prompt) {
        msi::InstallerSession* session = in.Services().installer;
        return session ? session->host.BrowseForFolder(std::string(prompt), in.NonModalWindow()) : std::nullopt;
    });
    if (!chosen) throw ScriptError(MessageText(Message::SetupSourcesNotFound));
    cache.UseSetupSources(*chosen);
    // Built once more whether or not the library is there now: a missing one gets the message.
    return path();
}

} // namespace

void runPluginStatement(Interpreter& in, std::size_t statement) {
    plugins::PluginCall& call = plugins::processPluginCall();
    call.libraryPath = locateLibrary(in, statement);
    call.variables = in.Vars().VariableSnapshot();
    call.parameters = in.Param(statement, 1);
    if (!in.Services().platform.FileExists(call.libraryPath)) {
        in.Services().platform.ShowErrorMessage(std::string(plugins::kLibraryMissing), in.Setup().WindowCaption(), in.NonModalWindow());
        return;
    }
    call.ownerWindow = in.NonModalWindow();
    call.result.clear();

    const plugins::PluginPlatform& system = in.Services().plugins;
    WorkerChannel channel(in.Vars());
    std::atomic<bool> stop{false};
    const plugins::ProgressReport report = [&](std::int32_t percent, const std::string& text) {
        return plugins::reportProgress(channel, percent, text, stop);
    };
    {
        // The registry view of the platform mode while the plug-in runs; file-system redirection
        // is switched off on the plug-in's own thread.
        const platform::RegistryViewScope view(in.Switches(), in.Services().system.is64BitWindows());
        const plugins::PluginThreadSetting thread{in.Services().system, in.Switches().platformMode};
        waitForWorker(in, [&] {
            std::optional<std::string> result = system.execute(call, report, thread);
            // A failed plug-in leaves the variables as they were.
            call.result = result ? std::move(*result) : call.variables;
        }, system.mainThreadWaker(), [&] { if (in.Setup().userCancelled) stop = true; });
    }
    if (call.result.empty()) throw ScriptError(MessageText(Message::GeneralSetupFailure));
    in.Vars().RestoreSnapshot(call.result);
}

} // namespace velmora
