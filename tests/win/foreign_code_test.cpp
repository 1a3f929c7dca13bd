// Foreign code behind the fault boundary as Windows (here wine64) runs it: crashes come back as
// results and the process goes on, exceptions the code handles itself are left to it, and
// Register Library turns a crashing registration into false.
#include <gtest/gtest.h>

#include "test_folders.h"

#include <windows.h>

#include <stdexcept>
#include <string>

#include "platform/fault_boundary_win.h"
#include "script/commands/system_changes_platform.h"

using velmora::testing::exeFolder;
using namespace velmora;
using platform::win::callForeignCode;
using platform::win::ForeignCallOutcome;

namespace {

std::string currentFolder() {
    char path[MAX_PATH * 2] = {};
    return std::string(path, GetCurrentDirectoryA(sizeof(path), path));
}

// Recursion without end that the compiler cannot turn into a loop: each level keeps a buffer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
int deeper(int level) {
    volatile char frame[512];
    frame[0] = static_cast<char>(level);
    return deeper(level + 1) + frame[0];
}
#pragma GCC diagnostic pop

} // namespace

TEST(FaultBoundary, UnhandledExceptionsBecomeResults) {
    struct Case {
        const char* what;
        void (*call)();
        DWORD code;
    };
    const Case cases[] = {
        {"write through null",
         [] {
             volatile int* volatile nowhere = nullptr;   // the store can be neither dropped nor replaced
             *nowhere = 1;
         },
         EXCEPTION_ACCESS_VIOLATION},
        {"illegal instruction", [] { __builtin_trap(); }, EXCEPTION_ILLEGAL_INSTRUCTION},
        {"exception raised and never handled", [] { RaiseException(0xE0564C4D, 0, 0, nullptr); }, 0xE0564C4D},
        // Raised as other compilers raise their C++ exceptions: execution cannot continue at
        // the fault, so the boundary has to unwind to its own frame.
        {"non-continuable exception",
         [] { RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 0, nullptr); },
         0xE06D7363},
        {"stack overflow", [] { deeper(0); }, EXCEPTION_STACK_OVERFLOW},
    };
    for (const Case& c : cases) {
        const auto result = callForeignCode(c.call);
        EXPECT_EQ(result.outcome, ForeignCallOutcome::Faulted) << c.what;
        EXPECT_EQ(result.exceptionCode, c.code) << c.what;
    }
    // The process goes on: the same boundary still runs code that returns.
    int value = 0;
    EXPECT_TRUE(callForeignCode([&] { value = 42; }).returned());
    EXPECT_EQ(value, 42);
}

TEST(FaultBoundary, ExceptionsTheCodeHandlesItselfAreNotFaults) {
    // A C++ exception caught inside the call travels as a structured exception on 64-bit
    // Windows: the boundary must leave it to the handler inside, which sees it first.
    bool caught = false;
    const auto handled = callForeignCode([&] {
        try {
            throw std::runtime_error("inside");
        } catch (const std::runtime_error&) {
            caught = true;
        }
    });
    EXPECT_EQ(handled.outcome, ForeignCallOutcome::Returned);
    EXPECT_TRUE(caught);
    // One that leaves the call is reported as such, not as a crash.
    EXPECT_EQ(callForeignCode([] { throw std::runtime_error("escapes"); }).outcome, ForeignCallOutcome::Threw);
}

TEST(RegisterLibrary, CrashingAndMissingServersGiveFalse) {
    const std::string server = exeFolder() + "faulting-server.dll";
    const std::string before = currentFolder();
    struct Case {
        std::string path;
        bool registerIt;
        bool expected;
    };
    const Case cases[] = {
        {server, true, false},                          // DllRegisterServer writes through null
        {server, false, true},                          // DllUnregisterServer returns S_OK
        {exeFolder() + "kel.lib", true, false},         // a library without DllRegisterServer
        {exeFolder() + "missing-server.dll", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commands::system_changes::registerLibrary(c.path, c.registerIt), c.expected)
            << c.path << (c.registerIt ? " register" : " unregister");
        EXPECT_EQ(currentFolder(), before) << "the current folder is put back: " << c.path;
    }
}
