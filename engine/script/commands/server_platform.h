// The system side of the server-side commands: disk shares, access-control lists and IIS. The
// Windows build works on the real system (server_win.cpp: the security layer, the metabase
// through the IIS scripting namespace, the IIS 7 library); the native build has none of them
// (server_host.cpp) and tests derive a fake.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/iis.h"
#include "script/commands/server_rules.h"

namespace velmora::commands::server {

class ServerPlatform {
public:
    virtual ~ServerPlatform() = default;

    // A disk share of folder named name with remark on computer (empty: this machine). The
    // system's result, 0 for success.
    virtual std::uint32_t createShare(const std::string& folder, const std::string& name, const std::string& remark,
                                      const std::string& computer) const = 0;
    virtual std::uint32_t deleteShare(const std::string& name, const std::string& computer) const = 0;

    // Carries out the steps of change on its object, writing the list back after each; stops at
    // the first step that fails and returns false. registryView is the KEY_WOW64_* flag of the
    // registry side to work on (0: the process's own).
    virtual bool changeAccess(const AccessChange& change, std::uint32_t registryView) const = 0;

    // The IIS implementation for host: the IIS 7 library written to supportDir when IIS 7 or
    // later is installed, else the metabase. Raises when the library cannot be written.
    virtual std::unique_ptr<platform::IisOperations> iis(const std::string& host, const std::string& supportDir) const = 0;
};

// What the IIS commands keep between statements (their family's state): the machine they
// address, IISHOST as the last IIS command copied it. Get System Settings' anonymous IIS
// account asks that machine too.
struct IisState {
    std::string host = "localhost";
};

// The server side of this process's own system.
const ServerPlatform& systemServer();

} // namespace velmora::commands::server
