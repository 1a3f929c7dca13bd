// The foreign-code boundary.
//
// How it works, and why this way. GCC has no __try/__except, and its catch (...) does not see
// structured exceptions, so the boundary builds what __except does from the system's own parts:
// a frame of ours (velmora_call_guarded, a few lines of assembly per architecture) that carries a
// frame-based exception handler and calls the foreign code.
//   - 64-bit: the routine's unwind data names the handler (.seh_handler), as compilers do for
//     __except; the handler unwinds to the routine with RtlUnwindEx, which resumes it at
//     velmora_guard_resume with the result in RAX.
//   - 32-bit: the routine puts a registration record at the head of the thread's handler chain
//     (NT_TIB.ExceptionList); the handler unwinds the chain down to that record with RtlUnwind
//     and resumes the routine on its own frame (velmora_guard_recover).
// The system offers an exception to the frames from the innermost out, so every handler inside
// the foreign code gets its chance first: a library that raises and handles exceptions itself
// (other compilers' C++ exceptions are structured exceptions too) runs as it would anywhere.
// Only an exception that nothing in there takes - the one that would reach the thread's start and
// end the process - arrives here. The unwind runs the foreign frames' own cleanup handlers and
// removes their records; GCC-compiled frames in between take no part in an unwind for an
// exception that is not a C++ one, so objects of ours inside the call are left as they are.
//
// The call runs on a thread of its own, which ends normally afterwards, faulted or not. Whatever
// the foreign code did to its thread (OLE apartment, floating-point control word, locale, the
// abandoned objects of an interrupted call) goes with that thread instead of staying on the
// setup's main thread.
//
// Not chosen: a vectored handler sees every exception before the foreign code's own handlers,
// so it would break libraries that handle their exceptions themselves; a longjmp out of a handler
// skips the unwind and, on 32-bit, leaves the handler chain pointing into abandoned stack; the
// process-wide unhandled-exception filter can be replaced by the foreign code itself; and ending
// the faulted thread from the handler (TerminateThread) skips the loader's per-thread clean-up,
// which corrupts its bookkeeping of thread-local storage for later library loads.
#include "platform/fault_boundary_win.h"

#include "platform/win_handles_win.h"

namespace velmora::platform::win {
namespace {

// One call across the boundary. The call's thread fills in the outcome before it ends; the
// caller reads it after the thread has ended.
struct BoundaryCall {
    const std::function<void()>* call = nullptr;
    bool threw = false;
    bool faulted = false;
    DWORD exceptionCode = 0;
};

// The body of the guarded frame: runs the call, turning C++ exceptions into a result here, so
// that only structured exceptions travel on to the boundary's handler.
void runCall(void* parameter) {
    auto& call = *static_cast<BoundaryCall*>(parameter);
    try {
        (*call.call)();
    } catch (...) {
        call.threw = true;
    }
}

// velmora_call_guarded's result: 0 when the body returned, else kFaulted | exception code.
constexpr unsigned long long kFaulted = 1ull << 32;

} // namespace
} // namespace velmora::platform::win

extern "C" {
unsigned long long velmora_call_guarded(void (*body)(void*), void* parameter);
EXCEPTION_DISPOSITION velmora_boundary_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                               void* dispatch);
#if defined(__x86_64__)
extern const char velmora_guard_resume[];
#else
[[noreturn]] void velmora_guard_recover(void* frame, EXCEPTION_RECORD* record, unsigned long code);
#endif
}

#if defined(__x86_64__)
// The return address of the body's call lies inside the routine, so the frame (and with it the
// handler) is found for an exception anywhere in the body.
asm(R"(
    .text
    .globl velmora_call_guarded
    .globl velmora_guard_resume
    .def velmora_call_guarded; .scl 2; .type 32; .endef
    .seh_proc velmora_call_guarded
velmora_call_guarded:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    xorl %eax, %eax
velmora_guard_resume:
    addq $40, %rsp
    ret
    .seh_handler velmora_boundary_handler, @except
    .seh_endproc
)");

// Takes part in the search for a handler only; when the unwind it starts passes this frame
// again (as its target) there is nothing more to do.
EXCEPTION_DISPOSITION velmora_boundary_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                               void* dispatch) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
    const unsigned long long result = velmora::platform::win::kFaulted | record->ExceptionCode;
    RtlUnwindEx(frame, const_cast<char*>(velmora_guard_resume), record, reinterpret_cast<void*>(result), context,
                static_cast<DISPATCHER_CONTEXT*>(dispatch)->HistoryTable);
    return ExceptionContinueSearch;   // not reached: the unwind resumes the guarded routine
}
#elif defined(__i386__)
// The frame, from the record up: next record, handler, saved EDI, ESI, EBX, EBP; so the
// routine's frame pointer is the record's address + 20. velmora_guard_recover(record, exception,
// code) unwinds the chain down to the record with RtlUnwind (which runs the unwind handlers of
// the records inside the call and comes back to the address after its call, as compilers' own
// __except code does), then resumes the routine on its own frame with the result in EDX:EAX.
asm(R"(
    .text
    .globl _velmora_call_guarded
    .globl _velmora_guard_recover
    .def _velmora_call_guarded; .scl 2; .type 32; .endef
_velmora_call_guarded:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl $_velmora_boundary_handler
    pushl %fs:0
    movl %esp, %fs:0
    pushl 12(%ebp)
    call *8(%ebp)
    addl $4, %esp
    xorl %eax, %eax
    xorl %edx, %edx
.Lvelmora_guard_leave:
    popl %ecx
    movl %ecx, %fs:0
    addl $4, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

    .def _velmora_guard_recover; .scl 2; .type 32; .endef
_velmora_guard_recover:
    movl 4(%esp), %ebx
    movl 8(%esp), %edi
    movl 12(%esp), %esi
    pushl $0
    pushl %edi
    pushl $.Lvelmora_unwound
    pushl %ebx
    call *__imp__RtlUnwind@16
.Lvelmora_unwound:
    movl %esi, %eax
    movl %ebx, %esp
    leal 20(%esp), %ebp
    movl $1, %edx
    jmp .Lvelmora_guard_leave
)");

EXCEPTION_DISPOSITION velmora_boundary_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT*, void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
    velmora_guard_recover(frame, record, record->ExceptionCode);
}
#else
#error "the foreign-code boundary needs an x86 or x86-64 target"
#endif

namespace velmora::platform::win {
namespace {

DWORD WINAPI boundaryThread(void* parameter) {
    auto& call = *static_cast<BoundaryCall*>(parameter);
    const unsigned long long result = velmora_call_guarded(runCall, &call);
    call.faulted = (result & kFaulted) != 0;
    call.exceptionCode = static_cast<DWORD>(result);
    return 0;
}

// Waits for the thread; messages other threads send to this one are handled meanwhile (a
// foreign library may broadcast a setting change and wait for every window to answer).
// Posted messages stay queued: the caller is in the middle of a statement.
void waitHandlingSentMessages(HANDLE thread) {
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE);
        if (woken != WAIT_OBJECT_0 + 1) return;   // the thread ended, or the wait failed
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

} // namespace

ForeignCallResult callForeignCode(const std::function<void()>& call) {
    BoundaryCall state;
    state.call = &call;
    const UniqueHandle thread(CreateThread(nullptr, 0, boundaryThread, &state, 0, nullptr));
    if (!thread) return {};
    waitHandlingSentMessages(thread.get());
    WaitForSingleObject(thread.get(), INFINITE);
    if (state.faulted) return {ForeignCallOutcome::Faulted, state.exceptionCode};
    return {state.threw ? ForeignCallOutcome::Threw : ForeignCallOutcome::Returned, 0};
}

} // namespace velmora::platform::win
