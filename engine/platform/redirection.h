// File-system redirection around one command: the 32-bit engine switches the WOW64 redirector
// off in 64-bit mode; the 64-bit engine, which is never redirected, maps paths the way the
// redirector would in "Win32" mode. Either way a command sees the files of its platform mode.
#pragma once

#include "platform/system_info.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmora::platform {

// Lives for the duration of one command that is marked "redirection off", on the thread that
// touches the files (redirection is a per-thread setting of the system). Every path such a
// command hands to the file system goes through path().
//
//   engine  | PlatformMode | redirector        | path()
//   32-bit  | Win32        | left on           | unchanged (the system redirects)
//   32-bit  | x64, ia64    | off for the scope | unchanged
//   64-bit  | Win32        | (none exists)     | redirectedPath(): System32 -> SysWOW64, ...
//   64-bit  | x64, ia64    | (none exists)     | unchanged
class RedirectionScope {
public:
    RedirectionScope(const SystemInfo& system, std::string_view platformMode);
    ~RedirectionScope();
    RedirectionScope(const RedirectionScope&) = delete;
    RedirectionScope& operator=(const RedirectionScope&) = delete;

    // The path the command must use for a path of the script.
    std::string path(std::string_view scriptPath) const;
    // The long and the short form of a path of the script (SystemInfo::longPath, shortPath). The
    // file system is asked where the command's files are, but the answer names the folders the
    // script named: in "Win32" mode the 64-bit engine answers for C:\Windows\System32\x.dll
    // with the name found in SysWOW64 under C:\Windows\System32, as the redirected 32-bit
    // engine does.
    std::string longPath(std::string_view scriptPath) const;
    std::string shortPath(std::string_view scriptPath) const;
    // True while the system's redirector is switched off by this scope.
    bool redirectionDisabled() const { return saved_.has_value(); }

private:
    std::string searchPath(std::string_view scriptPath) const;

    const SystemInfo& system_;
    std::optional<RedirectionState> saved_;
    bool mapsLike32BitProgram_ = false;
};

} // namespace velmora::platform
