// Windows side of the query commands: the process snapshot, the service manager, the
// environment, temporary files, folder listings, profile (INI) reading and registry values,
// each through the "A" functions with the buffer sizes the commands have always used.
#include "script/commands/queries_platform.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/file_utils.h"
#include "platform/registry_win.h"
#include "platform/win_handles_win.h"
#include "platform/window_messages_win.h"

namespace velmora::commands::queries {
namespace {

namespace win = platform::win;

// The character count passed to ExpandEnvironmentStringsA is the same constant used to size the
// vector, so the limit the call obeys and the buffer always agree.
constexpr DWORD kEnvironmentBuffer = 266240;
// The size in characters handed to GetPrivateProfileStringA; a longer profile value comes back cut
// to fit.
constexpr DWORD kIniBuffer = 26000;

// Maps each enumerator to its predefined handle. Any other value gives nullptr, which readRegistry
// treats like a key that could not be opened.
HKEY rootKey(RegistryRoot root) {
    switch (root) {
    case RegistryRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RegistryRoot::CurrentUser: return HKEY_CURRENT_USER;
    case RegistryRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RegistryRoot::Users: return HKEY_USERS;
    case RegistryRoot::CurrentConfig: return HKEY_CURRENT_CONFIG;
    }
    return nullptr;
}

// True only for exactly "." and ".."; names such as "..x" or ".git" are kept. It reads at most
// three characters and stops at the first terminator.
bool isDots(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

// Lets unique_ptr hand the environment block back through FreeEnvironmentStringsA rather than
// delete.
struct EnvironmentFreer {
    void operator()(char* block) const { FreeEnvironmentStringsA(block); }
};

class WindowsQueries final : public QueryPlatform {
public:
    // dwSize must be set before Process32First or the walk fails. Only executable names are
    // collected. A snapshot that cannot be taken gives an empty list.
    std::vector<std::string> processFiles() const override {
        std::vector<std::string> files;
        const win::UniqueHandle snapshot = win::fileHandle(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        if (!snapshot) return files;
        PROCESSENTRY32 entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry))
            files.emplace_back(entry.szExeFile);
        return files;
    }

    // An empty machine connects to the local service manager. A failure at any of the three steps
    // gives nullopt, so a missing service and a refused connection look the same.
    std::optional<std::uint32_t> serviceState(const std::string& service, const std::string& machine) const override {
        const win::UniqueServiceHandle manager(
            OpenSCManagerA(machine.empty() ? nullptr : machine.c_str(), nullptr, SC_MANAGER_CONNECT));
        if (!manager) return std::nullopt;
        const win::UniqueServiceHandle handle(OpenServiceA(manager.get(), service.c_str(), SERVICE_QUERY_STATUS));
        if (!handle) return std::nullopt;
        SERVICE_STATUS status{};
        if (!QueryServiceStatus(handle.get(), &status)) return std::nullopt;
        return status.dwCurrentState;
    }

    std::string expandEnvironment(const std::string& text) const override {
        std::vector<char> buffer(kEnvironmentBuffer);
        if (ExpandEnvironmentStringsA(text.c_str(), buffer.data(), kEnvironmentBuffer) == 0) return {};
        // Writing the last byte guarantees that buffer.data() is terminated, whatever the call
        // left in the buffer.
        buffer.back() = '\0';   // a longer value is cut
        return buffer.data();
    }

    std::vector<std::string> environmentBlock() const override {
        std::vector<std::string> entries;
        const std::unique_ptr<char, EnvironmentFreer> block(GetEnvironmentStringsA());
        if (!block) return entries;
        // The block is a run of NUL-terminated strings ended by an empty one. Each step skips past
        // a terminator, so "A=1\0B=2\0\0" yields two entries.
        for (const char* entry = block.get(); *entry; entry += std::strlen(entry) + 1) entries.emplace_back(entry);
        return entries;
    }

    std::optional<std::string> createTemporaryFile(const std::string& folder) const override {
        char name[MAX_PATH] = {};
        // With 0 as the unique number, the call picks the number and creates the empty file. It
        // returns 0 on failure, and name holds the MAX_PATH characters the call requires.
        if (GetTempFileNameA(folder.c_str(), "kel", 0, name) == 0) return std::nullopt;
        return std::string(name);
    }

    bool fileExists(const std::string& path) const override { return platform::fileExists(path); }
    bool folderExists(const std::string& path) const override { return platform::folderExists(path); }

    std::optional<DiskSpace> diskSpace(const std::string& path) const override {
        ULARGE_INTEGER available{}, total{};
        // available is what the calling user may use, which can be less than the free space on the
        // disk. total is the size of the whole volume.
        if (!GetDiskFreeSpaceExA(path.c_str(), &available, &total, nullptr)) return std::nullopt;
        return DiskSpace{available.QuadPart, total.QuadPart};
    }

    std::optional<std::vector<FolderEntry>> listFolder(const std::string& mask) const override {
        win::FileSearch search(mask);
        // Nothing matching the mask gives nullopt. A folder holding only "." and ".." gives an
        // empty list instead.
        if (!search.found()) return std::nullopt;
        std::vector<FolderEntry> entries;
        do {
            const WIN32_FIND_DATAA& d = search.entry();
            if (!isDots(d.cFileName)) entries.push_back({d.cFileName, (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
        } while (search.next());
        return entries;
    }

    std::string iniValue(const std::string& file, const std::string& section, const std::string& key) const override {
        std::vector<char> buffer(kIniBuffer);
        // n excludes the terminator. A missing section or key yields the "" default, so it cannot
        // be told apart from an empty value.
        const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.data(), kIniBuffer, file.c_str());
        return std::string(buffer.data(), n);
    }

    RegistryValue readRegistry(RegistryRoot root, const std::string& keyPath, const std::string& name,
                               std::uint32_t viewFlag) const override {
        RegistryValue value;
        const HKEY rootHandle = rootKey(root);
        const auto key = rootHandle ? win::RegKey::open(rootHandle, keyPath, KEY_READ | viewFlag) : std::nullopt;
        if (!key) return value;   // NoKey
        DWORD type = 0, size = 0;
        // With a null data pointer, this first call only reports the type and the byte size.
        const LONG sized = RegQueryValueExA(key->handle(), name.c_str(), nullptr, &type, nullptr, &size);
        if (sized == ERROR_FILE_NOT_FOUND) {
            value.status = RegistryReadStatus::NoValue;
            return value;
        }
        // ReadError is set before the checks, so every later early return reports it.
        value.status = RegistryReadStatus::ReadError;
        if (sized != ERROR_SUCCESS) return value;
        // The spare byte stays zero because the second call is limited to size. If the value grew
        // between the two calls, that call fails and ReadError stands.
        std::vector<BYTE> data(size + 1);
        if (RegQueryValueExA(key->handle(), name.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return value;
        value.status = RegistryReadStatus::Read;
        switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
            value.kind = RegistryValueKind::Text;
            value.text.assign(reinterpret_cast<const char*>(data.data()), size);
            value.text.resize(std::strlen(value.text.c_str()));   // the stored terminator and anything after it
            break;
        case REG_DWORD: {
            // A REG_DWORD shorter than four bytes is a ReadError, and value.kind keeps its
            // default.
            if (size < sizeof(DWORD)) {
                value.status = RegistryReadStatus::ReadError;
                break;
            }
            value.kind = RegistryValueKind::Number;
            DWORD number = 0;
            std::memcpy(&number, data.data(), sizeof number);
            // The bits are reinterpreted as signed, so 0xFFFFFFFF becomes -1.
            value.number = static_cast<std::int32_t>(number);
            break;
        }
        // Binary and other kinds report only their kind; value carries none of their bytes.
        case REG_BINARY: value.kind = RegistryValueKind::Binary; break;
        default: value.kind = RegistryValueKind::Other; break;
        }
        return value;
    }

    std::function<void()> mainThreadWaker() const override { return platform::win::currentThreadWaker(); }
};

} // namespace

// The function-local static is built once, on the first call, and every caller gets that same
// object.
const QueryPlatform& systemQueries() {
    static const WindowsQueries queries;
    return queries;
}

} // namespace velmora::commands::queries
