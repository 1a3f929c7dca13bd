/*
 * Implements WorkerChannel as reads and writes of the six QORV_th* store variables, and
 * CancelQuestion as a flag under its own mutex with a condition variable the worker waits on. Each
 * store call locks on its own, so a sequence such as Progress or Publish is not one atomic step:
 * another thread may write between its calls.
 */
#include "state/worker_channel.h"

#include "core/integers.h"
#include "state/variables.h"

namespace velmora {
namespace {

// The store names of the channel's state; Clear writes all six of them.
constexpr const char* kText = "QORV_thProgressText";
constexpr const char* kPosition = "QORV_thProgress";
constexpr const char* kMaximum = "QORV_thMax";
constexpr const char* kMinimum = "QORV_thMin";
constexpr const char* kCancelled = "QORV_thCancelled";
constexpr const char* kFinished = "QORV_thFinished";

// A number a script may have overwritten with any text reads as 0.
std::int64_t number(const TVariableManager& vars, const char* name) {
    return parseInt64(vars.FetchValue(name)).value_or(0);
}

} // namespace

void WorkerChannel::Clear() {
    vars_.StoreValue(kPosition, "0");
    vars_.StoreValue(kMaximum, "100");
    vars_.StoreValue(kMinimum, "0");
    vars_.StoreValue(kText, "");
    SetFinished(false);
    SetCancelled(false);
}

void WorkerChannel::BeginRun(bool cancelled) {
    SetFinished(false);
    SetCancelled(cancelled);
}

void WorkerChannel::SetProgress(const std::string& text, std::int64_t minimum, std::int64_t maximum,
                                std::int64_t position) {
    std::string shown = text;
    // Re-stores the current state: numbers that do not parse come back as 0, and a stored position
    // of -1 leaves the numbers as they are.
    if (text == kKeepAll) {
        const WorkerProgress now = Progress();
        shown = now.text;
        position = now.position;
        maximum = now.maximum;
        minimum = now.minimum;
    }
    // Example: SetProgress("$IGNORE$", 0, 10, 5) writes maximum 10, minimum 0 and position 5 and
    // keeps the text; position -1 skips all three numbers.
    if (position != -1) {
        vars_.StoreValue(kMaximum, std::to_string(maximum));
        vars_.StoreValue(kMinimum, std::to_string(minimum));
        vars_.StoreValue(kPosition, std::to_string(position));
    }
    if (shown != kKeepText) vars_.StoreValue(kText, shown);
}

bool WorkerChannel::Publish(const std::string& text, std::int64_t minimum, std::int64_t total, std::int64_t position) {
    vars_.StoreValue(kPosition, std::to_string(position));
    vars_.StoreValue(kMaximum, std::to_string(total));
    vars_.StoreValue(kMinimum, std::to_string(minimum));
    vars_.StoreValue(kText, text);
    // Any text ParseBool reads as true stops the installer, so an absent or empty flag means go
    // on.
    return !CancelRequested();
}

WorkerProgress WorkerChannel::Progress() const {
    return {vars_.FetchValue(kText), number(vars_, kMinimum), number(vars_, kMaximum), number(vars_, kPosition)};
}

std::optional<WorkerProgress> WorkerChannel::ExactProgress() const {
    // All three must parse; the text is read last, in a separate locked call.
    const auto minimum = parseInt64(vars_.FetchValue(kMinimum));
    const auto maximum = parseInt64(vars_.FetchValue(kMaximum));
    const auto position = parseInt64(vars_.FetchValue(kPosition));
    if (!minimum || !maximum || !position) return std::nullopt;
    return WorkerProgress{vars_.FetchValue(kText), *minimum, *maximum, *position};
}

void WorkerChannel::SetCancelled(bool cancelled) { vars_.StoreValue(kCancelled, BoolText(cancelled)); }

// The pages and the engine write only "TRUE" and "FALSE"; a script that writes something else
// gets the engine's truth rule, the same for every worker.
bool WorkerChannel::CancelRequested() const { return ParseBool(vars_.FetchValue(kCancelled)); }

void WorkerChannel::SetFinished(bool finished) { vars_.StoreValue(kFinished, BoolText(finished)); }

bool WorkerChannel::Finished() const { return ParseBool(vars_.FetchValue(kFinished)); }

CancelQuestion::Asking::Asking(CancelQuestion& question) : question_(question) {
    // Setting and clearing the flag under the lock pairs with the wait predicate, so a worker
    // cannot miss the close between checking the flag and sleeping.
    std::lock_guard<std::mutex> guard(question_.lock_);
    question_.open_ = true;
}

CancelQuestion::Asking::~Asking() {
    {
        std::lock_guard<std::mutex> guard(question_.lock_);
        question_.open_ = false;
    }
    // Notified after the lock is released, so woken waiters do not block on it at once.
    question_.closed_.notify_all();
}

bool CancelQuestion::IsOpen() const {
    std::lock_guard<std::mutex> guard(lock_);
    return open_;
}

void CancelQuestion::WaitWhileOpen() const {
    std::unique_lock<std::mutex> guard(lock_);
    // The predicate returns at once when no question is open and rechecks after spurious wake-ups.
    closed_.wait(guard, [this] { return !open_; });
}

} // namespace velmora
