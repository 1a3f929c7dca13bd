// Schedule Task and Delete Scheduled Task without the system: the trigger a task gets from the
// script's flags, day and time, and the steps each command takes on a TaskPlatform. Every
// failure ends the command quietly: scheduling is a courtesy, never a reason to fail a setup.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "script/commands/tasks_platform.h"

namespace velmora::commands::tasks {

// What a Schedule Task statement asks for, its texts prepared and its flags read.
struct TaskRequest {
    std::string name;
    std::string computer;
    bool atSystemStart = false;
    bool atLogon = false;
    bool weeklyOrDaily = false;
    std::string day;         // "Tuesday", "every day", ...
    std::string startTime;   // a time as US English writes it: "3:15 PM", "15:15"
    bool onlyWhenConnected = false;
    bool interactive = false;
    std::string program;
    std::string workingFolder;
    std::string parameters;
    std::string account;
    std::string password;
};

// A time of day as US English writes it: hours, optional minutes and seconds, optional AM/PM.
std::optional<ClockTime> parseUsTime(std::string_view text);

// The trigger for a request: at system start wins over at log-on, both over the weekly or daily
// schedule; with none of them a one-time trigger at midnight. The first weekday the day text
// names (Monday first, any letter case) makes it weekly; "every day" without one makes it daily.
// A start time that cannot be read is now.
Trigger triggerFor(const TaskRequest& request, Date today, ClockTime now);

// The scheduler's flags for a request.
std::uint32_t taskFlags(const TaskRequest& request);

// The target computer read back from the scheduler with the two backslashes it must have.
std::string uncComputerName(const std::string& computer);

void scheduleTask(const TaskPlatform& system, const TaskRequest& request);
void deleteScheduledTask(const TaskPlatform& system, const std::string& name, const std::string& computer);

} // namespace velmora::commands::tasks
