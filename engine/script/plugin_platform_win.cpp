// Plug-in libraries on Windows. A plug-in is foreign code built elsewhere: it is loaded by its
// full path (its own folder may supply its dependencies), and everything of it that runs - its
// start-up and clean-up code as well as both calls of RunTimeExecute - runs behind the
// foreign-code boundary, so a plug-in that crashes is a failed call and never the end of the
// setup. The library is unloaded after every statement.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <new>

#include "platform/fault_boundary_win.h"
#include "platform/library_win.h"
#include "platform/redirection.h"
#include "platform/window_messages_win.h"
#include "script/plugin_platform.h"

namespace velmora::plugins {
namespace {

namespace win = platform::win;

// The plug-in interface: stdcall functions, NUL-terminated ANSI texts.
using ProgressCallback = unsigned char(WINAPI*)(std::int32_t percent, const char* text);
using RunTimeExecute = std::int32_t(WINAPI*)(HWND owner, const char* variables, const char* parameters,
                                             ProgressCallback progress, std::int32_t* context, char* result);

// The report of the plug-in that runs now. The callback is a plain function the plug-in calls
// on a thread of its choosing, so it finds its report here; one plug-in runs at a time.
std::atomic<const ProgressReport*> activeReport{nullptr};

unsigned char WINAPI progressCallback(std::int32_t percent, const char* text) {
    const ProgressReport* report = activeReport.load();
    if (!report) return 1;
    // No C++ exception may travel into the plug-in's frames.
    try {
        return (*report)(percent, text ? text : "") ? 1 : 0;
    } catch (...) {
        return 1;
    }
}

// Makes a report the active one for the life of a call.
class ActiveReport {
public:
    explicit ActiveReport(const ProgressReport& report) { activeReport = &report; }
    ~ActiveReport() { activeReport = nullptr; }
    ActiveReport(const ActiveReport&) = delete;
    ActiveReport& operator=(const ActiveReport&) = delete;
};

// One call of RunTimeExecute behind the boundary, with redirection switched off on the
// boundary's thread (a setting of the thread the plug-in runs on). Nothing when it faulted or threw.
std::optional<std::int32_t> callEntry(RunTimeExecute entry, PluginCall& call, char* buffer,
                                      const PluginThreadSetting& thread) {
    std::int32_t answer = -1;
    const auto outcome = win::callForeignCode([&] {
        const platform::RedirectionScope files(thread.system, thread.platformMode);
        answer = entry(reinterpret_cast<HWND>(call.ownerWindow), call.variables.c_str(), call.parameters.c_str(),
                       progressCallback, &call.contextSlot, buffer);
    });
    if (!outcome.returned()) return std::nullopt;
    return answer;
}

// The two calls: the length of the result, then the result into a buffer one byte longer.
std::optional<std::string> runProtocol(RunTimeExecute entry, PluginCall& call, const PluginThreadSetting& thread) {
    const std::optional<std::int32_t> length = callEntry(entry, call, nullptr, thread);
    // -1 is the plug-in's failure; any other negative length cannot be a length either.
    if (!length || *length < 0) return std::nullopt;
    std::string buffer;
    try {
        buffer.assign(static_cast<std::size_t>(*length) + 1, '\0');
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (!callEntry(entry, call, buffer.data(), thread)) return std::nullopt;
    // The text ends at its NUL, and never beyond the length the plug-in announced.
    buffer.resize(strnlen(buffer.data(), static_cast<std::size_t>(*length)));
    return buffer;
}

class WindowsPlugins final : public PluginPlatform {
public:
    std::optional<std::string> execute(PluginCall& call, const ProgressReport& progress,
                                       const PluginThreadSetting& thread) const override {
        // Loading runs the library's start-up code: foreign code too.
        std::optional<win::Library> library;
        const auto loaded = win::callForeignCode(
            [&] { library = win::Library::loadFile(call.libraryPath, win::DependencySearch::LibraryFolder); });
        if (!loaded.returned() || !library) return std::nullopt;
        std::optional<std::string> result;
        if (const auto entry = library->function<RunTimeExecute>("RunTimeExecute")) {
            const ActiveReport active(progress);
            result = runProtocol(entry, call, thread);
        }
        // So is its clean-up code; the owner gives up the module before freeing it, so a fault
        // in there frees nothing twice.
        win::callForeignCode([&] { library.reset(); });
        return result;
    }

    std::function<void()> mainThreadWaker() const override { return win::currentThreadWaker(); }
};

} // namespace

const PluginPlatform& systemPlugins() {
    static const WindowsPlugins plugins;
    return plugins;
}

} // namespace velmora::plugins
