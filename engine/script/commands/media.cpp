// The media commands: Web Media Block names the block whose archive later statements' files
// come from, Extract 7Zip Archive unpacks any archive through kel.lib on a worker.
#include "core/text.h"
#include "media/acquire_media.h"
#include "media/archive_library.h"
#include "media/media_workers.h"
#include "media/web_block.h"
#include "platform/file_utils.h"
#include "platform/redirection.h"
#include "script/command_parameters.h"
#include "script/commands/commands.h"
#include "script/interpreter.h"
#include "script/media_acquisition.h"
#include "state/worker_channel.h"

namespace velmora::commands {

void WebMediaBlock(Interpreter& in, std::size_t statement) {
    using P = params::WebMediaBlock;
    TVariableManager& vars = in.Vars();
    in.Media().block = webBlockFor(in.payload(), in.Setup().dataDir, vars.ExpandText(in.Param(statement, P::kBlockName)),
                                   vars.ExpandText(in.Param(statement, P::kDownloadUrls)));
}

void Extract7ZipArchive(Interpreter& in, std::size_t statement) {
    using P = params::Extract7ZipArchive;
    TVariableManager& vars = in.Vars();
    ArchiveExtractRequest request;
    const std::string archive = vars.ExpandPath(in.Param(statement, P::kArchive));
    const std::string output = platform::addTrailingBackslash(vars.ExpandPath(in.Param(statement, P::kOutputFolder)));
    request.password = vars.ExpandText(in.Param(statement, P::kPassword));
    request.overwrite = ParseBool(in.Param(statement, P::kOverwrite));
    request.keepPaths = ParseBool(in.Param(statement, P::kRecreateFolders));
    request.progress = [&vars](const std::string& path, std::uint64_t done, std::uint64_t total) {
        const int percent = mediaPercent(done, total);
        WorkerChannel(vars).SetProgress(percentText(path, percent), 0, 100, percent);
        return !WorkerChannel(vars).CancelRequested();
    };

    ArchiveExtractResult result{false, "The archive library is not loaded"};
    ScriptMediaHost host(in);
    FileSystem& files = in.Files();
    runMediaWorker(host, vars, [&] {
        // Redirection is a setting of the thread that touches the files: the worker's own.
        const platform::RedirectionScope redirection(in.System(), in.Switches().platformMode);
        request.archivePath = redirection.path(archive);
        request.outputFolder = redirection.path(output);
        files.CreateFolders(request.outputFolder);
        if (in.Archives() != nullptr) result = in.Archives()->extract(request);
        return result.success;
    });

    const std::string resultVariable = in.Param(statement, P::kResultVariable);
    if (!resultVariable.empty()) vars.StoreResult(resultVariable, result.success ? "SUCCESS" : result.errorText);
}

} // namespace velmora::commands
