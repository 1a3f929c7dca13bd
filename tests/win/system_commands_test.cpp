// The system side of the restart and task commands against the real system (here wine64): the
// resume entry in the Run key, and a task given to the system's task scheduler, read back
// through the scheduler's own interfaces and deleted again.
#include <gtest/gtest.h>

#include <windows.h>
#include <mstask.h>

#include "dialogs/tray_icon_win.h"
#include "platform/registry_win.h"
#include "platform/win_handles_win.h"
#include "script/commands/tasks.h"
#include "script/script_host.h"

using namespace velmora;
namespace win = velmora::platform::win;

namespace {

// The per-user Run key, which the resume test opens under HKEY_CURRENT_USER to read back what
// WriteRunValue stored.
constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
// These class and interface ids go to CoCreateInstance and ITaskScheduler::Activate in
// storedTrigger below.
constexpr GUID kTaskSchedulerClass = {0x148BD52A, 0xA2AB, 0x11CE, {0xB1, 0x1F, 0x00, 0xAA, 0x00, 0x53, 0x05, 0x03}};
constexpr GUID kTaskSchedulerInterface = {0x148BD527, 0xA2AB, 0x11CE, {0xB1, 0x1F, 0x00, 0xAA, 0x00, 0x53, 0x05, 0x03}};
constexpr GUID kTaskInterface = {0x148BD524, 0xA2AB, 0x11CE, {0xB1, 0x1F, 0x00, 0xAA, 0x00, 0x53, 0x05, 0x03}};

// The trigger of a task as the scheduler stores it; none when the task does not exist.
std::optional<TASK_TRIGGER> storedTrigger(const wchar_t* name) {
    // It is declared before the interface pointers, so it outlives them: locals are destroyed in
    // reverse order, and every Release runs while this scope is still alive.
    const win::OleScope ole;
    win::ComPtr<ITaskScheduler> scheduler;
    if (FAILED(CoCreateInstance(kTaskSchedulerClass, nullptr, CLSCTX_INPROC_SERVER, kTaskSchedulerInterface,
                                reinterpret_cast<void**>(scheduler.out()))))
        return std::nullopt;
    win::ComPtr<ITask> task;
    // Activate fails when no task of that name is stored, and that failure is how the check after
    // deletion sees nullopt.
    if (FAILED(scheduler->Activate(name, kTaskInterface, reinterpret_cast<IUnknown**>(task.out())))) return std::nullopt;
    win::ComPtr<ITaskTrigger> trigger;
    TASK_TRIGGER data{};
    // The trigger structure carries its own size, so the size is filled in before GetTrigger reads
    // into it.
    data.cbTriggerSize = sizeof data;
    // A task that exists but yields no first trigger gives an engaged, zeroed trigger, so the
    // existence assertion passes and the field checks that follow fail instead.
    if (FAILED(task->GetTrigger(0, trigger.out())) || FAILED(trigger->GetTrigger(&data))) return TASK_TRIGGER{};
    return data;
}

} // namespace

TEST(ResumeEntry, WrittenUnderTheUsersRunKeyAndDeletedAtTheNextStart) {
    const auto platform = createWindowsScriptPlatform(true);
    platform->WriteRunValue(false, "0A1B2C3D", "C:\\Setup\\setup.exe /s MODE=full");
    auto key = win::RegKey::open(HKEY_CURRENT_USER, kRunKey, KEY_READ);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readString("0A1B2C3D").value_or("missing"), "C:\\Setup\\setup.exe /s MODE=full");
    platform->DeleteRunValue("0A1B2C3D");
    // The key handle opened before the deletion also sees the deletion, so there is no need to
    // reopen it; an empty optional means the value is gone.
    EXPECT_FALSE(key->readString("0A1B2C3D"));
}

TEST(ScheduledTasks, AWeeklyTaskReachesTheSchedulerAndIsDeleted) {
    using namespace velmora::commands::tasks;
    const TaskPlatform& system = systemTasks();
    // Without the service running, scheduleTask has nowhere to save the task, so the test stops
    // here instead of reporting every field as wrong.
    ASSERT_TRUE(system.ensureSchedulerRuns()) << "the \"Schedule\" service could not be started";
    TaskRequest request;
    request.name = "Velmora Weekly Test";
    request.weeklyOrDaily = true;
    request.day = "every Thursday";
    request.startTime = "4:45 PM";
    request.program = "C:\\windows\\notepad.exe";
    request.parameters = "/p readme.txt";
    scheduleTask(system, request);
    // The task is read back through the scheduler's own interfaces, not through the code that
    // wrote it.
    const auto trigger = storedTrigger(L"Velmora Weekly Test");
    ASSERT_TRUE(trigger) << "the task was not saved";
    EXPECT_EQ(trigger->TriggerType, TASK_TIME_TRIGGER_WEEKLY);
    EXPECT_EQ(trigger->Type.Weekly.rgfDaysOfTheWeek, TASK_THURSDAY);
    // An interval of 1 turns "every Thursday" into every week, with no weeks skipped.
    EXPECT_EQ(trigger->Type.Weekly.WeeksInterval, 1);
    // 4:45 PM in 24-hour time is 4 + 12 = 16 hours and 45 minutes.
    EXPECT_EQ(trigger->wStartHour, 16);
    EXPECT_EQ(trigger->wStartMinute, 45);

    deleteScheduledTask(system, request.name, "");
    // Once the task is deleted, Activate fails and storedTrigger gives nullopt.
    EXPECT_FALSE(storedTrigger(L"Velmora Weekly Test"));
}

TEST(TrayBalloon, ShownOverTheEngineIconOnly) {
    dialogs::TrayIcon tray;
    const Balloon balloon{"Update", "3 files were replaced", BalloonIcon::Warning, 10000};
    EXPECT_FALSE(tray.ShowBalloon(balloon));   // no icon yet: nothing to show it over
    tray.Show("Sample Setup", [] {});
    ASSERT_TRUE(tray.Visible());
    EXPECT_TRUE(tray.ShowBalloon(balloon));
    tray.Hide();
    // Hide removes the icon, so balloons are refused again, just as before Show.
    EXPECT_FALSE(tray.ShowBalloon(balloon));
}
