// The security layer: shares through netapi32 (looked up in the system folder, as the engine's
// image imports only the known system libraries), accounts and access-control lists through
// advapi32.
#include "platform/security_win.h"

#include <aclapi.h>
#include <lm.h>
#include <sddl.h>

#include <cstring>
#include <string_view>
#include <utility>

#include "platform/ansi_path.h"
#include "platform/library_win.h"
#include "platform/registry_win.h"
#include "platform/win_handles_win.h"

namespace velmora::platform::win {
namespace {

// Copies exactly GetLengthSid bytes into owned storage, so the result outlives the buffer or
// system allocation the SID came from. A null or invalid SID gives an empty Sid, which callers
// here treat as failure.
Sid copySid(PSID sid) {
    if (!sid || !IsValidSid(sid)) return {};
    const auto* bytes = static_cast<const unsigned char*>(sid);
    return Sid(bytes, bytes + GetLengthSid(sid));
}

// Lends the Sid's bytes to system functions as a PSID. LookupAccountNameA writes into them; the
// other calls here only read.
PSID sidPointer(const Sid& sid) { return const_cast<unsigned char*>(sid.data()); }

// RegistryKey leaves the switch and gets SE_REGISTRY_KEY after it, as does any value outside the
// enum.
SE_OBJECT_TYPE objectType(SecurityObjectKind kind) {
    switch (kind) {
    case SecurityObjectKind::FileOrFolder: return SE_FILE_OBJECT;
    case SecurityObjectKind::Share: return SE_LMSHARE;
    case SecurityObjectKind::Service: return SE_SERVICE;
    case SecurityObjectKind::Printer: return SE_PRINTER;
    case SecurityObjectKind::RegistryKey: break;
    }
    return SE_REGISTRY_KEY;
}

// A registry key named as the security layer names it ("CURRENT_USER\Software\..."), opened in
// the given view for reading and writing its list. The view travels in the access mask, the
// one place the system honours it: the WOW64 object types of the named interfaces are accepted
// and ignored by some systems (Wine answers success and changes nothing).
std::optional<RegKey> openSecuredKey(const std::string& name, std::uint32_t registryView) {
    // Only the first component is matched, exactly and with case, so "MACHINE\Software\X" opens
    // Software\X under HKEY_LOCAL_MACHINE. A name without a backslash opens the root itself with
    // an empty path.
    static const std::pair<std::string_view, HKEY> kRoots[] = {
        {"MACHINE", HKEY_LOCAL_MACHINE}, {"USERS", HKEY_USERS},          {"CURRENT_USER", HKEY_CURRENT_USER},
        {"CONFIG", HKEY_CURRENT_CONFIG}, {"CLASSES_ROOT", HKEY_CLASSES_ROOT},
    };
    const std::size_t slash = name.find('\\');
    const std::string_view root = std::string_view(name).substr(0, slash);
    const std::string path = slash == std::string::npos ? std::string() : name.substr(slash + 1);
    for (const auto& [rootName, key] : kRoots)
        if (root == rootName)
            return RegKey::open(key, path, READ_CONTROL | WRITE_DAC | (registryView & (KEY_WOW64_32KEY | KEY_WOW64_64KEY)));
    return std::nullopt;
}

// The SID inside an allowed or denied entry; null for the kinds that carry an object GUID first.
PSID entrySid(const unsigned char* ace) {
    // Allowed and denied entries share one layout: header, mask, then the SID at SidStart. That is
    // why one cast serves both types.
    const auto* header = reinterpret_cast<const ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE) return nullptr;
    return const_cast<DWORD*>(&reinterpret_cast<const ACCESS_ALLOWED_ACE*>(ace)->SidStart);
}

// Callers pass null instead of this text when the computer name is empty, so an empty name means
// the local machine.
std::wstring wideOrNull(const std::string& text) { return wideFromAnsi(text); }

} // namespace

Sid sidFromText(const std::string& text) {
    PSID sid = nullptr;
    // The system allocates the converted SID; owner frees it once copySid has taken its bytes.
    if (!ConvertStringSidToSidA(text.c_str(), &sid)) return {};
    LocalPtr<void> owner(sid);
    return copySid(sid);
}

std::string sidText(const Sid& sid) {
    char* text = nullptr;
    if (sid.empty() || !ConvertSidToStringSidA(sidPointer(sid), &text)) return {};
    LocalPtr<char> owner(text);
    return text;
}

Sid accountSid(const std::string& name) {
    DWORD sidSize = 0, domainSize = 0;
    SID_NAME_USE use{};
    // This sizing call, with null buffers, is expected to fail and only fills the two sizes. A SID
    // size still at zero means the name was not resolved.
    LookupAccountNameA(nullptr, name.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use);
    if (sidSize == 0) return {};
    Sid sid(sidSize);
    // The domain is read only because the call requires a buffer for it; it is not returned.
    std::string domain(domainSize + 1, '\0');
    if (!LookupAccountNameA(nullptr, name.c_str(), sidPointer(sid), &sidSize, domain.data(), &domainSize, &use)) return {};
    return copySid(sidPointer(sid));
}

Sid processUserSid() {
    const UniqueHandle token = processToken(TOKEN_QUERY);
    if (!token) return {};
    DWORD size = 0;
    // Same two-call sizing as above. The TOKEN_USER's SID points into buffer, so it is copied out
    // before buffer is destroyed.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return {};
    return copySid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

// Returns the NET_API_STATUS from NetShareAdd, where zero means success, or ERROR_PROC_NOT_FOUND
// when netapi32 lacks the function. The wide strings are locals, so they stay alive until add
// returns.
std::uint32_t createDiskShare(const std::string& folder, const std::string& name, const std::string& remark,
                              const std::string& computer) {
    using Add = NET_API_STATUS(WINAPI*)(LPWSTR, DWORD, LPBYTE, LPDWORD);
    const auto add = systemFunction<Add>("netapi32.dll", "NetShareAdd");
    if (!add) return ERROR_PROC_NOT_FOUND;
    std::wstring wideName = wideFromAnsi(name), widePath = wideFromAnsi(folder), wideRemark = wideFromAnsi(remark);
    std::wstring server = wideOrNull(computer);
    SHARE_INFO_2 info{};
    info.shi2_netname = wideName.data();
    info.shi2_type = STYPE_DISKTREE;
    info.shi2_remark = wideRemark.data();
    info.shi2_permissions = 0xFF;   // all rights; only systems with share-level security read them
    // (DWORD)-1 allows unlimited connections.
    info.shi2_max_uses = static_cast<DWORD>(-1);
    info.shi2_path = widePath.data();
    info.shi2_passwd = nullptr;
    // NetShareAdd stores here the index of a rejected field; only the status is returned.
    DWORD badParameter = 0;
    return add(computer.empty() ? nullptr : server.data(), 2, reinterpret_cast<LPBYTE>(&info), &badParameter);
}

std::uint32_t deleteShare(const std::string& name, const std::string& computer) {
    using Del = NET_API_STATUS(WINAPI*)(LPWSTR, LPWSTR, DWORD);
    const auto del = systemFunction<Del>("netapi32.dll", "NetShareDel");
    if (!del) return ERROR_PROC_NOT_FOUND;
    std::wstring wideName = wideFromAnsi(name), server = wideOrNull(computer);
    return del(computer.empty() ? nullptr : server.data(), wideName.data(), 0);
}

std::optional<SecurityObject> SecurityObject::open(const std::string& name, SecurityObjectKind kind,
                                                   std::uint32_t registryView) {
    SecurityObject object(name, objectType(kind));
    // Registry keys are read through an opened handle, so that the chosen view applies. Every
    // other kind is read by name.
    if (kind == SecurityObjectKind::RegistryKey) {
        object.key_ = openSecuredKey(name, registryView);
        if (!object.key_) return std::nullopt;
    }
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The copy exists because GetNamedSecurityInfoA takes a non-const char pointer.
    std::string path = name;
    const DWORD read =
        object.key_ ? GetSecurityInfo(object.key_->handle(), SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                      &list, nullptr, &descriptor)
                    : GetNamedSecurityInfoA(path.data(), object.type_, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list,
                                            nullptr, &descriptor);
    if (read != ERROR_SUCCESS) return std::nullopt;
    // list points into descriptor, which owner frees on return. That is why each entry is copied
    // out as raw bytes below.
    LocalPtr<void> owner(descriptor);
    // entries_ is not set here, and write() and entries() treat that as an object with no list.
    // This is distinct from an empty list, which makeEmpty() produces.
    if (!list) return object;   // no list
    ACL_SIZE_INFORMATION size{};
    if (!GetAclInformation(list, &size, sizeof size, AclSizeInformation)) return std::nullopt;
    std::vector<RawEntry> entries;
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(list, i, &ace)) return std::nullopt;
        const auto* bytes = static_cast<const unsigned char*>(ace);
        // AceSize covers the whole entry, including its SID, so each RawEntry stands alone.
        entries.emplace_back(bytes, bytes + static_cast<const ACE_HEADER*>(ace)->AceSize);
    }
    object.entries_ = std::move(entries);
    return object;
}

// Only allowed and denied entries can match. Object entries and entries of other SIDs stay, and
// with no list or an empty Sid nothing changes.
void SecurityObject::removeEntriesOf(const Sid& sid) {
    if (!entries_ || sid.empty()) return;
    std::erase_if(*entries_, [&](const RawEntry& e) {
        const PSID own = entrySid(e.data());
        return own && EqualSid(own, sidPointer(sid));
    });
}

// The entry is appended after whatever entries are already present, and write() keeps that order.
// For a 12-byte SID such as SYSTEM's, the size is 8 (header and mask) + 12 = 20 bytes.
void SecurityObject::addAllowed(const Sid& sid, std::uint32_t mask, std::uint8_t inheritance) {
    if (sid.empty()) return;
    // Adding to an object without a list creates a list that holds only this entry.
    if (!entries_) entries_.emplace();
    const std::size_t size = offsetof(ACCESS_ALLOWED_ACE, SidStart) + sid.size();
    RawEntry entry(size, 0);
    auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(entry.data());
    ace->Header.AceType = ACCESS_ALLOWED_ACE_TYPE;
    ace->Header.AceFlags = inheritance;
    ace->Header.AceSize = static_cast<WORD>(size);
    ace->Mask = mask;
    std::memcpy(entry.data() + offsetof(ACCESS_ALLOWED_ACE, SidStart), sid.data(), sid.size());
    entries_->push_back(std::move(entry));
}

// makeEmpty leaves an empty list, which grants nobody access. removeList drops the list, and
// write() then sets a null list.
void SecurityObject::makeEmpty() { entries_.emplace(); }

void SecurityObject::removeList() { entries_.reset(); }

bool SecurityObject::writeList(PACL list) const {
    if (key_)
        return SetSecurityInfo(key_->handle(), SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, list,
                               nullptr) == ERROR_SUCCESS;
    std::string path = name_;
    return SetNamedSecurityInfoA(path.data(), type_, DACL_SECURITY_INFORMATION, nullptr, nullptr, list, nullptr) ==
           ERROR_SUCCESS;
}

bool SecurityObject::write() const {
    if (!entries_) return writeList(nullptr);
    std::size_t size = sizeof(ACL);
    for (const RawEntry& e : *entries_) size += e.size();
    // The ACL header plus every entry, rounded up to a multiple of four. For example, 8 + 20 + 22
    // = 50 becomes 52.
    size = (size + 3) & ~std::size_t{3};
    std::vector<unsigned char> buffer(size);
    auto* list = reinterpret_cast<PACL>(buffer.data());
    if (!InitializeAcl(list, static_cast<DWORD>(size), ACL_REVISION)) return false;
    for (const RawEntry& e : *entries_) {
        // Entries of a newer revision (object entries) need the list to say so.
        const BYTE type = reinterpret_cast<const ACE_HEADER*>(e.data())->AceType;
        // Once raised, the revision stays ACL_REVISION_DS for all later entries.
        if (type > ACCESS_MAX_MS_V2_ACE_TYPE) list->AclRevision = ACL_REVISION_DS;
        // Starting index MAXDWORD appends each entry at the end, so the stored order is kept.
        if (!AddAce(list, list->AclRevision, MAXDWORD, const_cast<unsigned char*>(e.data()), static_cast<DWORD>(e.size())))
            return false;
    }
    return writeList(list);
}

std::optional<std::vector<AccessEntry>> SecurityObject::entries() const {
    if (!entries_) return std::nullopt;
    std::vector<AccessEntry> out;
    for (const RawEntry& e : *entries_) {
        const auto* header = reinterpret_cast<const ACE_HEADER*>(e.data());
        AccessEntry entry;
        entry.type = header->AceType;
        entry.flags = header->AceFlags;
        // Only allowed and denied entries get their mask and SID filled. Other kinds report just
        // their type and flags.
        if (const PSID sid = entrySid(e.data())) {
            entry.mask = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(e.data())->Mask;
            entry.sid = copySid(sid);
        }
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace velmora::platform::win
