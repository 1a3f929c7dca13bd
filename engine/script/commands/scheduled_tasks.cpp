// Schedule Task and Delete Scheduled Task: the statement's parameters prepared as paths (the
// task name translated first), the flags compared with "TRUE" exactly, then the scheduler's
// steps (tasks.h). Nothing is reported: a task that cannot be scheduled is left out.
#include "platform/redirection.h"
#include "script/command_parameters.h"
#include "script/commands/commands.h"
#include "script/commands/deferred.h"
#include "script/commands/tasks.h"
#include "script/interpreter.h"

namespace velmora::commands {
namespace {

std::string taskName(Interpreter& in, std::size_t statement, std::size_t k) {
    return in.Vars().ExpandPath(deferred::localized(in, statement, k, 1));
}

} // namespace

void ScheduleTask(Interpreter& in, std::size_t statement) {
    using P = params::ScheduleTask;
    const auto path = [&](std::size_t k) { return in.Vars().ExpandPath(in.Param(statement, k)); };
    const auto on = [&](std::size_t k) { return path(k) == "TRUE"; };
    tasks::TaskRequest request;
    request.name = taskName(in, statement, P::kTaskName);
    request.computer = path(P::kComputer);
    request.atSystemStart = on(P::kAtSystemStart);
    request.atLogon = on(P::kAtLogon);
    request.weeklyOrDaily = on(P::kSchedule);
    request.day = path(P::kDay);
    request.startTime = path(P::kStartTime);
    request.onlyWhenConnected = on(P::kOnlyWhenConnected);
    request.interactive = on(P::kInteractive);
    request.program = path(P::kProgram);
    request.workingFolder = path(P::kWorkingFolder);
    request.parameters = path(P::kParameters);
    request.account = path(P::kAccount);
    request.password = path(P::kPassword);
    const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
    request.program = files.path(request.program);
    tasks::scheduleTask(in.Services().tasks, request);
}

void DeleteScheduledTask(Interpreter& in, std::size_t statement) {
    using P = params::DeleteScheduledTask;
    tasks::deleteScheduledTask(in.Services().tasks, taskName(in, statement, P::kTaskName),
                               in.Vars().ExpandPath(in.Param(statement, P::kComputer)));
}

} // namespace velmora::commands
