// How a media worker runs beside the main thread: the main thread waits by the media wait rule
// (window messages handled meanwhile, a cancel handed on), and a worker that does not stop
// within the watchdog's delay after a cancel is given up rather than killed. Killing a thread
// could leave the variable store's lock or the heap's lock held by a dead thread and hang the
// setup; a worker given up instead runs on to its end on its own, cut off from the rest of the
// process, and counts as failed.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

#include "state/variables.h"

namespace velmora {

class MediaHost;

// The worker's one way to the rest of the run: its progress and its question whether to stop.
// Once the main thread gives the worker up it cuts the link: reports go nowhere and every stop
// question answers yes. The lock makes a report in flight finish before the cut returns.
class WorkerLink {
public:
    explicit WorkerLink(TVariableManager& vars) : vars_(&vars) {}
    void progress(const std::string& text, std::int64_t minimum, std::int64_t maximum, std::int64_t position);
    bool stopRequested();
    void cut();

private:
    std::mutex mutex_;
    TVariableManager* vars_;
};

// Work for a media worker. It may still run after the main thread has given it up, so it holds
// what it changes by value or by shared ownership, and references only to objects that live as
// long as the process (the file system, the archive library, the transports).
using MediaWork = std::function<bool(WorkerLink&)>;

// A worker that ignores a cancel is given up this long after it.
inline constexpr std::chrono::milliseconds kWatchdogDelay{15000};

enum class WorkerEnd {
    Succeeded,   // work returned true
    Failed,      // work returned false or raised
    GivenUp,     // still running after the watchdog's delay: what it shares is still its own
};

// Runs work on a worker thread while the main thread waits by the media wait rule: outside
// silent runs it handles window messages meanwhile, a cancel by the user is handed to the
// worker through the worker channel and starts the watchdog.
WorkerEnd runMediaWorker(MediaHost& host, TVariableManager& vars, MediaWork work);

// Workers given up that have not reached their end yet. While there are any, the libraries
// they may be inside (kel.lib) must stay loaded.
std::size_t abandonedMediaWorkers();

} // namespace velmora
