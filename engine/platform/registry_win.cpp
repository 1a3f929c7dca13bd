// Registry keys with the "A" functions: opening, creating, values, listings and deletion.
#include "platform/registry_win.h"

#include "platform/library_win.h"

namespace velmora::platform::win {
namespace {

// Key names are at most 255 characters, value names at most 16383.
constexpr DWORD kKeyNameChars = 256;
// Each buffer size is one above the limit above it, which leaves room for the terminating null
// that the enumeration functions write after a name.
constexpr DWORD kValueNameChars = 16384;

// Calls enumerate with index 0, 1, 2 and so on, and stops at the first status other than
// ERROR_SUCCESS. That status may be ERROR_NO_MORE_ITEMS or a real error, so a failure part-way
// returns the names read up to that point. One buffer serves every index.
template <class Enumerate>
std::vector<std::string> names(DWORD bufferChars, Enumerate enumerate) {
    std::vector<std::string> out;
    std::string buffer(bufferChars, '\0');
    for (DWORD index = 0;; ++index) {
        // size is reset on each pass because the enumeration overwrites it with the length of the
        // name it wrote, not counting the terminator, and that length is what gets copied below.
        DWORD size = bufferChars;
        if (enumerate(index, buffer.data(), &size) != ERROR_SUCCESS) break;
        out.emplace_back(buffer.data(), size);
    }
    return out;
}

} // namespace

// The handle is given to RegKey, which closes it when destroyed. On failure there is no handle to
// close.
std::optional<RegKey> RegKey::open(HKEY root, const std::string& path, REGSAM access) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, access, &key) != ERROR_SUCCESS) return std::nullopt;
    return RegKey(key);
}

// With null class, security attributes and disposition, the key gets the list inherited from its
// parent, and the caller cannot tell whether the key existed before.
std::optional<RegKey> RegKey::create(HKEY root, const std::string& path, REGSAM access) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return RegKey(key);
}

std::optional<std::string> RegKey::readString(const std::string& name) const {
    DWORD type = 0;
    DWORD size = 0;
    // This first call passes no buffer, so it only reports the type and the byte size. The type is
    // checked before anything is allocated.
    if (RegQueryValueExA(key_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // The value may change between the two calls; retry while it keeps growing.
    std::vector<char> buffer;
    LONG status;
    // Each ERROR_MORE_DATA leaves the new size in size, and the buffer is resized from it. The
    // extra byte keeps room for a terminator that the stored data may lack.
    do {
        buffer.assign(size + 1, '\0');
        status = RegQueryValueExA(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    } while (status == ERROR_MORE_DATA);
    // The type is checked again because the value may have been replaced by one of another type
    // between the two calls.
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    // Stored strings need not be terminated, and may carry more than one terminator.
    std::string value(buffer.data(), size);
    while (!value.empty() && value.back() == '\0') value.pop_back();
    // Example: stored bytes "ab\0cd\0\0" become "ab\0cd" after the trailing pass and "ab" after
    // this cut.
    if (const auto nul = value.find('\0'); nul != std::string::npos) value.resize(nul);
    return value;
}

std::optional<std::uint32_t> RegKey::readDword(const std::string& name) const {
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    // Data longer than four bytes makes the call fail with ERROR_MORE_DATA, which gives nullopt.
    // Shorter data is refused by the size check below.
    if (RegQueryValueExA(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
        return std::nullopt;
    if (type != REG_DWORD || size != sizeof value) return std::nullopt;
    return value;
}

bool RegKey::writeString(const std::string& name, const std::string& value) {
    // The size includes the terminating null that c_str supplies. A value with embedded nulls is
    // therefore stored only up to its first null, as far as readers of REG_SZ are concerned.
    return RegSetValueExA(key_, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1)) ==
           ERROR_SUCCESS;
}

bool RegKey::deleteValue(const std::string& name) { return RegDeleteValueA(key_, name.c_str()) == ERROR_SUCCESS; }

std::vector<std::string> RegKey::subKeyNames() const {
    return names(kKeyNameChars, [&](DWORD index, char* buffer, DWORD* size) {
        return RegEnumKeyExA(key_, index, buffer, size, nullptr, nullptr, nullptr, nullptr);
    });
}

std::vector<std::string> RegKey::valueNames() const {
    return names(kValueNameChars, [&](DWORD index, char* buffer, DWORD* size) {
        return RegEnumValueA(key_, index, buffer, size, nullptr, nullptr, nullptr, nullptr);
    });
}

// A missing key, a missing value and a value of the wrong type all give empty text, just as an
// empty stored value does.
std::string readRegistryText(HKEY root, const std::string& path, const std::string& name, REGSAM access) {
    const auto key = RegKey::open(root, path, access);
    if (!key) return {};
    return key->readString(name).value_or(std::string());
}

bool deleteRegistryKey(HKEY parent, const std::string& path, REGSAM view) {
    // RegDeleteKeyExA exists from Windows XP x64 and Vista on.
    using DeleteKeyEx = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);
    // A zero view skips the lookup and uses RegDeleteKeyA directly. A non-zero view also ends up
    // there when advapi32 lacks RegDeleteKeyExA.
    if (view) {
        if (const auto deleteEx = systemFunction<DeleteKeyEx>("advapi32.dll", "RegDeleteKeyExA"))
            return deleteEx(parent, path.c_str(), view, 0) == ERROR_SUCCESS;
    }
    return RegDeleteKeyA(parent, path.c_str()) == ERROR_SUCCESS;
}

void deleteRegistryTree(HKEY root, const std::string& path, REGSAM view) {
    // The names are read first and the key closed before its sub-keys go: deleting while
    // enumerating would shift the indices.
    std::vector<std::string> children;
    // If the key cannot be opened, no children are collected, and deleting the key itself is still
    // tried.
    if (const auto key = RegKey::open(root, path, KEY_READ | KEY_WRITE | view)) children = key->subKeyNames();
    // Child paths are built from root rather than from the open key, so each level opens its key
    // afresh from the root in the same view.
    for (const auto& child : children) deleteRegistryTree(root, path + "\\" + child, view);
    deleteRegistryKey(root, path, view);
}

} // namespace velmora::platform::win
