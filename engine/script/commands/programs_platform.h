// The system side of the program and message commands: starting a program through the shell,
// the top-level windows and their close requests, and the system message box. The Windows build
// asks the system (programs_win.cpp); the native build has no shell or windows
// (programs_host.cpp) and tests derive a fake that answers what a case needs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora::commands::programs {

// What the shell is asked to open.
struct ShellRequest {
    std::string file;         // program, document or address
    std::string parameters;
    std::string folder;       // working folder; empty: the engine's own
    bool hidden = false;
    bool wait = false;
};

// One top-level window: its handle, title and class name.
struct TopWindow {
    std::intptr_t handle = 0;
    std::string title;
    std::string className;
};

// The answer of a system message box: the button chosen (IDOK ... IDNO), 0 when no box could be
// shown, and then the system's error code.
struct MessageAnswer {
    int button = 0;
    std::uint32_t error = 0;
};

class ProgramPlatform {
public:
    virtual ~ProgramPlatform() = default;

    // Opens request.file through the shell ("open", then the file type's default verb) without
    // any error box of the shell's own. With wait, handles the calling thread's window messages
    // until the process ends. Returns its exit code, STILL_ACTIVE (259) for one still running,
    // 0 when the shell opened the file without a process, -1 when nothing could be started.
    virtual std::int32_t shellRun(const ShellRequest& request) const = 0;

    // The top-level windows in Z order, the topmost first.
    virtual std::vector<TopWindow> topWindows() const = 0;
    // Asks a window to close (leave any mode it is in, then close); does not wait.
    virtual void requestClose(std::intptr_t window) const = 0;

    // A system message box owned by owner (0: none) with the MB_* flags.
    virtual MessageAnswer messageBox(const std::string& text, const std::string& caption, std::uint32_t flags,
                                     std::intptr_t owner) const = 0;

    // Called on the main thread before a worker starts: a function the worker calls when it has
    // finished, which wakes the main thread's wait for a window message.
    virtual std::function<void()> mainThreadWaker() const = 0;
};

// The programs of this process's own system.
const ProgramPlatform& systemPrograms();

} // namespace velmora::commands::programs
