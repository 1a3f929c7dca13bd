// The media commands: Web Media Block names the block whose archive later statements' files
// come from, Extract 7Zip Archive unpacks any archive through kel.lib on a worker.
#include <memory>

#include "core/text.h"
#include "media/acquire_media.h"
#include "media/archive_library.h"
#include "media/media_session.h"
#include "media/media_workers.h"
#include "media/web_block.h"
#include "platform/file_utils.h"
#include "platform/redirection.h"
#include "script/command_parameters.h"
#include "script/commands/commands.h"
#include "script/interpreter.h"
#include "script/media_acquisition.h"
#include <memory>

namespace velmora::commands {

void WebMediaBlock(Interpreter& in, std::size_t statement) {
    using P = params::WebMediaBlock;
    TVariableManager& vars = in.Vars();
    in.FamilyState<MediaSession>().block = webBlockFor(in.payload(), in.Setup().dataDir, vars.ExpandText(in.Param(statement, P::kBlockName)),
                                   vars.ExpandText(in.Param(statement, P::kDownloadUrls)));
}

void Extract7ZipArchive(Interpreter& in, std::size_t statement) {
    using P = params::Extract7ZipArchive;
    TVariableManager& vars = in.Vars();
    ArchiveExtractRequest request;
    const std::string mode = in.Switches().platformMode;
    {
        const platform::RedirectionScope redirection(in.Services().system, mode);
        request.archivePath = redirection.path(vars.ExpandPath(in.Param(statement, P::kArchive)));
        request.outputFolder =
            redirection.path(platform::addTrailingBackslash(vars.ExpandPath(in.Param(statement, P::kOutputFolder))));
    }
    request.password = vars.ExpandText(in.Param(statement, P::kPassword));
    request.overwrite = ParseBool(in.Param(statement, P::kOverwrite));
    request.keepPaths = ParseBool(in.Param(statement, P::kRecreateFolders));

    const auto result = std::make_shared<ArchiveExtractResult>(ArchiveExtractResult{false, "The archive library is not loaded"});
    ScriptMediaHost host(in);
    const WorkerEnd end = runMediaWorker(
        host, vars, [&files = in.Services().files, &system = in.Services().system, archives = in.Services().archives, mode, request, result](WorkerLink& link) mutable {
            // Redirection is a setting of the thread that touches the files: the worker's own. It
            // is not switched back: the thread ends with the extraction.
            (void)system.disableRedirection(mode);
            request.progress = [&link](const std::string& path, std::uint64_t done, std::uint64_t total) {
                const int percent = mediaPercent(done, total);
                link.progress(percentText(path, percent), 0, 100, percent);
                return !link.stopRequested();
            };
            files.CreateFolders(request.outputFolder);
            if (archives != nullptr) *result = archives->extract(request);
            return result->success;
        });

    const std::string resultVariable = in.Param(statement, P::kResultVariable);
    if (resultVariable.empty()) return;
    // A worker given up after a cancel reports what a cancelled extraction reports.
    if (end == WorkerEnd::GivenUp) vars.StoreResult(resultVariable, "#1008");
    else vars.StoreResult(resultVariable, result->success ? "SUCCESS" : result->errorText);
}

} // namespace velmora::commands
