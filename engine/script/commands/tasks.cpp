/*
 * Turns a task request into calls on the task scheduler. parseUsTime reads a clock time in 24-hour
 * or AM/PM form, triggerFor builds the trigger from the request's day, time and logon or start
 * switches, and taskFlags builds the flags. scheduleTask makes sure the scheduler runs, opens it,
 * targets the computer in UNC form, then sets the task's fields in a fixed chain that stops at the
 * first failure, with save last. deleteScheduledTask runs, opens and targets the scheduler the
 * same way before removing the task.
 */
#include "script/commands/tasks.h"

#include <array>
#include <cctype>
#include <utility>

#include "core/text.h"

namespace velmora::commands::tasks {
namespace {

// Reads digits at pos; none when there are none or too many for a clock.
std::optional<int> digitsAt(std::string_view text, std::size_t& pos) {
    // Reads at most two digits, and a digit right after them fails the whole read, so "123" is
    // refused rather than read as 12; pos has moved even on failure, but every caller then gives
    // up.
    int value = 0, count = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && count < 2) {
        value = value * 10 + (text[pos++] - '0');
        ++count;
    }
    if (count == 0 || (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))) return std::nullopt;
    return value;
}

void skipBlanks(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
}

} // namespace

std::optional<ClockTime> parseUsTime(std::string_view text) {
    std::size_t pos = 0;
    skipBlanks(text, pos);
    const auto hour = digitsAt(text, pos);
    if (!hour) return std::nullopt;
    int minute = 0;
    // Up to two ":" groups, each 0-59; only the first is kept as the minute, and the second is
    // checked and dropped. Example: " 9:05:30 pm" gives hour 9, minute 5 and rest "PM", so 21:05.
    for (int part = 0; part < 2 && pos < text.size() && text[pos] == ':'; ++part) {
        ++pos;
        const auto value = digitsAt(text, pos);
        if (!value || *value > 59) return std::nullopt;
        if (part == 0) minute = *value;
    }
    skipBlanks(text, pos);
    const std::string rest = text::upper(text.substr(pos));
    int h = *hour;
    if (rest == "AM" || rest == "PM") {
        if (h < 1 || h > 12) return std::nullopt;
        // With a suffix the hour must be 1-12: 12 AM becomes 0, 12 PM stays 12, and 1 PM becomes
        // 13.
        h = h % 12 + (rest == "PM" ? 12 : 0);
    } else if (!rest.empty() || h > 23) {
        return std::nullopt;
    }
    return ClockTime{h, minute};
}

Trigger triggerFor(const TaskRequest& request, Date today, ClockTime now) {
    Trigger trigger;
    trigger.begin = today;
    if (request.weeklyOrDaily) {
        trigger.kind = TriggerKind::Weekly;
        // A start time that is empty or cannot be read falls back to the current time.
        trigger.start = parseUsTime(request.startTime).value_or(now);
        static constexpr std::array<std::pair<std::string_view, WeekDay>, 7> kDays{{
            {"MONDAY", kMonday}, {"TUESDAY", kTuesday}, {"WEDNESDAY", kWednesday}, {"THURSDAY", kThursday},
            {"FRIDAY", kFriday}, {"SATURDAY", kSaturday}, {"SUNDAY", kSunday},
        }};
        const std::string day = text::upper(request.day);
        // The first name found in the upper-cased day text wins, tried Monday to Sunday, so
        // "Sunday and Monday" gives Monday only. "EVERY DAY" makes the trigger daily only when no
        // weekday matched.
        for (const auto& [name, bit] : kDays) {
            if (day.find(name) != std::string::npos) {
                trigger.weekDays = bit;
                break;
            }
        }
        if (trigger.weekDays == 0 && day.find("EVERY DAY") != std::string::npos) trigger.kind = TriggerKind::Daily;
    }
    // The two switches are applied last, and the system-start switch wins over logon and over
    // weekly or daily. The begin date is always today.
    if (request.atLogon) trigger.kind = TriggerKind::AtLogon;
    if (request.atSystemStart) trigger.kind = TriggerKind::AtSystemStart;
    return trigger;
}

std::uint32_t taskFlags(const TaskRequest& request) {
    std::uint32_t flags = kRunOnlyIfLoggedOn;
    if (request.interactive) flags |= kInteractive;
    if (request.onlyWhenConnected) flags |= kRunIfConnectedToInternet;
    return flags;
}

std::string uncComputerName(const std::string& computer) {
    // Adds "\\" unless the name already starts with it, so "srv" becomes "\\srv".
    return computer.rfind("\\\\", 0) == 0 ? computer : "\\\\" + computer;
}

namespace {

// Targets the computer the statement names; false when the scheduler refused it.
bool target(TaskScheduler& scheduler, const std::string& computer) {
    if (!scheduler.setTargetComputer(computer)) return false;
    const std::optional<std::string> named = scheduler.targetComputer();
    if (!named) return false;
    // The scheduler's own name for the target is read back; when it lacks the UNC prefix, the
    // prefixed form is set again. An empty read-back fails.
    return *named == uncComputerName(*named) || scheduler.setTargetComputer(uncComputerName(*named));
}

} // namespace

void scheduleTask(const TaskPlatform& system, const TaskRequest& request) {
    if (!system.ensureSchedulerRuns()) return;
    const std::unique_ptr<TaskScheduler> scheduler = system.open();
    if (!scheduler || !target(*scheduler, request.computer)) return;
    const std::unique_ptr<ScheduledTask> task = scheduler->openOrCreate(request.name);
    if (!task) return;
    // Each step runs only when the one before succeeded.
    (void)(task->setWorkingFolder(request.workingFolder) && task->setParameters(request.parameters) &&
           task->setProgram(request.program) && task->setFlags(taskFlags(request)) &&
           task->replaceTriggers(triggerFor(request, system.today(), system.now())) &&
           task->setAccount(request.account, request.password) && task->save());
}

void deleteScheduledTask(const TaskPlatform& system, const std::string& name, const std::string& computer) {
    if (!system.ensureSchedulerRuns()) return;
    const std::unique_ptr<TaskScheduler> scheduler = system.open();
    if (scheduler && target(*scheduler, computer)) scheduler->remove(name);
}

} // namespace velmora::commands::tasks
