// The trust rule over a folder's owner and access list, shared by the Windows check and the
// native stand-in.
#include "platform/folder_trust.h"

namespace velmora::platform {

bool folderSecurityTrusted(const FolderSecurity& security) {
    if (!trustedPrincipal(security.owner) || !security.entries) return false;
    for (const AccessGrant& grant : *security.entries)
        if (grant.allows && !trustedPrincipal(grant.who) && (grant.mask & kFolderWriteRights) != 0) return false;
    return true;
}

} // namespace velmora::platform
