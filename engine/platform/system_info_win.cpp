// The real SystemInfo: each query asks the Windows API ("A" functions, ANSI text). Functions
// that old Windows versions lack are looked up at run time, so their absence gives the answer
// of a system without the feature instead of a load failure.
#include "platform/system_info.h"

#include "core/text.h"
#include "platform/ansi_path.h"
#include "platform/file_utils.h"
#include "platform/library_win.h"
#include "platform/path_names.h"
#include "platform/process_info.h"
#include "platform/registry_win.h"
#include "platform/vm_probe_win.h"
#include "platform/win_handles_win.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <vector>

namespace velmora::platform {
namespace {

using win::RegKey;

// Opened under HKEY_LOCAL_MACHINE by specialFolder for ProgramFilesDir and CommonFilesDir.
constexpr const char* kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kNtCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\";
constexpr const char* k9xCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";
constexpr const char* kSetupKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup";
constexpr const char* kInternetExplorerKey = "SOFTWARE\\Microsoft\\Internet Explorer";
// True only in the 64-bit build. It is returned by is64BitProcess and passed to
// registryAccessView, so a registry view is resolved relative to this build.
constexpr bool kProcess64Bit = sizeof(void*) == 8;

// Folder text of a "fill this buffer" folder function (260 bytes, as the system folders always
// fit); empty on failure.
template <class Fill>
std::string folderFrom(Fill fill) {
    char buffer[MAX_PATH + 1] = {};
    // The buffer holds one byte more than is offered, so the text stays terminated. A result of
    // MAX_PATH or more is the size the folder would need, so it is rejected instead of being cut
    // short.
    const UINT n = fill(buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    return addTrailingBackslash(std::string(buffer, n));
}

// Every registry read in this file goes through this access mask, except internetExplorerVersion,
// which passes the default view. The caller's view therefore picks the 32-bit or 64-bit side.
REGSAM readAccess(RegistryView view) { return KEY_READ | registryAccessView(view, kProcess64Bit); }

// version.dll is not one of the known system libraries, so it is bound at run time from the
// system folder: a static import would be looked for beside the setup first. Bound when the
// system information is made at start, before any command switches file redirection off.
struct VersionFunctions {
    using InfoSize = decltype(&GetFileVersionInfoSizeA);
    using Info = decltype(&GetFileVersionInfoA);
    using Query = decltype(&VerQueryValueA);
    // Any of the three lookups may give null. The bool operator needs all three, so
    // versionResource checks one flag before calling any of them.
    InfoSize infoSize = win::systemFunction<InfoSize>("version.dll", "GetFileVersionInfoSizeA");
    Info info = win::systemFunction<Info>("version.dll", "GetFileVersionInfoA");
    Query query = win::systemFunction<Query>("version.dll", "VerQueryValueA");
    explicit operator bool() const { return infoSize && info && query; }
};

// The version resource of a file, or empty when it has none.
std::vector<char> versionResource(const VersionFunctions& version, const std::string& path) {
    if (!version) return {};
    DWORD ignored = 0;
    // A size of 0 means the file is missing or has no version resource.
    const DWORD size = version.infoSize(path.c_str(), &ignored);
    if (size == 0) return {};
    // VerQueryValueA returns pointers into this buffer. The vector must therefore stay alive for
    // as long as the queried block is read, as it does in osLanguage and fileVersion.
    std::vector<char> data(size);
    if (!version.info(path.c_str(), 0, size, data.data())) return {};
    return data;
}

// The thread's token when it impersonates, else the process token.
win::UniqueHandle effectiveToken() {
    HANDLE token = nullptr;
    // With OpenAsSelf set to TRUE, the token is opened in the process's own security context, so a
    // thread impersonating a weaker client can still open it.
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return win::UniqueHandle(token);
    // Only ERROR_NO_TOKEN, meaning no impersonation, falls back to the process token. Any other
    // failure gives null, so the process token is never reported for an impersonating thread.
    if (GetLastError() != ERROR_NO_TOKEN) return nullptr;
    return win::processToken(TOKEN_QUERY);
}

// A variable-sized token information block; empty on failure.
std::vector<BYTE> tokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    // The first call only learns the size, and its failure is expected. A size of 0 ends the read.
    GetTokenInformation(token, kind, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<BYTE> data(size);
    if (!GetTokenInformation(token, kind, data.data(), size, &size)) return {};
    return data;
}

class WindowsSystemInfo final : public SystemInfo {
public:
    // The three folders are read once, when the object is made. version_, declared first, is bound
    // even earlier, before any redirection change.
    WindowsSystemInfo()
        : windowsFolder_(folderFrom([](char* b, UINT n) { return GetWindowsDirectoryA(b, n); })),
          systemFolder_(folderFrom([](char* b, UINT n) { return GetSystemDirectoryA(b, n); })),
          tempFolder_(platform::tempFolder()) {}

    bool isWow64() const override {
        using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
        const auto isWow64Process = win::systemFunction<IsWow64ProcessFn>("kernel32", "IsWow64Process");
        BOOL wow64 = FALSE;
        // The function is missing on older Windows. Missing, failing or FALSE all answer false,
        // and the short-circuit keeps a null pointer from being called.
        return isWow64Process && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
    }

    bool is64BitProcess() const override { return kProcess64Bit; }

    std::optional<RedirectionState> disableRedirection(std::string_view platformMode) const override {
        // In the 64-bit engine isWow64 is false, so nothing is switched there either.
        if (platformMode == kPlatformWin32 || !isWow64()) return std::nullopt;
        using DisableFn = BOOL(WINAPI*)(PVOID*);
        const auto disable = win::systemFunction<DisableFn>("kernel32.dll", "Wow64DisableWow64FsRedirection");
        PVOID saved = nullptr;
        if (!disable || !disable(&saved)) return std::nullopt;
        // The opaque pointer is kept as an integer so that the header needs no Windows types.
        // revertRedirection casts it back.
        return RedirectionState{reinterpret_cast<std::uintptr_t>(saved)};
    }

    void revertRedirection(const RedirectionState& state) const override {
        using RevertFn = BOOL(WINAPI*)(PVOID);
        const auto revert = win::systemFunction<RevertFn>("kernel32.dll", "Wow64RevertWow64FsRedirection");
        // A missing revert function leaves redirection as it is, and the result of the call is not
        // looked at.
        if (revert) revert(reinterpret_cast<PVOID>(state.saved));
    }

    std::string windowsFolder() const override { return windowsFolder_; }
    std::string systemFolder() const override { return systemFolder_; }
    std::string tempFolder() const override { return tempFolder_; }

    std::string system32BitFolder() const override {
        using GetWow64DirFn = UINT(WINAPI*)(LPSTR, UINT);
        const auto getDirectory = win::systemFunction<GetWow64DirFn>("kernel32.dll", "GetSystemWow64DirectoryA");
        if (!getDirectory) return {};
        char buffer[MAX_PATH + 1] = {};
        // The whole buffer is offered here. A result at or above that size is the length still
        // needed, so the folder is treated as not fitting.
        const UINT n = getDirectory(buffer, MAX_PATH + 1);
        if (n == 0 || n >= MAX_PATH + 1) return {};
        return addTrailingBackslash(std::string(buffer, n));
    }

    OsVersion osVersion() const override {
        OSVERSIONINFOA info{};
        info.dwOSVersionInfoSize = sizeof info;
        // On failure the empty version is not NT. The derived rights checks then answer as on the
        // 9x family.
        if (!GetVersionExA(&info)) return {};
        return makeOsVersion(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber,
                             info.szCSDVersion);
    }

    bool isServerEdition() const override {
        OSVERSIONINFOEXA info{};
        info.dwOSVersionInfoSize = sizeof info;
        // The extended structure is passed through its base pointer, and its size field tells the
        // system to fill the product type. Any product type other than workstation counts as a
        // server.
        return GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)) && info.wProductType != VER_NT_WORKSTATION;
    }

    std::string nativeArchitecture() const override {
        using GetNativeSystemInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
        const auto getInfo = win::systemFunction<GetNativeSystemInfoFn>("kernel32.dll", "GetNativeSystemInfo");
        // Without GetNativeSystemInfo the answer is "X86", since PROCESSOR_ARCHITECTURE_INTEL is
        // 0.
        if (!getInfo) return architectureName(PROCESSOR_ARCHITECTURE_INTEL);
        SYSTEM_INFO info{};
        getInfo(&info);
        return architectureName(info.wProcessorArchitecture);
    }

    OsLanguage osLanguage() const override {
        // The path uses the system folder read at construction.
        const auto resource = versionResource(version_, systemFolder_ + "winver.exe");
        if (resource.empty()) return {};
        void* entry = nullptr;
        UINT length = 0;
        // Each Translation DWORD holds a language in its low word and a code page in its high
        // word. Only the first DWORD is used, and a block shorter than one DWORD means no
        // language.
        if (!version_.query(resource.data(), "\\VarFileInfo\\Translation", &entry, &length) ||
            length < sizeof(DWORD))
            return {};
        DWORD translation = 0;
        std::memcpy(&translation, entry, sizeof translation);
        OsLanguage language;
        language.id = LOWORD(translation);
        char name[MAX_PATH] = {};
        // A name that fills the buffer is dropped, but the id is still returned.
        const DWORD n = VerLanguageNameA(language.id, name, MAX_PATH);
        if (n > 0 && n < MAX_PATH) language.name.assign(name, n);
        return language;
    }

    RegisteredOwner registeredOwner(RegistryView view) const override {
        // The NT and 9x families keep the owner under different keys. The caller's view decides
        // which registry side is read.
        const auto key = RegKey::open(HKEY_LOCAL_MACHINE, osVersion().nt ? kNtCurrentVersionKey : k9xCurrentVersionKey,
                                      readAccess(view));
        if (!key) return {};
        // A missing value gives empty text for that field alone.
        return {key->readString("RegisteredOwner").value_or(""), key->readString("RegisteredOrganization").value_or("")};
    }

    std::string computerName() const override {
        char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
        // On entry the size is the buffer size. On success it is the length without the
        // terminator.
        DWORD size = sizeof name;
        if (!GetComputerNameA(name, &size)) return {};
        return std::string(name, size);
    }

    UserAccount userAccount() const override {
        // The 9x branch has no token to read. The name is taken as a C string, because the
        // returned size counts the terminator, and the domain stays empty.
        if (!osVersion().nt) {
            char name[261] = {};
            DWORD size = sizeof name;
            if (!GetUserNameA(name, &size)) return {};
            return {std::string(name), {}};
        }
        // This reads the process token, so unlike tokenHasBuiltinGroup it ignores impersonation.
        const auto token = win::processToken(TOKEN_QUERY);
        if (!token) return {};
        const auto user = tokenInformation(token.get(), TokenUser);
        if (user.empty()) return {};
        const PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
        DWORD nameSize = 0, domainSize = 0;
        SID_NAME_USE use;
        // This call only learns both sizes in characters. A name size of 0 means the lookup
        // failed.
        LookupAccountSidA(nullptr, sid, nullptr, &nameSize, nullptr, &domainSize, &use);
        if (nameSize == 0) return {};
        // The domain buffer gets one more byte than reported.
        std::vector<char> name(nameSize), domain(domainSize + 1);
        if (!LookupAccountSidA(nullptr, sid, name.data(), &nameSize, domain.data(), &domainSize, &use)) return {};
        return {name.data(), domain.data()};
    }

    std::string internetExplorerVersion() const override {
        // This always uses the default view for the build, whatever view callers use elsewhere.
        return win::readRegistryText(HKEY_LOCAL_MACHINE, kInternetExplorerKey, "Version", readAccess(kRegistryViewDefault));
    }

    int systemMetric(int index) const override { return GetSystemMetrics(index); }

    bool tokenHasBuiltinGroup(unsigned relativeId) const override {
        const auto token = effectiveToken();
        if (!token) return false;
        const auto groups = tokenInformation(token.get(), TokenGroups);
        if (groups.empty()) return false;
        SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
        PSID raw = nullptr;
        // This builds S-1-5-32-relativeId from two sub-authorities. For example, 544 gives
        // S-1-5-32-544.
        if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, relativeId, 0, 0, 0, 0, 0, 0, &raw))
            return false;
        // The SID is freed when this goes out of scope, on every return below.
        const win::UniqueSid wanted(raw);
        const auto* list = reinterpret_cast<const TOKEN_GROUPS*>(groups.data());
        // Group attributes are not checked; only the SID has to match.
        for (DWORD i = 0; i < list->GroupCount; ++i)
            if (EqualSid(list->Groups[i].Sid, wanted.get())) return true;
        return false;
    }

    bool isElevated() const override {
        const auto token = win::processToken(TOKEN_QUERY);
        if (!token) return false;
        TOKEN_ELEVATION elevation{};
        DWORD size = 0;
        // The process token is used, not the thread token. Where TokenElevation is unknown the
        // call fails, and the answer is false.
        return GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
               elevation.TokenIsElevated != 0;
    }

    MemoryStatus memoryStatus() const override {
        MEMORYSTATUSEX status{};
        status.dwLength = sizeof status;
        // On failure every field is 0.
        if (!GlobalMemoryStatusEx(&status)) return {};
        return {status.ullTotalPhys,     status.ullAvailPhys,    status.ullTotalPageFile,
                status.ullAvailPageFile, status.ullTotalVirtual, status.ullAvailVirtual};
    }

    ScreenSize screenSize() const override { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

    ColourDepth colourDepth() const override {
        const win::UniqueDc dc(CreateDCA("DISPLAY", nullptr, nullptr, nullptr));
        if (!dc) return {};
        const int bits = GetDeviceCaps(dc.get(), BITSPIXEL);
        // Limiting the value to 1 through 63 keeps the shift inside 64 bits. For example, 32 bits
        // gives 4294967296 colours.
        if (bits <= 0 || bits > 63) return {};
        return {bits, std::uint64_t{1} << bits};
    }

    int screenDpi() const override {
        const win::ScreenDc dc;
        // Without a device context the answer is -1, kept apart from a real DPI.
        if (!dc.get()) return -1;
        return GetDeviceCaps(dc.get(), LOGPIXELSX);
    }

    bool inVMware() const override {
        // Either probe is enough. The backdoor probe runs only when the vendor text does not
        // match.
        return win::hypervisorVendor() == "VMwareVMware" || win::vmwareBackdoorAnswers();
    }

    bool inVirtualPC() const override { return win::virtualPcAnswers(); }

    std::string firstCdRomDrive() const override {
        // Letters are tried in order and the first CD-ROM wins. For example, with C fixed and D a
        // CD-ROM, the answer is "D:\".
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            const char root[] = {letter, ':', '\\', '\0'};
            if (GetDriveTypeA(root) == DRIVE_CDROM) return root;
        }
        return {};
    }

    FileVersion fileVersion(const std::string& path) const override {
        const auto resource = versionResource(version_, path);
        if (resource.empty()) return {};
        void* block = nullptr;
        UINT length = 0;
        // The root path "\\" yields the fixed-file-info block. A shorter block, or one with a bad
        // signature at 628, means no version.
        if (!version_.query(resource.data(), "\\", &block, &length) || length < sizeof(VS_FIXEDFILEINFO)) return {};
        VS_FIXEDFILEINFO fixed;
        std::memcpy(&fixed, block, sizeof fixed);
        if (fixed.dwSignature != VS_FFI_SIGNATURE) return {};
        // The high and low words of the MS field give major and minor, and those of the LS field
        // give build and revision. For example, 0x00050001 and 0x0A280000 give 5.1.2600.0.
        return {true, HIWORD(fixed.dwFileVersionMS), LOWORD(fixed.dwFileVersionMS), HIWORD(fixed.dwFileVersionLS),
                LOWORD(fixed.dwFileVersionLS)};
    }

    std::string specialFolder(int csidl, RegistryView view) const override {
        // These two come from the registry so that the view can choose between the 32-bit and
        // 64-bit folders. The shell would answer only for this process's side.
        if (csidl == kCsidlProgramFiles || csidl == kCsidlProgramFilesCommon) {
            const char* name = csidl == kCsidlProgramFiles ? "ProgramFilesDir" : "CommonFilesDir";
            return addTrailingBackslash(win::readRegistryText(HKEY_LOCAL_MACHINE, kCurrentVersionKey, name, readAccess(view)));
        }
        LPITEMIDLIST raw = nullptr;
        // A failure or a null list gives empty text. The list is freed through the holder below.
        if (FAILED(SHGetSpecialFolderLocation(GetDesktopWindow(), csidl, &raw)) || !raw) return {};
        const win::UniqueCoTaskMemory items(raw);
        // Asked in UTF-16 so that a folder the code page cannot express still has an answer:
        // its short form (ansiPath), which names the same folder.
        wchar_t path[MAX_PATH] = {};
        if (!SHGetPathFromIDListW(raw, path)) return {};
        // On Windows, wchar_t is 16 bits, so the buffer can be read as UTF-16 code units.
        const std::u16string_view wide(reinterpret_cast<const char16_t*>(path), wcslen(path));
        return addTrailingBackslash(ansiPath(wide));
    }

    std::string bootFolder(RegistryView view) const override {
        return addTrailingBackslash(win::readRegistryText(HKEY_LOCAL_MACHINE, kSetupKey, "BootDir", readAccess(view)));
    }

    std::optional<std::string> storedName(const std::string& path) const override {
        const win::FileSearch search(path);
        // Only the first match is used, so a wildcard yields a single name.
        if (!search.found()) return std::nullopt;
        return std::string(search.entry().cFileName);
    }

    std::string shortPath(const std::string& path) const override {
        std::vector<char> buffer(MAX_PATH);
        // Returns 0 when the path does not exist, which gives empty text.
        DWORD n = GetShortPathNameA(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n >= buffer.size()) { // longer than MAX_PATH: n is the size needed
            buffer.resize(n);
            n = GetShortPathNameA(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
            // When the second call still needs more room, for example because the path changed
            // between the calls, the answer is empty.
            if (n >= buffer.size()) return {};
        }
        return std::string(buffer.data(), n);
    }

private:
    // Declared first, so it is bound before the folders are read.
    const VersionFunctions version_;
    const std::string windowsFolder_;
    const std::string systemFolder_;
    const std::string tempFolder_;
};

} // namespace

// Each call makes a new object that reads the folders and binds version.dll again.
std::unique_ptr<SystemInfo> createSystemInfo() { return std::make_unique<WindowsSystemInfo>(); }

} // namespace velmora::platform
