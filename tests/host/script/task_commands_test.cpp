// Schedule Task and Delete Scheduled Task: the trigger a request gets, and the scheduler steps
// the commands take through the interpreter against a scheduler that records them and fails
// where a case says.
#include <gtest/gtest.h>

#include "script/commands/tasks.h"
#include "script_harness.h"

using namespace velmora;
using namespace velmora::testing;
using namespace velmora::commands::tasks;

namespace {

// Records every step as a line; the step named by failAt fails.
struct Recorder {
    std::vector<std::string> steps;
    std::string failAt;
    std::string computer = "\\\\HOST";   // what the scheduler reports back
    bool step(const std::string& line) {
        steps.push_back(line);
        return line.rfind(failAt, 0) != 0 || failAt.empty();
    }
};

class FakeTask : public ScheduledTask {
public:
    explicit FakeTask(Recorder& r) : r_(r) {}
    bool setWorkingFolder(const std::string& f) override { return r_.step("folder " + f); }
    bool setParameters(const std::string& p) override { return r_.step("parameters " + p); }
    bool setProgram(const std::string& p) override { return r_.step("program " + p); }
    bool setFlags(std::uint32_t f) override { return r_.step("flags " + std::to_string(f)); }
    bool replaceTriggers(const Trigger& t) override {
        return r_.step("trigger " + std::to_string(static_cast<int>(t.kind)) + " days " + std::to_string(t.weekDays) + " at " +
                       std::to_string(t.start.hour) + ":" + std::to_string(t.start.minute) + " from " +
                       std::to_string(t.begin.year) + "-" + std::to_string(t.begin.month) + "-" + std::to_string(t.begin.day));
    }
    bool setAccount(const std::string& a, const std::string& p) override { return r_.step("account " + a + "/" + p); }
    bool save() override { return r_.step("save"); }

private:
    Recorder& r_;
};

class FakeScheduler : public TaskScheduler {
public:
    explicit FakeScheduler(Recorder& r) : r_(r) {}
    bool setTargetComputer(const std::string& c) override {
        if (!c.empty()) r_.computer = c;
        return r_.step("target " + c);
    }
    std::optional<std::string> targetComputer() override {
        if (!r_.step("read target")) return std::nullopt;
        return r_.computer;
    }
    std::unique_ptr<ScheduledTask> openOrCreate(const std::string& name) override {
        if (!r_.step("open " + name)) return nullptr;
        return std::make_unique<FakeTask>(r_);
    }
    bool remove(const std::string& name) override { return r_.step("delete " + name); }

private:
    Recorder& r_;
};

class FakeTasks : public TaskPlatform {
public:
    bool ensureSchedulerRuns() const override { return recorder.step("service"); }
    std::unique_ptr<TaskScheduler> open() const override {
        if (!recorder.step("open scheduler")) return nullptr;
        return std::make_unique<FakeScheduler>(recorder);
    }
    Date today() const override { return {2026, 12, 13}; }
    ClockTime now() const override { return {8, 5}; }
    mutable Recorder recorder;
};

std::string S(const std::string& name, const std::vector<std::string>& params) {
    std::string out = name + "\n";
    for (const auto& p : params) out += "  | " + p + "\n";
    return out;
}

std::vector<std::string> run(const std::string& script, const std::string& failAt = {}) {
    ScriptRun run(script);
    FakeTasks tasks;
    tasks.recorder.failAt = failAt;
    run.tasks = &tasks;
    EXPECT_EQ(run.run(), ScriptOutcome::Completed);
    return tasks.recorder.steps;
}

} // namespace

TEST(TaskRules, UsTimesAndTheTriggerOfEachSchedule) {
    const std::pair<const char*, std::optional<std::pair<int, int>>> times[] = {
        {"3:15 PM", std::pair{15, 15}}, {"12:00 AM", std::pair{0, 0}}, {"12:30 pm", std::pair{12, 30}},
        {"22:45", std::pair{22, 45}},   {"7", std::pair{7, 0}},        {"9:05:30 AM", std::pair{9, 5}},
        {"13:00 PM", std::nullopt},      {"24:00", std::nullopt},       {"10:60", std::nullopt},
        {"noon", std::nullopt},          {"", std::nullopt},            {"123:00", std::nullopt},
    };
    for (const auto& [text, want] : times) {
        const auto got = parseUsTime(text);
        ASSERT_EQ(got.has_value(), want.has_value()) << text;
        if (want) {
            EXPECT_EQ(std::pair(got->hour, got->minute), *want) << text;
        }
    }

    struct Case {
        bool systemStart, logon, weekly;
        const char* day;
        const char* time;
        TriggerKind kind;
        std::uint16_t days;
        int hour, minute;
    };
    const Case cases[] = {
        {false, false, true, "Tuesday and Friday", "3:15 PM", TriggerKind::Weekly, kTuesday, 15, 15},
        {false, false, true, "friday, MONDAY", "9:00", TriggerKind::Weekly, kMonday, 9, 0},   // Monday is tested first
        {false, false, true, "Every Day", "6:30 AM", TriggerKind::Daily, 0, 6, 30},
        {false, false, true, "sunday", "soon", TriggerKind::Weekly, kSunday, 8, 5},           // unreadable: now
        {false, true, true, "monday", "9:00", TriggerKind::AtLogon, kMonday, 9, 0},
        {true, true, false, "", "9:00", TriggerKind::AtSystemStart, 0, 0, 0},                  // system start wins
        {false, false, false, "monday", "9:00", TriggerKind::Once, 0, 0, 0},                   // time read only when weekly
    };
    for (const Case& c : cases) {
        TaskRequest request;
        request.atSystemStart = c.systemStart;
        request.atLogon = c.logon;
        request.weeklyOrDaily = c.weekly;
        request.day = c.day;
        request.startTime = c.time;
        const Trigger t = triggerFor(request, {2026, 12, 13}, {8, 5});
        EXPECT_EQ(t.kind, c.kind) << c.day << c.time;
        EXPECT_EQ(t.weekDays, c.days) << c.day;
        EXPECT_EQ(std::pair(t.start.hour, t.start.minute), std::pair(c.hour, c.minute)) << c.day << c.time;
        EXPECT_EQ(t.begin.day, 13);
    }
}

TEST(ScheduleTask, TakesEveryStepWithThePreparedParameters) {
    const std::vector<std::string> steps = run(
        S("Set Variable", {"APP", "C:\\\\Tools"}) +
        S("Schedule Task", {"Nightly $APP$", "", "FALSE", "FALSE", "TRUE", "Wednesday", "11:30 PM", "TRUE", "true",
                            "$APP$\\sync.exe", "$APP$", "/all", "svc", "pw"}));
    const std::vector<std::string> want = {
        "service", "open scheduler", "target ", "read target",   // the scheduler reports \\HOST: kept
        "open Nightly C:\\Tools", "folder C:\\Tools", "parameters /all", "program C:\\Tools\\sync.exe",
        "flags " + std::to_string(kRunOnlyIfLoggedOn | kRunIfConnectedToInternet),   // "true" is not "TRUE"
        "trigger 2 days 8 at 23:30 from 2026-12-13", "account svc/pw", "save"};
    EXPECT_EQ(steps, want);
}

TEST(ScheduleTask, AFailedStepEndsTheCommandQuietlyAndTheComputerGetsItsBackslashes) {
    const std::string statement =
        S("Schedule Task", {"T", "server", "TRUE", "FALSE", "FALSE", "", "", "FALSE", "TRUE", "a.exe", "", "", "", ""}) +
        S("Set Variable", {"AFTER", "ran"});
    const std::vector<std::string> all = run(statement);
    ASSERT_GE(all.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(all.begin() + 2, all.begin() + 5),
              (std::vector<std::string>{"target server", "read target", "target \\\\server"}));
    EXPECT_EQ(all.back(), "save");
    for (const char* failing : {"service", "open scheduler", "read target", "open T", "flags", "trigger", "account"}) {
        const std::vector<std::string> steps = run(statement, failing);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back().rfind(failing, 0), 0u) << failing;   // nothing after the failed step
    }
}

TEST(DeleteScheduledTask, DeletesOnTheTargetedSchedulerOnly) {
    EXPECT_EQ(run(S("Delete Scheduled Task", {"Nightly", ""})),
              (std::vector<std::string>{"service", "open scheduler", "target ", "read target", "delete Nightly"}));
    EXPECT_EQ(run(S("Delete Scheduled Task", {"Nightly", ""}), "service"), std::vector<std::string>{"service"});
}
