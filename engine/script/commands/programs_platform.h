// The system side of the program and message commands: starting a program through the shell or
// directly (under another account, or with the desktop user's unelevated rights), the top-level
// windows and their close requests, the system message box, and the restart of Windows. The Windows build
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

// How a directly started program's first window is shown (Run Program As's show mode 0-4).
enum class ShowMode : std::uint8_t { Normal, Hidden, Maximized, Minimized, MinimizedNoActivate };

// A direct process start.
struct ProcessRequest {
    std::string commandLine;   // the program quoted, then its parameters
    std::string environment;   // NAME=VALUE\0 ... \0, or empty: the engine's own environment
    std::string folder;        // made the process's current folder while the program starts; empty: kept
    ShowMode show = ShowMode::Normal;
    bool wait = false;
    std::string user;          // empty: the engine's own account
    std::string domain;
    std::string password;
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

    // Starts request.commandLine as a new process (under request.user when one is given). With
    // wait, handles the calling thread's window messages until it ends. Returns its exit code,
    // 259 for one still running, -1 when the system offers no start under another account, -11
    // when the process could not be created.
    virtual std::int32_t startProcess(const ProcessRequest& request) const = 0;
    // Starts the program with the rights of the desktop user when the engine runs elevated and
    // the desktop shell does not; otherwise exactly as startProcess without an account. The
    // failures of the token path are -7 (shell process), -8 (its token), -9 (duplicate), 0 (no
    // start with a token) and -11 (process not created).
    virtual std::int32_t startDeElevated(const ProcessRequest& request) const = 0;
    // Enables the shutdown privilege and asks Windows to restart; false when it refused.
    virtual bool requestRestart() const = 0;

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
