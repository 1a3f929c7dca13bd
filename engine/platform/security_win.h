// The engine's security layer over the Win32 security interfaces: disk shares, accounts as
// SIDs, and the discretionary access-control list of a named object (file or folder, share,
// registry key, service, printer) read, edited in memory and written back. Windows builds only.
#pragma once

#include <windows.h>
#include <accctrl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry_win.h"
#include "platform/security.h"

namespace velmora::platform::win {

// A SID as its bytes: a value that can be copied and compared.
using Sid = std::vector<unsigned char>;

// A SID from its text form ("S-1-1-0"); empty when the text is not a SID.
Sid sidFromText(const std::string& text);
// The text form of a SID; empty for an invalid one.
std::string sidText(const Sid& sid);
// The SID of an account name ("DOMAIN\user" or "user"); empty when the system does not know it.
Sid accountSid(const std::string& name);
// The user of the process token; empty when the token cannot be read.
Sid processUserSid();

// A disk share: the folder shared under name with remark on computer (empty: this machine),
// unlimited users, all access rights. Returns the system's result (0 = NERR_Success), or
// ERROR_PROC_NOT_FOUND when the system has no share interface.
std::uint32_t createDiskShare(const std::string& folder, const std::string& name, const std::string& remark,
                              const std::string& computer);
// Deletes the share name on computer (empty: this machine); the system's result as above.
std::uint32_t deleteShare(const std::string& name, const std::string& computer);

// One access-control entry as the list holds it.
struct AccessEntry {
    std::uint8_t type = 0;    // ACCESS_ALLOWED_ACE_TYPE, ACCESS_DENIED_ACE_TYPE, ...
    std::uint8_t flags = 0;   // inheritance
    std::uint32_t mask = 0;
    Sid sid;
};

// The discretionary list of one object, as read when the object was opened. Changes stay in
// memory until write().
class SecurityObject {
public:
    // Reads the object's list; nullopt when the object cannot be read. registryView is the
    // KEY_WOW64_* flag of the registry side to work on (0: the process's own): a registry key
    // ("CURRENT_USER\Software\...") is opened in that view and its list read and written
    // through the open key, so the change lands on the key of that view.
    static std::optional<SecurityObject> open(const std::string& name, SecurityObjectKind kind,
                                              std::uint32_t registryView = 0);

    // Removes every entry of the account.
    void removeEntriesOf(const Sid& sid);
    // Adds one access-allowed entry.
    void addAllowed(const Sid& sid, std::uint32_t mask, std::uint8_t inheritance);
    // An empty list: no one has access.
    void makeEmpty();
    // No list at all: everyone has full access.
    void removeList();
    // Writes the list back; false when the system refused it.
    bool write() const;

    // The list's entries in order; nullopt when the object has no list.
    std::optional<std::vector<AccessEntry>> entries() const;

private:
    // Entries are kept as the system wrote them, so kinds this layer does not edit (object
    // entries, audit-free callbacks) go back unchanged.
    using RawEntry = std::vector<unsigned char>;
    SecurityObject(std::string name, SE_OBJECT_TYPE type) : name_(std::move(name)), type_(type) {}
    bool writeList(PACL list) const;
    std::string name_;
    SE_OBJECT_TYPE type_;
    std::optional<RegKey> key_;   // registry keys: the key, open in its view
    std::optional<std::vector<RawEntry>> entries_;
};

} // namespace velmora::platform::win
