// The Windows side of an installer run: files, short names, the registry keys the run reads and
// cleans, message boxes, the folder browser and the system's message texts.
#include "msi/installer_host.h"

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <vector>

#include "msi/package_edits.h"
#include "platform/file_utils.h"
#include "platform/platform_switches.h"
#include "platform/private_folder.h"
#include "platform/registry_win.h"
#include "platform/win_handles_win.h"

namespace velmora::msi {
namespace {

constexpr const char* kTempPackagesKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\TempPackages";

class WindowsInstallerHost : public InstallerHost {
public:
    bool FolderExists(const std::string& path) override { return platform::folderExists(path); }
    bool FileExists(const std::string& path) override { return platform::fileExists(path); }
    // GetShortPathNameA returns 0 on failure, or a size that does not fit the 520-character buffer
    // when the short form is too long; both give an empty result. A short form needing 600
    // characters returns 600, which is at least 520, and yields "".
    std::string ShortPath(const std::string& path) override {
        char buffer[MAX_PATH * 2] = {};
        const DWORD n = GetShortPathNameA(path.c_str(), buffer, sizeof(buffer));
        return n == 0 || n >= sizeof(buffer) ? std::string() : std::string(buffer, n);
    }
    bool CreateFolders(const std::string& path) override {
        // Without the trailing backslash, "C:\Setup\" and "C:\Setup" test the same folder. An
        // empty path counts as success with nothing created.
        const std::string folder = platform::removeTrailingBackslash(path);
        return folder.empty() || platform::folderExists(folder) || platform::createFolders(folder);
    }
    bool WriteTextFile(const std::string& path, const std::string& bytes) override {
        return platform::writePrivateFile(path, bytes);
    }
    // The result is ignored, so a file that is already gone is no failure to the caller.
    void RemoveFile(const std::string& path) override { DeleteFileA(path.c_str()); }
    std::string CurrentFolder() override {
        char buffer[MAX_PATH * 2] = {};
        const DWORD n = GetCurrentDirectoryA(sizeof(buffer), buffer);
        // The same length rule as ShortPath: 0 or a size too big for the buffer gives an empty
        // text.
        return n == 0 || n >= sizeof(buffer) ? std::string() : std::string(buffer, n);
    }
    void SetCurrentFolder(const std::string& path) override {
        // An empty path leaves the current folder as it is.
        if (!path.empty()) SetCurrentDirectoryA(path.c_str());
    }

    std::string SystemMessage(std::uint32_t code) override {
        char* raw = nullptr;
        // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its pointer
        // through the buffer argument, which is why &raw is passed cast. LocalPtr frees it on
        // every return. The text is returned untrimmed, with any line ending it carries.
        const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                       nullptr, code, 0, reinterpret_cast<char*>(&raw), 0, nullptr);
        const platform::win::LocalPtr<char> buffer(raw);
        return n && buffer ? std::string(buffer.get(), n) : std::string();
    }
    void Sleep(unsigned milliseconds) override { ::Sleep(milliseconds); }
    std::string AccountName() override {
        if (!NtPlatform()) {
            char name[256] = {};
            DWORD size = sizeof(name);
            return GetUserNameA(name, &size) ? std::string(name) : std::string();
        }
        // On NT the account comes from the process token. The first GetTokenInformation call only
        // learns the needed size; the second reads the user, whose SID is turned into domain and
        // name.
        const auto token = platform::win::processToken(TOKEN_QUERY);
        if (!token) return {};
        DWORD size = 0;
        GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
        std::vector<unsigned char> data(size ? size : 1);
        std::string account;
        if (size && GetTokenInformation(token.get(), TokenUser, data.data(), size, &size)) {
            char name[256] = {}, domain[256] = {};
            DWORD nameSize = sizeof(name), domainSize = sizeof(domain);
            SID_NAME_USE use;
            if (LookupAccountSidA(nullptr, reinterpret_cast<TOKEN_USER*>(data.data())->User.Sid, name, &nameSize, domain,
                                  &domainSize, &use))
                account = std::string(domain) + "\\" + name;
        }
        return account;
    }
    // GetVersion sets its high bit on the 9x platforms, so a clear bit means NT.
    bool NtPlatform() override { return (GetVersion() & 0x80000000u) == 0; }
    std::string NewGuid() override {
        GUID g{};
        if (CoCreateGuid(&g) != S_OK) return {};
        char text[64];
        // The GUID is written in registry form as uppercase hex with braces, 38 characters in a
        // 64-character buffer. A failed CoCreateGuid gives an empty text instead.
        std::snprintf(text, sizeof(text), "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                      static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                      g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
        return text;
    }
    std::string DateTimeText() override {
        char date[128] = {}, time[128] = {};
        // The date uses the user's short date format and the time the user's default format. A
        // failed call leaves its part empty, so the result can be a single blank.
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof(date));
        GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, sizeof(time));
        return std::string(date) + " " + time;
    }

    void RemoveStaleTempPackages(const std::string& productCode) override {
        // The key is opened once for reading and writing, so listing the values and deleting them
        // share one handle. A missing key, or access that is refused, ends the call silently.
        auto key = platform::win::RegKey::open(HKEY_LOCAL_MACHINE, kTempPackagesKey, KEY_READ | KEY_WRITE);
        if (!key) return;
        // The names are chosen from a list read beforehand, so each deletion leaves the set of
        // names being walked unchanged.
        for (const std::string& name : StaleTempPackageValues(key->valueNames(), productCode)) key->deleteValue(name);
    }

    std::optional<std::string> BrowseForFolder(const std::string& title, std::intptr_t owner) override {
        return platform::BrowseForFolder(title, "", reinterpret_cast<void*>(owner));
    }
    int ShowMessageBox(std::intptr_t owner, const std::string& text, const std::string& caption, std::uint32_t style,
                       bool languageNeutral) override {
        // The neutral language id sets the language of the box's predefined buttons; 0 leaves that
        // choice to the system.
        const WORD language = languageNeutral ? MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL) : 0;
        return MessageBoxExA(reinterpret_cast<HWND>(owner), text.c_str(), caption.c_str(), style, language);
    }
};

} // namespace

// Each call returns a new host owned by the caller.
std::unique_ptr<InstallerHost> createWindowsInstallerHost() { return std::make_unique<WindowsInstallerHost>(); }

} // namespace velmora::msi
