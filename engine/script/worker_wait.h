// A command's wait on the main thread for the worker that does its long work: the pages learn
// that background work runs (and refresh themselves from the worker's progress), the windows
// stay responsive, and a silent run simply blocks until the worker ends.
#pragma once

#include <functional>

namespace velmora {

class Interpreter;

// Runs work on a worker thread and returns when it has ended. wake is called by the worker when
// it is done (a waker made on the main thread beforehand), so that a wait for a window message
// returns. Each pass of the wait first calls eachPass (progress to publish, a cancel to hand on);
// then, unless the run is silent, the user interface handles one event. A silent run calls
// eachPass once and blocks until the worker ends.
void waitForWorker(Interpreter& in, const std::function<void()>& work, const std::function<void()>& wake,
                   const std::function<void()>& eachPass = {});

} // namespace velmora
