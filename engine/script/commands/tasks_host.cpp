// The native build has no task scheduler: it never runs, so nothing is scheduled or deleted.
#include "script/commands/tasks_platform.h"

namespace velmora::commands::tasks {
namespace {

class NoScheduler final : public TaskPlatform {
public:
    bool ensureSchedulerRuns() const override { return false; }
    std::unique_ptr<TaskScheduler> open() const override { return nullptr; }
    Date today() const override { return {}; }
    ClockTime now() const override { return {}; }
};

} // namespace

const TaskPlatform& systemTasks() {
    static const NoScheduler none;
    return none;
}

} // namespace velmora::commands::tasks
