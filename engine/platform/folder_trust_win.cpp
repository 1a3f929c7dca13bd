// The folder check on Windows: the folder is opened as itself (never through a link), its
// owner and discretionary list read from the handle and judged by folderSecurityTrusted. A
// folder that fails gets the process's user as owner and the private list (user, SYSTEM and
// Administrators, protected from inheritance) set on the same handle: a list set on a handle is
// not pushed down into the folder's content, so a link planted inside is never followed.
// Where the failing folder's own list shuts the engine out, the backup and restore rights of an
// elevated process open it for the change, and are dropped again afterwards.
#include "platform/folder_trust.h"

#include <windows.h>
#include <aclapi.h>

#include "platform/private_folder_win.h"
#include "platform/security_win.h"
#include "platform/win_handles_win.h"

namespace velmora::platform {
namespace {

using win::Sid;

Sid sidAt(PSID sid) {
    const auto* bytes = static_cast<const unsigned char*>(sid);
    return Sid(bytes, bytes + GetLengthSid(sid));
}

struct KnownSids {
    Sid user = win::processUserSid();
    Sid system = win::sidFromText("S-1-5-18");
    Sid administrators = win::sidFromText("S-1-5-32-544");
    Sid trustedInstaller = win::sidFromText("S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464");
    Sid creatorOwner = win::sidFromText("S-1-3-0");

    Principal of(PSID sid) const {
        if (sid == nullptr || !IsValidSid(sid)) return Principal::Other;
        const Sid bytes = sidAt(sid);
        if (bytes == user) return Principal::ProcessUser;
        if (bytes == system) return Principal::System;
        if (bytes == administrators) return Principal::Administrators;
        if (bytes == trustedInstaller) return Principal::TrustedInstaller;
        if (bytes == creatorOwner) return Principal::CreatorOwner;
        return Principal::Other;
    }
};

// The allowed or denied entry's grant; an entry of a kind this check does not read counts as
// one that gives everything to a stranger.
AccessGrant grantOf(const KnownSids& sids, const ACE_HEADER* header) {
    const auto* entry = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
    switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE: return {sids.of(const_cast<DWORD*>(&entry->SidStart)), true, entry->Mask};
    case ACCESS_DENIED_ACE_TYPE: return {sids.of(const_cast<DWORD*>(&entry->SidStart)), false, entry->Mask};
    case ACCESS_DENIED_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE: return {Principal::Other, false, 0};
    default: return {Principal::Other, true, 0xFFFFFFFFu};
    }
}

std::optional<FolderSecurity> readSecurity(HANDLE folder, const KnownSids& sids) {
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &list, nullptr, &descriptor) != ERROR_SUCCESS)
        return std::nullopt;
    const win::LocalPtr<void> held(descriptor);
    FolderSecurity security;
    security.owner = sids.of(owner);
    if (list == nullptr) return security;
    security.entries.emplace();
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(list, i, &entry)) return std::nullopt;
        security.entries->push_back(grantOf(sids, static_cast<const ACE_HEADER*>(entry)));
    }
    return security;
}

// The private list (user, SYSTEM and Administrators; see private_folder_win.h) set on the folder.
PACL listOf(const win::PrivateSecurity& security) {
    BOOL present = FALSE, defaulted = FALSE;
    PACL list = nullptr;
    if (!GetSecurityDescriptorDacl(security.descriptor(), &present, &list, &defaulted) || !present) return nullptr;
    return list;
}

// Enables the backup and restore rights of the process for its lifetime, when it holds them,
// and puts the earlier state back at the end.
class BackupRights {
public:
    BackupRights() : token_(win::processToken(TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY)) {
        if (!token_) return;
        struct {
            DWORD count;
            LUID_AND_ATTRIBUTES rights[2];
        } wanted{2, {}};
        if (!LookupPrivilegeValueA(nullptr, "SeBackupPrivilege", &wanted.rights[0].Luid) ||
            !LookupPrivilegeValueA(nullptr, "SeRestorePrivilege", &wanted.rights[1].Luid))
            return;
        wanted.rights[0].Attributes = wanted.rights[1].Attributes = SE_PRIVILEGE_ENABLED;
        DWORD size = sizeof previous_;
        adjusted_ = AdjustTokenPrivileges(token_.get(), FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(&wanted), size,
                                          reinterpret_cast<TOKEN_PRIVILEGES*>(&previous_), &size) != 0;
    }
    ~BackupRights() {
        if (adjusted_) AdjustTokenPrivileges(token_.get(), FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(&previous_), 0, nullptr, nullptr);
    }
    BackupRights(const BackupRights&) = delete;
    BackupRights& operator=(const BackupRights&) = delete;

private:
    win::UniqueHandle token_;
    struct {
        DWORD count;
        LUID_AND_ATTRIBUTES rights[2];
    } previous_{};
    bool adjusted_ = false;
};

win::UniqueHandle openFolderItself(const std::string& path, DWORD access) {
    return win::fileHandle(CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

} // namespace

FolderTrust secureFolder(const std::string& path) {
    const KnownSids sids;
    std::optional<win::PrivateSecurity> security = win::privateSecurityDescriptor();
    if (!security || sids.user.empty()) return FolderTrust::Refused;
    const auto createPrivate = [&] { return CreateDirectoryA(path.c_str(), security->attributes()) != 0; };
    if (createPrivate()) return FolderTrust::Created;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return FolderTrust::Refused;

    {
        // Judged by what the handle reaches: the folder itself, never a link's target.
        win::UniqueHandle folder = openFolderItself(path, READ_CONTROL | FILE_READ_ATTRIBUTES);
        BY_HANDLE_FILE_INFORMATION information{};
        if (!folder || !GetFileInformationByHandle(folder.get(), &information)) return FolderTrust::Refused;
        const DWORD attributes = information.dwFileAttributes;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // A link where the folder belongs: the link goes, its target is never touched.
            folder.reset();
            const bool removed =
                (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryA(path.c_str()) : DeleteFileA(path.c_str());
            return removed && createPrivate() ? FolderTrust::Created : FolderTrust::Refused;
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return FolderTrust::Refused;
        const auto found = readSecurity(folder.get(), sids);
        if (found && folderSecurityTrusted(*found)) return FolderTrust::Trusted;
    }

    const BackupRights rights;
    const win::UniqueHandle folder = openFolderItself(path, READ_CONTROL | WRITE_DAC | WRITE_OWNER);
    const PACL list = listOf(*security);
    if (!folder || list == nullptr) return FolderTrust::Refused;
    if (SetSecurityInfo(folder.get(), SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                        const_cast<unsigned char*>(sids.user.data()), nullptr, list, nullptr) != ERROR_SUCCESS)
        return FolderTrust::Refused;
    const auto secured = readSecurity(folder.get(), sids);
    return secured && folderSecurityTrusted(*secured) ? FolderTrust::Resecured : FolderTrust::Refused;
}

} // namespace velmora::platform
