#include "script/worker_wait.h"

#include <atomic>
#include <thread>

#include "msi/installer_session.h"
#include "script/interpreter.h"

namespace velmora {

void waitForWorker(Interpreter& in, const std::function<void()>& work, const std::function<void()>& wake,
                   const std::function<void()>& eachPass) {
    // The pages' timer refreshes the progress display while this is set.
    struct Busy {
        msi::InstallerSession* session;
        explicit Busy(msi::InstallerSession* s) : session(s) { if (session) session->backgroundBusy = true; }
        ~Busy() { if (session) session->backgroundBusy = false; }
    } busy(in.Services().installer);
    std::atomic<bool> finished{false};
    // Joined when the wait ends, also when a pass raises.
    std::jthread worker([&] {
        work();
        finished = true;
        wake();
    });
    do {
        if (eachPass) eachPass();
        if (in.Silent()) break;
        if (!finished) in.Services().platform.HandleOneEvent();
    } while (!finished);
}

} // namespace velmora
