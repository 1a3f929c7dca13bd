// Whether a folder the engine did not make in this run may hold the setup's files. A setup
// often runs elevated, and anyone may create a folder under the machine's application-data
// folder before it does: such a folder is used only when its owner and access list let no
// one but the user, the administrators and the system change it. One that fails is given the
// engine's own owner and access list, and what it held is no longer trusted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

enum class FolderTrust {
    Created,     // made now, with the access list of the engine's private folders
    Trusted,     // was there; only trusted accounts can change it
    Resecured,   // was there and failed the check; now secured, but its content is not to be used
    Refused,     // failed the check and could not be secured: not to be used at all
};

// What the folder holds may be used as it is.
constexpr bool contentTrusted(FolderTrust trust) { return trust == FolderTrust::Created || trust == FolderTrust::Trusted; }

namespace platform {

// The accounts a folder's security names, as far as trust goes. CREATOR OWNER stands for
// whoever creates an item inside, who must already be able to write there.
enum class Principal { ProcessUser, System, Administrators, TrustedInstaller, CreatorOwner, Other };

constexpr bool trustedPrincipal(Principal who) { return who != Principal::Other; }

// One entry of a folder's access list. Entries that only pass on to the folder's content
// count like the others: they decide who may change the files made inside.
struct AccessGrant {
    Principal who = Principal::Other;
    bool allows = true;          // false: an entry that denies
    std::uint32_t mask = 0;
};

struct FolderSecurity {
    Principal owner = Principal::Other;
    std::optional<std::vector<AccessGrant>> entries;   // nullopt: no list, everyone has full access
};

// Rights that change a folder or what it holds: adding or writing files and folders, their
// extended attributes and attributes, deleting inside or the folder itself, its access list or
// owner, and the generic rights that include them.
inline constexpr std::uint32_t kFolderWriteRights = 0x00000002 | 0x00000004 | 0x00000010 | 0x00000040 | 0x00000100 |
                                                    0x00010000 | 0x00040000 | 0x00080000 | 0x10000000 | 0x40000000;

// The owner is a trusted account and no entry lets any other account change the folder.
bool folderSecurityTrusted(const FolderSecurity& security);

// Makes the folder (one level; the levels above must exist) with the engine's private access
// list, or checks and, where needed, secures the folder that is there. A link in its place is
// removed (never followed) and a folder made instead.
FolderTrust secureFolder(const std::string& path);

} // namespace platform
} // namespace velmora
