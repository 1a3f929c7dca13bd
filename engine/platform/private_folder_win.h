// The access list of everything the engine makes for itself: the process user, SYSTEM and
// Administrators, nobody else, protected from the parent's inheritable entries. Other parts of
// the platform layer (cache folders, their checks) build their lists with the same function.
// Windows builds only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "platform/win_handles_win.h"

namespace velmora::platform::win {

// A self-relative security descriptor with that list, and the SECURITY_ATTRIBUTES that hand it
// to CreateDirectory, CreateFile or RegCreateKeyEx. The entries are inherited by files and
// sub-folders (or sub-keys) made inside.
class PrivateSecurity {
public:
    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }
    PSECURITY_DESCRIPTOR descriptor() const { return descriptor_.get(); }

private:
    friend std::optional<PrivateSecurity> privateSecurityDescriptor(std::uint32_t access);
    explicit PrivateSecurity(LocalPtr<void> descriptor) : descriptor_(std::move(descriptor)) {
        attributes_.nLength = sizeof(attributes_);
        attributes_.lpSecurityDescriptor = descriptor_.get();
        attributes_.bInheritHandle = FALSE;
    }
    LocalPtr<void> descriptor_;
    SECURITY_ATTRIBUTES attributes_{};
};

// The private list granting access (FILE_ALL_ACCESS for files and folders, KEY_ALL_ACCESS for
// registry keys) to the three accounts; nullopt when the process user cannot be read.
std::optional<PrivateSecurity> privateSecurityDescriptor(std::uint32_t access = FILE_ALL_ACCESS);

} // namespace velmora::platform::win
