// The system side of Schedule Task and Delete Scheduled Task: the task scheduler service and
// the scheduler's tasks, one call per step a command takes. The Windows build talks to the Task
// Scheduler 1.0 interfaces (tasks_win.cpp); the native build has no scheduler (tasks_host.cpp)
// and tests derive a fake that records the steps and fails where a case says.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace velmora::commands::tasks {

enum class TriggerKind : std::uint8_t { Once, Daily, Weekly, AtSystemStart, AtLogon };

// Days of the week as the scheduler counts them (bit 0 Sunday ... bit 6 Saturday).
enum WeekDay : std::uint16_t {
    kSunday = 1, kMonday = 2, kTuesday = 4, kWednesday = 8, kThursday = 16, kFriday = 32, kSaturday = 64
};

struct Date {
    int year = 0, month = 0, day = 0;
};
struct ClockTime {
    int hour = 0, minute = 0;
};

// The one trigger a scheduled task gets: it begins on a date, at a time of day; weekly ones on
// the given days every week, daily ones every day.
struct Trigger {
    TriggerKind kind = TriggerKind::Once;
    Date begin;
    ClockTime start;
    std::uint16_t weekDays = 0;
};

// Task flags as the scheduler defines them.
enum TaskFlag : std::uint32_t {
    kInteractive = 0x1, kRunIfConnectedToInternet = 0x400, kRunOnlyIfLoggedOn = 0x2000
};

class ScheduledTask {
public:
    virtual ~ScheduledTask() = default;
    // Each step answers whether the scheduler accepted it.
    virtual bool setWorkingFolder(const std::string& folder) = 0;
    virtual bool setParameters(const std::string& parameters) = 0;
    virtual bool setProgram(const std::string& program) = 0;
    virtual bool setFlags(std::uint32_t flags) = 0;
    // Deletes every trigger the task has and gives it this one.
    virtual bool replaceTriggers(const Trigger& trigger) = 0;
    virtual bool setAccount(const std::string& account, const std::string& password) = 0;
    virtual bool save() = 0;
};

// An opened scheduler, closed when the object goes.
class TaskScheduler {
public:
    virtual ~TaskScheduler() = default;
    virtual bool setTargetComputer(const std::string& computer) = 0;
    virtual std::optional<std::string> targetComputer() = 0;
    // The task of that name, created when it does not exist; none when neither works.
    virtual std::unique_ptr<ScheduledTask> openOrCreate(const std::string& name) = 0;
    virtual bool remove(const std::string& name) = 0;
};

class TaskPlatform {
public:
    virtual ~TaskPlatform() = default;
    // Starts the scheduler's service when it does not run; false when it cannot be made to run.
    virtual bool ensureSchedulerRuns() const = 0;
    virtual std::unique_ptr<TaskScheduler> open() const = 0;
    virtual Date today() const = 0;
    virtual ClockTime now() const = 0;
};

// The scheduler of this process's own system.
const TaskPlatform& systemTasks();

} // namespace velmora::commands::tasks
