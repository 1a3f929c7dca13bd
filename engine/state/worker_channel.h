// The channel between a worker thread and the main thread: the worker's progress and its end
// travel to the main thread, the user's cancel travels to the worker. The state is kept in the
// variable store as the QORV_th* variables, where the script and the pages read it; this class
// is the one place that reads and writes them, so every side agrees on their names and on what
// "cancelled" means. Each operation is one or more locked store operations: safe from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace velmora {

class TVariableManager;

struct WorkerProgress {
    std::string text;
    std::int64_t minimum = 0;
    std::int64_t maximum = 100;
    std::int64_t position = 0;
};

class WorkerChannel {
public:
    // Progress texts with a meaning of their own: "$QORV$" takes text and numbers as they are
    // now, "$IGNORE$" leaves the text.
    static constexpr const char* kKeepAll = "$QORV$";
    static constexpr const char* kKeepText = "$IGNORE$";

    explicit WorkerChannel(TVariableManager& vars) : vars_(vars) {}

    // The state of a run that has not begun: position 0 of 100, no text, not finished, not cancelled.
    void Clear();
    // A waiting command starts its worker: not finished; cancelled only when asked to start so.
    void BeginRun(bool cancelled = false);

    // SetWorkerProgress: a position of -1 leaves the numbers.
    void SetProgress(const std::string& text, std::int64_t minimum, std::int64_t maximum, std::int64_t position);
    // The installer's progress: position, total, minimum and text stored in that order; true to
    // go on, false once the user has cancelled.
    bool Publish(const std::string& text, std::int64_t minimum, std::int64_t total, std::int64_t position);
    WorkerProgress Progress() const;
    // The same, but none when one of the numbers is not a number (a script overwrote it).
    std::optional<WorkerProgress> ExactProgress() const;

    // Cancel: written by the main thread (or a test build), polled by the worker.
    void SetCancelled(bool cancelled);
    bool CancelRequested() const;

    // The worker's very last step.
    void SetFinished(bool finished);
    bool Finished() const;

private:
    TVariableManager& vars_;
};

// The user's "Are you sure you want to cancel?" while a worker runs. The worker's next step
// waits while the question is open, so a Yes stops it at that step instead of letting it go on
// for as long as the user takes to answer. The main thread hands the answer to the channel
// before it closes the question, so the step that resumes already sees it. Typed state with
// one writer (the main thread) and one reader (the worker), never mirrored into the variables.
class CancelQuestion {
public:
    CancelQuestion() = default;
    CancelQuestion(const CancelQuestion&) = delete;
    CancelQuestion& operator=(const CancelQuestion&) = delete;

    // Open for the life of the scope: the main thread asks, answers and hands the answer on
    // inside it.
    class Asking {
    public:
        explicit Asking(CancelQuestion& question);
        ~Asking();
        Asking(const Asking&) = delete;
        Asking& operator=(const Asking&) = delete;

    private:
        CancelQuestion& question_;
    };

    bool IsOpen() const;
    // Returns at once when no question is open, else when it closes.
    void WaitWhileOpen() const;

private:
    mutable std::mutex lock_;
    mutable std::condition_variable closed_;
    bool open_ = false;
};

} // namespace velmora
