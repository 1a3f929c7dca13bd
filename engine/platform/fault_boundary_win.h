// The boundary around foreign code: libraries the setup registers, plug-ins, anything built
// elsewhere that runs inside the engine's process. A crash in there (an access violation, an
// illegal instruction, an exception nobody catches) becomes a result for the caller instead of
// the end of the setup. Windows builds only.
#pragma once

#include <windows.h>

#include <functional>

namespace velmora::platform::win {

enum class ForeignCallOutcome {
    Returned,     // the call came back normally
    Faulted,      // a structured exception went unhandled inside it; the call was unwound
    Threw,        // a C++ exception left it
    NotStarted,   // no thread could be created for it
};

struct ForeignCallResult {
    ForeignCallOutcome outcome = ForeignCallOutcome::NotStarted;
    DWORD exceptionCode = 0;   // for Faulted: EXCEPTION_ACCESS_VIOLATION, ...
    bool returned() const { return outcome == ForeignCallOutcome::Returned; }
};

// Runs call on a thread of its own and waits for it; window messages sent to the calling thread
// meanwhile are handled, so foreign code that sends to the setup's windows does not hang.
//
// After a fault nothing more of call runs: the foreign code's own cleanup handlers run, but C++
// objects call created are not destroyed, and libraries it loaded stay loaded (a library in an
// unknown state is safer left alone than unloaded). So call should own little, and write its
// results to variables the caller reads afterwards. Threads the foreign code starts itself are
// not covered.
ForeignCallResult callForeignCode(const std::function<void()>& call);

} // namespace velmora::platform::win
