// The program and message commands: Run Program starts a program through the shell and Run
// Program As directly, each on a worker thread while the main thread keeps the windows alive;
// Terminate Program asks a program's window to close; MessageBox asks the user, MessageBalloon
// tells them; Reboot Computer and Reboot and Resume restart Windows. None reports a system
// failure by raising: a launch failure is an exit code, a window that is not there is nothing
// to close, a refused restart goes unreported. Only a number parameter that is not a number
// ends the statement with the run-time error.
#include "core/integers.h"
#include "core/text.h"
#include "platform/redirection.h"
#include "script/command_parameters.h"
#include "script/commands/commands.h"
#include "script/commands/programs.h"
#include "script/interpreter.h"
#include "script/worker_wait.h"
#include "state/worker_channel.h"

namespace velmora::commands {
namespace {

std::string asTextPath(Interpreter& in, std::size_t statement, std::size_t k) {
    return in.Vars().ExpandPath(in.Vars().ExpandText(in.Param(statement, k)));
}
std::string asPath(Interpreter& in, std::size_t statement, std::size_t k) { return in.Vars().ExpandPath(in.Param(statement, k)); }
bool asFlag(Interpreter& in, std::size_t statement, std::size_t k) { return ParseBool(in.Param(statement, k)); }
std::int32_t asNumber(Interpreter& in, std::size_t statement, std::size_t k) { return toInt32(in.Param(statement, k)); }

// A localizable text parameter: substituted, and when a language is active replaced by its
// translation for the statement and slot and substituted again.
std::string localized(Interpreter& in, std::size_t statement, std::size_t k, int slot) {
    std::string value = in.Vars().ExpandText(in.Param(statement, k));
    if (in.CurrentLanguage().empty()) return value;
    return in.Vars().ExpandText(in.TranslateStatementText(value, in.StatementId(statement), slot));
}

// Result form A, written only when the statement names a variable.
void storeNamedIfGiven(Interpreter& in, std::size_t statement, std::size_t k, const std::string& value) {
    const std::string name = in.Param(statement, k);
    if (!name.empty()) in.Vars().StoreResult(name, value);
}

} // namespace

std::int32_t waitForLaunch(Interpreter& in, const std::function<std::int32_t()>& launch) {
    WorkerChannel channel(in.Vars());
    std::int32_t code = programs::kNothingStarted;
    waitForWorker(in, [&] { code = launch(); }, in.Services().programs.mainThreadWaker(), [&] {
        channel.SetProgress(in.Vars().FetchValue("PROGRESSTEXT"), 0, 100, toInt32(in.Vars().FetchValue("PROGRESS")));
    });
    return code;
}

void RunProgram(Interpreter& in, std::size_t statement) {
    using P = params::RunProgram;
    programs::ShellRequest request;
    const std::string program = asTextPath(in, statement, P::kProgram);
    request.hidden = asFlag(in, statement, P::kHidden);
    request.parameters = asTextPath(in, statement, P::kParameters);
    request.wait = asFlag(in, statement, P::kWait);
    const programs::ProgramPlatform& system = in.Services().programs;
    const std::int32_t code = waitForLaunch(in, [&] {
        // Redirection is a setting of the thread that touches the files: the worker's own.
        const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
        programs::ShellRequest r = request;
        r.file = files.path(program);
        r.folder = programs::programFolder(r.file);
        return system.shellRun(r);
    });
    storeNamedIfGiven(in, statement, P::kResultVariable, text::decimal(code));
}

void RunProgramAs(Interpreter& in, std::size_t statement) {
    using P = params::RunProgramAs;
    programs::ProcessRequest request;
    const std::string program = asTextPath(in, statement, P::kProgram);
    request.folder = asTextPath(in, statement, P::kWorkingFolder);
    const std::string parameters = asTextPath(in, statement, P::kParameters);
    request.show = programs::showModeOf(asNumber(in, statement, P::kShowMode));
    request.user = asTextPath(in, statement, P::kUser);
    request.password = asTextPath(in, statement, P::kPassword);
    request.domain = asTextPath(in, statement, P::kDomain);
    request.wait = asFlag(in, statement, P::kWait);
    request.environment = programs::environmentBlock(asTextPath(in, statement, P::kEnvironment));
    // The marker is compared as stored too: a variable of that name must not hide it.
    const bool deElevate =
        request.user == programs::kDesktopUser || in.Param(statement, P::kUser) == programs::kDesktopUser;
    const programs::ProgramPlatform& system = in.Services().programs;
    const std::int32_t code = waitForLaunch(in, [&] {
        const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
        programs::ProcessRequest r = request;
        r.commandLine = programs::quotedCommandLine(files.path(program), parameters);
        if (deElevate) {
            r.user.clear();
            return system.startDeElevated(r);
        }
        return system.startProcess(r);
    });
    storeNamedIfGiven(in, statement, P::kResultVariable, text::decimal(code));
}

void TerminateProgram(Interpreter& in, std::size_t statement) {
    using P = params::TerminateProgram;
    const std::string title = asPath(in, statement, P::kWindowTitle);
    const std::string className = asPath(in, statement, P::kWindowClass);
    // Ten passes without pause: the first matching window gets up to ten close requests, and
    // once it has closed the following passes find the next one.
    constexpr int kPasses = 10;
    for (int pass = 0; pass < kPasses; ++pass)
        if (const auto window = programs::firstMatchingWindow(in.Services().programs.topWindows(), title, className))
            in.Services().programs.requestClose(*window);
}

void ShowMessageBox(Interpreter& in, std::size_t statement) {
    using P = params::MessageBox;
    const std::uint32_t flags =
        programs::messageBoxFlags(asNumber(in, statement, P::kIcon), asNumber(in, statement, P::kButtons));
    if (in.Silent()) return;   // no box, and the result variable keeps its value
    const std::string caption = localized(in, statement, P::kTitle, 1);
    const std::string message = localized(in, statement, P::kMessage, 2);
    const programs::ProgramPlatform& system = in.Services().programs;
    programs::MessageAnswer answer = system.messageBox(message, caption, flags, in.NonModalWindow());
    if (programs::retryWithoutOwner(answer)) answer = system.messageBox(message, caption, flags, 0);
    storeNamedIfGiven(in, statement, P::kResultVariable, programs::buttonName(answer.button));
}

void MessageBalloon(Interpreter& in, std::size_t statement) {
    using P = params::MessageBalloon;
    const BalloonIcon icon = programs::balloonIconOf(asNumber(in, statement, P::kIcon));
    const std::uint32_t timeout = programs::balloonTimeout(in.Vars().ExpandText(in.Param(statement, P::kTimeout)));
    if (in.Silent()) return;
    const Balloon balloon{localized(in, statement, P::kTitle, 1), localized(in, statement, P::kMessage, 2), icon, timeout};
    in.Services().dialogs.ShowBalloon(in.Vars().FetchValue("TITLE"), balloon);
}

StatementFlow RebootComputer(Interpreter& in, std::size_t) {
    in.Services().programs.requestRestart();   // a refused restart is not reported
    return StatementFlow::EndScript;
}

StatementFlow RebootAndResume(Interpreter& in, std::size_t) {
    const SetupContext& setup = in.Setup();
    const std::string name = programs::resumeValueName(setup.payload.productCode);
    if (!name.empty())
        in.Services().platform.WriteRunValue(ParseBool(in.Vars().FetchValue("ALLUSERS")), name,
                                    programs::resumeCommand(setup.commandLine.selfExtractorPath, setup.exePath,
                                                            setup.commandLine.tail));
    in.Services().programs.requestRestart();
    return StatementFlow::EndScript;
}

} // namespace velmora::commands
