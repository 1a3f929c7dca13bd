// The system side of the query commands: processes, services, the environment, temporary files,
// files and folders, disk space, folder listings, INI files and registry values. The questions
// that SystemInfo already answers (versions, rights, hardware, shell folders, file versions) are
// asked there; this interface holds the rest. The Windows build answers from the system
// (queries_win.cpp); the native build has no such system (queries_host.cpp) and tests derive a
// fake that answers what a case needs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::commands::queries {

// One entry of a folder listing; "." and ".." are never listed.
struct FolderEntry {
    std::string name;
    bool folder = false;
};

// Registry roots by the index scripts use: 0 HKEY_CLASSES_ROOT, 1 HKEY_CURRENT_USER,
// 2 HKEY_LOCAL_MACHINE, 3 HKEY_USERS, 4 HKEY_CURRENT_CONFIG.
enum class RegistryRoot : std::int32_t { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

enum class RegistryReadStatus : std::uint8_t { Read, NoKey, NoValue, ReadError };
// What a registry value holds, as far as the queries tell types apart.
enum class RegistryValueKind : std::uint8_t { Text, Number, Binary, Other };

struct RegistryValue {
    RegistryReadStatus status = RegistryReadStatus::NoKey;
    RegistryValueKind kind = RegistryValueKind::Other;
    std::string text;          // REG_SZ and REG_EXPAND_SZ as stored (not expanded)
    std::int32_t number = 0;   // REG_DWORD, read as signed

    // The text of a value read as text; empty for anything else.
    std::string textOrEmpty() const { return status == RegistryReadStatus::Read && kind == RegistryValueKind::Text ? text : std::string(); }
};

struct DiskSpace {
    std::uint64_t available = 0;   // to the current user
    std::uint64_t total = 0;
};

class QueryPlatform {
public:
    virtual ~QueryPlatform() = default;

    // The executable of every running process (a file name or a full path).
    virtual std::vector<std::string> processFiles() const = 0;
    // The current state (1 stopped ... 7 paused) of a service on machine (empty: this one);
    // nullopt when there is no service manager, no such service, or the query fails.
    virtual std::optional<std::uint32_t> serviceState(const std::string& service, const std::string& machine) const = 0;

    // The system's expansion of %NAME% references in text.
    virtual std::string expandEnvironment(const std::string& text) const = 0;
    // The process's environment block, entry by entry ("NAME=value"), in block order.
    virtual std::vector<std::string> environmentBlock() const = 0;

    // Creates a new empty file "kel<hex>.tmp" in folder; its full path, nullopt on failure.
    virtual std::optional<std::string> createTemporaryFile(const std::string& folder) const = 0;
    virtual bool fileExists(const std::string& path) const = 0;     // a folder does not count
    virtual bool folderExists(const std::string& path) const = 0;
    // The space of the volume holding path; nullopt when the system cannot tell.
    virtual std::optional<DiskSpace> diskSpace(const std::string& path) const = 0;
    // The entries matching mask in the order the file system returns them; nullopt when the
    // mask cannot be enumerated (a missing folder, or nothing matches).
    virtual std::optional<std::vector<FolderEntry>> listFolder(const std::string& mask) const = 0;
    // The INI value of key in section (the system's profile reading); empty when missing.
    virtual std::string iniValue(const std::string& file, const std::string& section, const std::string& key) const = 0;

    // A registry value, the key opened for reading (KEY_READ) with viewFlag added to the access.
    virtual RegistryValue readRegistry(RegistryRoot root, const std::string& key, const std::string& name,
                                       std::uint32_t viewFlag) const = 0;

    // Called on the main thread before a worker starts: a function the worker calls when it has
    // finished, which wakes the main thread's wait for a window message.
    virtual std::function<void()> mainThreadWaker() const = 0;
};

// The queries of this process's own system.
const QueryPlatform& systemQueries();

} // namespace velmora::commands::queries
