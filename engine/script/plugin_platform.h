// The system side of plug-in statements: loading a plug-in library by its full path and calling
// its RunTimeExecute export (first for the length of its result, then for the text), behind the
// foreign-code boundary. The Windows build does it in plugin_platform_win.cpp; the native build
// has no libraries to load (plugin_platform_host.cpp) and tests derive a fake.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system_info.h"

namespace velmora::plugins {

// The record the interpreter writes before a plug-in's worker starts and reads after it has
// finished; no lock guards it, the start and end of the worker order the accesses.
struct PluginCall {
    std::string libraryPath;          // full path of the execution library
    std::string variables;            // the store in comma form when the statement started
    std::string parameters;           // the statement's first parameter as stored (not expanded)
    std::intptr_t ownerWindow = 0;    // the page on screen; 0 when none
    // Its address is handed to every plug-in call, for a plug-in to keep a value from one
    // statement to the next; the engine never reads or changes it.
    std::int32_t contextSlot = 0;
    std::string result;               // the variables the plug-in returned
};

// A report through the plug-in's progress callback: true lets the plug-in go on, false asks it
// to stop (the user cancelled).
using ProgressReport = std::function<bool(std::int32_t percent, const std::string& text)>;

// Where the plug-in's calls run: file-system redirection is switched off for the platform mode
// on the thread the plug-in runs on.
struct PluginThreadSetting {
    const platform::SystemInfo& system;
    std::string_view platformMode;
};

class PluginPlatform {
public:
    virtual ~PluginPlatform() = default;

    // Runs the library protocol on the calling thread: loads the library by its full path, asks
    // RunTimeExecute for the length of its result, then for the text into a buffer of that
    // length plus one, and unloads the library. None when the protocol fails: the library does
    // not load, has no RunTimeExecute, a call faults or throws, or the first call answers a
    // negative length.
    virtual std::optional<std::string> execute(PluginCall& call, const ProgressReport& progress,
                                               const PluginThreadSetting& thread) const = 0;

    // Called on the main thread before the worker starts: a function the worker calls when it
    // has finished, which wakes the main thread's wait for a window message.
    virtual std::function<void()> mainThreadWaker() const = 0;
};

// The plug-ins of this process's own system.
const PluginPlatform& systemPlugins();

} // namespace velmora::plugins
