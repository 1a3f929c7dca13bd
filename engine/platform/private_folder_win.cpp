// Private folders and files on Win32 (see private_folder.h): CreateDirectory and CreateFile
// with CREATE_NEW, each given the private access list at creation, so there is no moment in
// which the item exists with TEMP's inherited list.
#include "platform/private_folder.h"
#include "platform/private_folder_win.h"

#include <sddl.h>

#include <cstdio>

#include "platform/file_utils.h"
#include "platform/security_win.h"

namespace velmora::platform {
namespace win {

std::optional<PrivateSecurity> privateSecurityDescriptor(std::uint32_t access) {
    const std::string user = sidText(processUserSid());
    if (user.empty()) return std::nullopt;
    // "P": protected, nothing inherited from the parent; "OICI": files and folders (keys) made
    // inside inherit the entries. SY is SYSTEM, BA the Administrators group.
    char mask[16];
    std::snprintf(mask, sizeof(mask), "0x%lx", static_cast<unsigned long>(access));
    const std::string entries = std::string("D:P(A;OICI;") + mask + ";;;" + user + ")(A;OICI;" + mask + ";;;SY)(A;OICI;" +
                                mask + ";;;BA)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(entries.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return std::nullopt;
    return PrivateSecurity(LocalPtr<void>(descriptor));
}

} // namespace win

namespace {

// Whether a failed creation met something already there (which may be a file, a folder, a
// link, or a folder whose deletion is pending) rather than a parent that refuses.
CreateAttempt failedAttempt(const std::string& path) {
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return CreateAttempt::NameTaken;
    if (error == ERROR_ACCESS_DENIED && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return CreateAttempt::NameTaken;
    return CreateAttempt::Failed;
}

} // namespace

std::optional<std::string> createPrivateFolder(const std::string& parent, const PrivateName& name) {
    // An empty parent would be the current folder, which is never a place for the engine's own.
    if (parent.empty()) return std::nullopt;
    auto security = win::privateSecurityDescriptor();
    if (!security) return std::nullopt;
    const std::string base = addTrailingBackslash(parent);
    const auto made = createUnderFreeName(name, [&](const std::string& candidate) {
        const std::string path = base + candidate;
        return CreateDirectoryA(path.c_str(), security->attributes()) ? CreateAttempt::Created : failedAttempt(path);
    });
    if (!made) return std::nullopt;
    return base + *made + "\\";
}

bool writePrivateFile(const std::string& path, std::string_view bytes) {
    auto security = win::privateSecurityDescriptor();
    if (!security) return false;
    // No sharing while it is written: nobody reads a half-written file or writes into it.
    auto file = win::fileHandle(CreateFileA(path.c_str(), GENERIC_WRITE, 0, security->attributes(), CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
        if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr) || written == 0) {
            file.reset();
            DeleteFileA(path.c_str());
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

} // namespace velmora::platform
