// The folder check on the native build, in POSIX terms: the owner is the process's user or
// root, and the group and others have no write permission. A folder that fails is given to the
// process's user with permissions for the owner alone.
#include "platform/folder_trust.h"

#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {
namespace {

Principal ownerOf(uid_t uid) {
    if (uid == geteuid()) return Principal::ProcessUser;
    return uid == 0 ? Principal::System : Principal::Other;
}

FolderSecurity securityOf(const struct stat& st) {
    FolderSecurity security;
    security.owner = ownerOf(st.st_uid);
    security.entries.emplace();
    security.entries->push_back({security.owner, true, kFolderWriteRights});
    constexpr std::uint32_t kWrite = 0x00000002;
    if (st.st_mode & S_IWGRP) security.entries->push_back({Principal::Other, true, kWrite});
    if (st.st_mode & S_IWOTH) security.entries->push_back({Principal::Other, true, kWrite});
    return security;
}

} // namespace

FolderTrust secureFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0) return FolderTrust::Created;
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0) return FolderTrust::Refused;
    if (S_ISLNK(st.st_mode)) return unlink(path.c_str()) == 0 && mkdir(path.c_str(), 0700) == 0 ? FolderTrust::Created : FolderTrust::Refused;
    if (!S_ISDIR(st.st_mode)) return FolderTrust::Refused;
    if (folderSecurityTrusted(securityOf(st))) return FolderTrust::Trusted;
    if ((st.st_uid != geteuid() && lchown(path.c_str(), geteuid(), static_cast<gid_t>(-1)) != 0) ||
        chmod(path.c_str(), 0700) != 0 || lstat(path.c_str(), &st) != 0)
        return FolderTrust::Refused;
    return folderSecurityTrusted(securityOf(st)) ? FolderTrust::Resecured : FolderTrust::Refused;
}

} // namespace velmora::platform
