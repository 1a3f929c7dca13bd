// Run Light Mode Setup: the light-mode setup is made runnable, run through the program runner
// with the wait of Run Program, and put back on every way out.
#include "script/commands/light_mode.h"

#include <utility>

#include "payload/payload.h"
#include "core/errors.h"
#include "core/text.h"
#include "platform/file_utils.h"
#include "platform/redirection.h"
#include "script/command_parameters.h"
#include "script/commands/commands.h"
#include "script/commands/programs.h"
#include "script/interpreter.h"

namespace velmora::commands {
namespace {

constexpr const char* kSetAside = ".nox";
constexpr const char* kBuilding = ".to";
constexpr const char* kLibrary = "kel.lib";

} // namespace

std::optional<RunnableLightSetup> RunnableLightSetup::prepare(FileSystem& files, const std::string& enginePath,
                                                              const std::string& path) {
    const std::optional<std::string> engine = files.ReadWholeFile(enginePath);
    const std::optional<std::string> light = files.ReadWholeFile(path);
    if (!engine || !light) return std::nullopt;
    std::uint64_t stubSize = 0;
    try {
        stubSize = peStubSize(*engine);
    } catch (const PayloadReadError&) {
        return std::nullopt;
    }
    if (stubSize == 0 || stubSize > engine->size()) return std::nullopt;

    const std::string building = path + kBuilding;
    std::string image = engine->substr(0, stubSize);
    image += *light;
    if (!files.WriteWholeFile(building, image)) {
        files.RemoveFile(building);
        return std::nullopt;
    }
    // A rename that fails would otherwise run the wrong file, or delete the only copy of P
    // afterwards: both are checked, and P stays as it was.
    if (!files.MoveFolder(path, path + kSetAside)) {
        files.RemoveFile(building);
        return std::nullopt;
    }
    if (!files.MoveFolder(building, path)) {
        files.RemoveFile(building);
        files.MoveFolder(path + kSetAside, path);
        return std::nullopt;
    }

    // The engine's own library is never copied onto itself, nor deleted afterwards.
    const std::string engineFolder = platform::folderPart(enginePath);
    const std::string folder = platform::folderPart(path);
    std::string library;
    if (!text::equalsIgnoreCase(engineFolder, folder) && files.CopyOneFile(engineFolder + kLibrary, folder + kLibrary))
        library = folder + kLibrary;
    return RunnableLightSetup(files, path, library);
}

RunnableLightSetup::RunnableLightSetup(RunnableLightSetup&& other) noexcept
    : files_(std::exchange(other.files_, nullptr)), path_(std::move(other.path_)), library_(std::move(other.library_)) {}

RunnableLightSetup::~RunnableLightSetup() {
    if (!files_) return;
    if (!library_.empty()) files_->RemoveFile(library_);
    files_->RemoveFile(path_);
    files_->MoveFolder(path_ + kSetAside, path_);
}

void RunLightModeSetup(Interpreter& in, std::size_t statement) {
    using P = params::RunLightModeSetup;
    TVariableManager& vars = in.Vars();
    const std::string resultVariable = in.Param(statement, P::kResultVariable);
    const std::string scriptPath = vars.ExpandPath(in.Param(statement, P::kSetupFile));
    programs::ShellRequest request;
    request.parameters = vars.ExpandText(in.Param(statement, P::kCommandLine));
    request.wait = ParseBool(in.Param(statement, P::kWait));

    // The files are handled with the redirection the script's platform mode asks for, in short
    // scopes: the main thread goes on handling windows meanwhile.
    const std::string mode = in.Switches().platformMode;
    std::optional<RunnableLightSetup> runnable = [&] {
        const platform::RedirectionScope redirection(in.Services().system, mode);
        request.file = redirection.path(scriptPath);
        return RunnableLightSetup::prepare(in.Services().files, in.Setup().exePath, request.file);
    }();
    if (!runnable) {
        vars.StoreResult(resultVariable, "-1");
        return;
    }
    request.folder = programs::programFolder(request.file);
    const programs::ProgramPlatform& system = in.Services().programs;
    std::int32_t code = programs::kNothingStarted;
    {
        // Put back when the run ends, also when the wait raises.
        struct PutBack {
            Interpreter& in;
            const std::string& mode;
            std::optional<RunnableLightSetup>& runnable;
            ~PutBack() {
                const platform::RedirectionScope redirection(in.Services().system, mode);
                runnable.reset();
            }
        } putBack{in, mode, runnable};
        code = waitForLaunch(in, [&] {
            const platform::RedirectionScope redirection(in.Services().system, mode);
            return system.shellRun(request);
        });
    }
    vars.StoreResult(resultVariable, text::decimal(code));
}

} // namespace velmora::commands
