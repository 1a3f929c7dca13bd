// Windows side of the scheduled-task commands: the "Schedule" service started when it does not
// run, and the Task Scheduler 1.0 interfaces (ITaskScheduler, ITask, ITaskTrigger), created
// through COM so that the scheduler's library comes from its registered system path.
#include "script/commands/tasks_platform.h"

#include <windows.h>
#include <mstask.h>

#include "platform/ansi_path.h"
#include "platform/win_handles_win.h"

namespace velmora::commands::tasks {
namespace {

namespace win = platform::win;
using platform::ansiFromWide;
using platform::wideFromAnsi;

// The scheduler's class and interfaces, defined here so that no import library is needed.
constexpr GUID kTaskSchedulerClass = {0x148BD52A, 0xA2AB, 0x11CE, {0xB1, 0x1F, 0x00, 0xAA, 0x00, 0x53, 0x05, 0x03}};
// Like the other class and interface identifiers here, this constant is passed by reference to the
// COM calls below. The scheduler object comes from kTaskSchedulerClass and tasks from kTaskClass,
// and both are asked for their interface through these constants.
constexpr GUID kTaskClass = {0x148BD520, 0xA2AB, 0x11CE, {0xB1, 0x1F, 0x00, 0xAA, 0x00, 0x53, 0x05, 0x03}};
constexpr GUID kTaskSchedulerInterface = {0x148BD527, 0xA2AB, 0x11CE, {0xB1, 0x1F, 0x00, 0xAA, 0x00, 0x53, 0x05, 0x03}};
constexpr GUID kTaskInterface = {0x148BD524, 0xA2AB, 0x11CE, {0xB1, 0x1F, 0x00, 0xAA, 0x00, 0x53, 0x05, 0x03}};
constexpr GUID kPersistFileInterface = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Together with kServicePoll, this lets ensureSchedulerRuns check the service state at most 15000
// / 100 = 150 times, sleeping 100 ms between checks.
constexpr DWORD kServiceStartWait = 15000;   // ms a starting scheduler service is given
constexpr DWORD kServicePoll = 100;

// Once, and any value outside the enumeration, both map to a one-time trigger.
TASK_TRIGGER_TYPE triggerType(TriggerKind kind) {
    switch (kind) {
    case TriggerKind::Daily: return TASK_TIME_TRIGGER_DAILY;
    case TriggerKind::Weekly: return TASK_TIME_TRIGGER_WEEKLY;
    case TriggerKind::AtSystemStart: return TASK_EVENT_TRIGGER_AT_SYSTEMSTART;
    case TriggerKind::AtLogon: return TASK_EVENT_TRIGGER_AT_LOGON;
    case TriggerKind::Once: break;
    }
    return TASK_TIME_TRIGGER_ONCE;
}

class WindowsTask final : public ScheduledTask {
public:
    // Takes over the task interface. Each setter converts its text from the ANSI code page with
    // wideFromAnsi and reports only whether the call returned a success HRESULT.
    explicit WindowsTask(win::ComPtr<ITask> task) : task_(std::move(task)) {}

    bool setWorkingFolder(const std::string& folder) override { return SUCCEEDED(task_->SetWorkingDirectory(wideFromAnsi(folder).c_str())); }
    bool setParameters(const std::string& parameters) override { return SUCCEEDED(task_->SetParameters(wideFromAnsi(parameters).c_str())); }
    bool setProgram(const std::string& program) override { return SUCCEEDED(task_->SetApplicationName(wideFromAnsi(program).c_str())); }
    bool setFlags(std::uint32_t flags) override { return SUCCEEDED(task_->SetFlags(flags)); }

    // Triggers are deleted from the highest index down to 0, so removing one never shifts a
    // trigger still waiting to be deleted; with a count of 3 the loop deletes 2, 1 and then 0. Any
    // failed step returns false, possibly after some triggers are already gone.
    bool replaceTriggers(const Trigger& trigger) override {
        WORD count = 0;
        if (FAILED(task_->GetTriggerCount(&count))) return false;
        while (count-- > 0)
            if (FAILED(task_->DeleteTrigger(count))) return false;
        WORD index = 0;
        win::ComPtr<ITaskTrigger> created;
        if (FAILED(task_->CreateTrigger(&index, created.out())) || !created) return false;
        // Every field starts at zero; a weekly trigger repeats every week on its day, which
        // makes a daily one (the same field) repeat every day.
        TASK_TRIGGER data{};
        // The scheduler reads this size field, so it must be set before SetTrigger is called.
        data.cbTriggerSize = sizeof data;
        data.wBeginYear = static_cast<WORD>(trigger.begin.year);
        data.wBeginMonth = static_cast<WORD>(trigger.begin.month);
        data.wBeginDay = static_cast<WORD>(trigger.begin.day);
        data.wStartHour = static_cast<WORD>(trigger.start.hour);
        data.wStartMinute = static_cast<WORD>(trigger.start.minute);
        data.TriggerType = triggerType(trigger.kind);
        if (trigger.kind == TriggerKind::Weekly || trigger.kind == TriggerKind::Daily) {
            data.Type.Weekly.WeeksInterval = 1;
            data.Type.Weekly.rgfDaysOfTheWeek = trigger.weekDays;
        }
        return SUCCEEDED(created->SetTrigger(&data));
    }

    // An empty password is passed as a null pointer rather than as empty text, while the account
    // name is always passed, even when it is empty.
    bool setAccount(const std::string& account, const std::string& password) override {
        const std::wstring name = wideFromAnsi(account), secret = wideFromAnsi(password);
        return SUCCEEDED(task_->SetAccountInformation(name.c_str(), secret.empty() ? nullptr : secret.c_str()));
    }

    // The task is saved through its IPersistFile interface; a null file name saves it to the file
    // the task already has.
    bool save() override {
        win::ComPtr<IPersistFile> file;
        if (FAILED(task_->QueryInterface(kPersistFileInterface, reinterpret_cast<void**>(file.out()))) || !file) return false;
        return SUCCEEDED(file->Save(nullptr, TRUE));
    }

private:
    win::ComPtr<ITask> task_;
};

class WindowsScheduler final : public TaskScheduler {
public:
    explicit WindowsScheduler(win::ComPtr<ITaskScheduler> scheduler) : scheduler_(std::move(scheduler)) {}

    // An empty name becomes a null pointer, which makes the local computer the target.
    bool setTargetComputer(const std::string& computer) override {
        const std::wstring name = wideFromAnsi(computer);
        return SUCCEEDED(scheduler_->SetTargetComputer(name.empty() ? nullptr : name.c_str()));
    }

    // The returned string is COM task memory, freed by CoTaskPtr after conversion. A success with
    // a null string gives empty text; a failure gives no value.
    std::optional<std::string> targetComputer() override {
        LPWSTR raw = nullptr;
        if (FAILED(scheduler_->GetTargetComputer(&raw))) return std::nullopt;
        const win::CoTaskPtr<wchar_t> name(raw);
        return name ? ansiFromWide(name.get()) : std::string();
    }

    // An existing task is opened with Activate, and a new work item of that name is created only
    // when that fails. A success that still leaves the pointer null also gives no task.
    std::unique_ptr<ScheduledTask> openOrCreate(const std::string& name) override {
        const std::wstring wideName = wideFromAnsi(name);
        win::ComPtr<ITask> task;
        if (FAILED(scheduler_->Activate(wideName.c_str(), kTaskInterface, reinterpret_cast<IUnknown**>(task.out()))) &&
            FAILED(scheduler_->NewWorkItem(wideName.c_str(), kTaskClass, kTaskInterface,
                                           reinterpret_cast<IUnknown**>(task.out()))))
            return nullptr;
        if (!task) return nullptr;
        return std::make_unique<WindowsTask>(std::move(task));
    }

    bool remove(const std::string& name) override { return SUCCEEDED(scheduler_->Delete(wideFromAnsi(name).c_str())); }

private:
    win::OleScope ole_;   // released after the interfaces (members go in reverse order)
    win::ComPtr<ITaskScheduler> scheduler_;
};

class WindowsTasks final : public TaskPlatform {
public:
    // Any handle that cannot be opened, or any status that cannot be read, ends with false;
    // UniqueServiceHandle closes the handles on every return.
    bool ensureSchedulerRuns() const override {
        const win::UniqueServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
        if (!manager) return false;
        const win::UniqueServiceHandle service(OpenServiceA(manager.get(), "Schedule", SERVICE_QUERY_STATUS | SERVICE_START));
        if (!service) return false;
        SERVICE_STATUS status{};
        if (!QueryServiceStatus(service.get(), &status)) return false;
        if (status.dwCurrentState == SERVICE_RUNNING) return true;
        // A service that is already starting is waited for, not started again.
        // ERROR_SERVICE_ALREADY_RUNNING counts as success, since the service may have come up
        // between the status query and the start request.
        if (status.dwCurrentState != SERVICE_START_PENDING && !StartServiceA(service.get(), 0, nullptr) &&
            GetLastError() != ERROR_SERVICE_ALREADY_RUNNING)
            return false;
        // Ends with true once the service reports running, with false once it reports stopped, and
        // with false after 15 seconds.
        for (DWORD waited = 0; waited < kServiceStartWait; waited += kServicePoll) {
            if (!QueryServiceStatus(service.get(), &status)) return false;
            if (status.dwCurrentState == SERVICE_RUNNING) return true;
            if (status.dwCurrentState == SERVICE_STOPPED) return false;
            Sleep(kServicePoll);
        }
        return false;
    }

    // The local OleScope covers CoCreateInstance and lasts until WindowsScheduler has built its
    // own ole_ member, so OLE stays initialised across the hand-over.
    std::unique_ptr<TaskScheduler> open() const override {
        // The scheduler keeps OLE initialised on this thread for as long as it lives.
        const win::OleScope ole;
        win::ComPtr<ITaskScheduler> scheduler;
        if (FAILED(CoCreateInstance(kTaskSchedulerClass, nullptr, CLSCTX_INPROC_SERVER, kTaskSchedulerInterface,
                                    reinterpret_cast<void**>(scheduler.out()))) ||
            !scheduler)
            return nullptr;
        return std::make_unique<WindowsScheduler>(std::move(scheduler));
    }

    // Both today and now use local time, not UTC, and now drops the seconds. Because they are
    // separate calls, a date and a time read near midnight can come from different days.
    Date today() const override {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        return {now.wYear, now.wMonth, now.wDay};
    }

    ClockTime now() const override {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        return {now.wHour, now.wMinute};
    }
};

} // namespace

// A function-local static, built on the first call and shared by every later caller.
const TaskPlatform& systemTasks() {
    static const WindowsTasks tasks;
    return tasks;
}

} // namespace velmora::commands::tasks
