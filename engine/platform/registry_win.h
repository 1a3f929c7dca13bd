// An open registry key that closes itself, with the reads, writes and deletions the engine
// needs. Windows builds only; the access mask (with its view flag) is chosen by the caller.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::platform::win {

class RegKey {
public:
    // Opens an existing key; nullopt when it is missing or access is denied.
    static std::optional<RegKey> open(HKEY root, const std::string& path, REGSAM access);
    // Opens the key, creating it and any missing parent first; nullopt on failure.
    static std::optional<RegKey> create(HKEY root, const std::string& path, REGSAM access);

    // A REG_SZ or REG_EXPAND_SZ value as stored (not expanded); nullopt when the value is
    // missing, of another type, or cannot be read.
    std::optional<std::string> readString(const std::string& name) const;
    // A REG_DWORD value; nullopt when missing, of another type, or unreadable.
    std::optional<std::uint32_t> readDword(const std::string& name) const;
    // Writes a REG_SZ value; an empty name is the key's default value.
    bool writeString(const std::string& name, const std::string& value);
    // Deletes a value; false when it is missing or cannot be deleted.
    bool deleteValue(const std::string& name);
    // Names of the direct sub-keys, and of the values, in the order the system lists them.
    std::vector<std::string> subKeyNames() const;
    std::vector<std::string> valueNames() const;

    HKEY handle() const { return key_; }

    RegKey(RegKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
    RegKey& operator=(RegKey&& other) noexcept {
        if (this != &other) {
            close();
            key_ = std::exchange(other.key_, nullptr);
        }
        return *this;
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    ~RegKey() { close(); }

private:
    explicit RegKey(HKEY key) : key_(key) {}
    void close() {
        if (key_) RegCloseKey(std::exchange(key_, nullptr));
    }
    HKEY key_ = nullptr;
};

// Reads one text value in one step: the value, or empty when the key or value is missing.
std::string readRegistryText(HKEY root, const std::string& path, const std::string& name, REGSAM access);

// Deletes the key path below parent, which must have no sub-keys (the system refuses one that
// has). view (0, KEY_WOW64_32KEY or KEY_WOW64_64KEY) picks the registry view through
// RegDeleteKeyExA; where the system lacks that function (before 64-bit Windows) the key is
// deleted with RegDeleteKeyA, which has only one view anyway. False when nothing was deleted.
bool deleteRegistryKey(HKEY parent, const std::string& path, REGSAM view);

// Deletes the key with all its sub-keys: sub-keys first, depth first, then the key itself.
// Failures are ignored; whatever cannot be deleted stays.
void deleteRegistryTree(HKEY root, const std::string& path, REGSAM view);

} // namespace velmora::platform::win
