#include "media/worker_run.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <stop_token>
#include <thread>

#include "media/acquire_media.h"
#include "state/worker_channel.h"

namespace velmora {
namespace {

std::atomic<std::size_t> abandoned{0};

// What the worker thread shares with the main thread; the worker's own reference keeps it alive
// after the main thread has let go.
struct WorkerRun {
    explicit WorkerRun(TVariableManager& vars, MediaWork w) : link(vars), work(std::move(w)) {}
    WorkerLink link;
    MediaWork work;
    std::function<void()> wake;
    std::atomic<bool> result{false};
    // Running until one side moves it on: the worker to Finished, the main thread to GivenUp.
    // Whoever moves it first decides who joins and who counts the worker as given up.
    enum State { Running, Finished, GivenUp };
    std::atomic<State> state{Running};
};

// The watchdog: wakes the main thread's message wait when its delay has passed after a cancel.
class Watchdog {
public:
    Watchdog(std::chrono::milliseconds delay, std::function<void()> wake)
        : deadline_(std::chrono::steady_clock::now() + delay),
          thread_([this, wake = std::move(wake)](std::stop_token stop) {
              std::mutex mutex;
              std::unique_lock lock(mutex);
              if (!std::condition_variable_any().wait_until(lock, stop, deadline_, [] { return false; }) &&
                  !stop.stop_requested())
                  wake();
          }) {}
    bool expired() const { return std::chrono::steady_clock::now() >= deadline_; }

private:
    std::chrono::steady_clock::time_point deadline_;
    std::jthread thread_;
};

} // namespace

void WorkerLink::progress(const std::string& text, std::int64_t minimum, std::int64_t maximum, std::int64_t position) {
    const std::lock_guard lock(mutex_);
    if (vars_) WorkerChannel(*vars_).SetProgress(text, minimum, maximum, position);
}

bool WorkerLink::stopRequested() {
    const std::lock_guard lock(mutex_);
    return !vars_ || WorkerChannel(*vars_).CancelRequested();
}

void WorkerLink::cut() {
    const std::lock_guard lock(mutex_);
    vars_ = nullptr;
}

WorkerEnd runMediaWorker(MediaHost& host, TVariableManager& vars, MediaWork work) {
    WorkerChannel channel(vars);
    channel.BeginRun();
    channel.SetProgress("", 0, 0, -1);
    const auto run = std::make_shared<WorkerRun>(vars, std::move(work));
    run->wake = host.mainThreadWaker();
    std::thread worker([run] {
        try {
            run->result = run->work(run->link);
        } catch (const std::exception&) {
            run->result = false;
        }
        auto expected = WorkerRun::Running;
        if (!run->state.compare_exchange_strong(expected, WorkerRun::Finished)) --abandoned;
        run->wake();
    });

    std::optional<Watchdog> watchdog;
    while (run->state == WorkerRun::Running && !host.silent()) {
        if (host.userCancelled()) {
            channel.SetCancelled(true);
            if (!watchdog) watchdog.emplace(host.watchdogDelay(), run->wake);
        }
        if (watchdog && watchdog->expired()) {
            // Given up: the worker learns it must stop, its reports go nowhere, and it ends
            // by itself while the setup goes on as after a failure.
            run->link.cut();
            ++abandoned;
            auto expected = WorkerRun::Running;
            if (run->state.compare_exchange_strong(expected, WorkerRun::GivenUp)) {
                worker.detach();
                return WorkerEnd::GivenUp;
            }
            --abandoned;   // it ended just now: joined below after all
            break;
        }
        host.handleOneEvent();
    }
    worker.join();
    return run->result ? WorkerEnd::Succeeded : WorkerEnd::Failed;
}

std::size_t abandonedMediaWorkers() { return abandoned; }

} // namespace velmora
