// The rules of the server-side commands that do not need the system: the "a|b" parameters, the
// registry names of the security layer, the plan of an access-control change, and the .NET
// tools' locations and command lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/security.h"

namespace velmora::commands::server {

// Splits at the first "|": the text before it and the text after it (empty when there is none).
std::pair<std::string, std::string> splitAtBar(std::string_view text);
// A MIME entry "extension=type": the type is empty for an entry without "=".
std::pair<std::string, std::string> splitAtEquals(std::string_view entry);

// A registry path as the security layer names keys: a leading "HKEY_" dropped, the root
// replaced by MACHINE, USERS, CURRENT_USER, CONFIG or CLASSES_ROOT (any other root upper-cased),
// the rest unchanged.
std::string securityRegistryName(std::string_view path);

enum class Account : std::uint8_t { Everyone, CurrentUser, AuthenticatedUsers, Named };

// The well-known SID of an account kind ("S-1-1-0", "S-1-5-11"); empty for the others.
std::string_view wellKnownSid(Account account);

struct AccessEntrySpec {
    std::uint32_t mask = 0;
    std::uint8_t inheritance = 0;
    bool operator==(const AccessEntrySpec&) const = default;
};

// One change of the list, written back after it.
struct AccessStep {
    enum class Kind : std::uint8_t { Grant, MakeEmpty, RemoveList };
    Kind kind = Kind::Grant;
    Account account = Account::Everyone;         // Grant: whose entries are replaced
    std::vector<AccessEntrySpec> entries;        // Grant: the entries added
};

struct AccessChange {
    std::string object;
    platform::SecurityObjectKind kind = platform::SecurityObjectKind::FileOrFolder;
    std::string accountName;                     // for Account::Named
    std::vector<AccessStep> steps;
};

// Set Access Control's flags, in parameter order.
struct AccessFlags {
    bool everyone = false, currentUser = false, authenticatedUsers = false, namedAccount = false;
    bool grantRead = false, grantFull = false, grant = false, resetEmpty = false, resetNone = false;
    bool fileOrFolder = false, share = false, registryKey = false, service = false, printer = false;
};

// The change Set Access Control makes; nullopt when no object kind is chosen.
std::optional<AccessChange> accessChange(const AccessFlags& flags, std::string_view object, std::string_view accountName);

// The .NET tools: where they live below the Windows folder and what they are given.
enum class DotNetTool : std::uint8_t { NativeImages, InstallerClass, RegisterAssembly };
enum class FrameworkVersion : std::uint8_t { V2, V1_1 };

// The tool's full path: windowsFolder (with or without its trailing backslash), then the
// framework folder and the tool's file name.
std::string dotNetToolPath(std::string_view windowsFolder, DotNetTool tool, FrameworkVersion version);
// The parameters the tool of that version is given for the assembly.
std::string dotNetToolParameters(DotNetTool tool, FrameworkVersion version, bool install, std::string_view assembly);

// aspnet_regiis.exe of a framework version folder.
std::string aspNetRegistrationTool(std::string_view windowsFolder, std::string_view versionFolder);
// The version folder for the ASP.NET version of Create Virtual Folder: "1" and "2" stand for the
// two frameworks, any other text is the folder's name.
std::string aspNetVersionFolder(std::string_view version);
// The parameters of aspnet_regiis.exe for a site's virtual folder.
std::string aspNetRegistrationParameters(std::int32_t site, std::string_view folder);

} // namespace velmora::commands::server
