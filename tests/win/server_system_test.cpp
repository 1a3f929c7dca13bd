// The server side against the real system (here wine64): access-control lists set and read back
// on a file, a folder and a registry key through the security layer; disk shares as far as the
// system offers them; and the IIS 7 library's calls, its file in the support folder and its
// faults, against a stand-in library with the same exports.
#include <gtest/gtest.h>

#include "test_folders.h"

#include <windows.h>

#include <fstream>
#include <sstream>

#include "platform/iis_win.h"
#include "platform/library_win.h"
#include "platform/registry_win.h"
#include "platform/security_win.h"
#include "script/commands/server_platform.h"

using velmora::testing::exeFolder;
using namespace velmora;
using namespace velmora::commands::server;
namespace win = velmora::platform::win;

namespace {

// A fresh folder under the temporary folder, removed with what is in it.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name) {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        path_ = std::string(temp) + name + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~ScratchFolder() {
        WIN32_FIND_DATAA data;
        const HANDLE search = FindFirstFileA((path_ + "*").c_str(), &data);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                SetFileAttributesA((path_ + data.cFileName).c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA((path_ + data.cFileName).c_str());
                RemoveDirectoryA((path_ + data.cFileName).c_str());
            } while (FindNextFileA(search, &data));
            FindClose(search);
        }
        RemoveDirectoryA(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The entries of an object's list as "SID mask flags", or "no list".
std::vector<std::string> entriesOf(const std::string& name, platform::SecurityObjectKind kind) {
    const auto object = win::SecurityObject::open(name, kind);
    if (!object) return {"cannot be read"};
    const auto entries = object->entries();
    if (!entries) return {"no list"};
    std::vector<std::string> out;
    for (const auto& e : *entries) {
        char line[96];
        std::snprintf(line, sizeof line, " %06lX %u", static_cast<unsigned long>(e.mask), e.flags);
        out.push_back(win::sidText(e.sid) + line);
    }
    return out;
}

std::size_t countOf(const std::vector<std::string>& entries, const std::string& prefix) {
    std::size_t n = 0;
    for (const auto& e : entries) n += e.rfind(prefix, 0) == 0;
    return n;
}

AccessFlags grantFlags(bool read, bool full) {
    AccessFlags f;
    f.grant = true;
    f.everyone = true;
    f.grantRead = read;
    f.grantFull = full;
    return f;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(AccessControl, GrantedEntriesReadBackOnAFileAFolderAndARegistryKey) {
    ScratchFolder scratch("velmora-acl");
    const std::string file = scratch.path() + "data.txt";
    std::ofstream(file) << "x";
    const std::string folder = scratch.path() + "sub";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string keyPath = "Software\\Velmora\\AclTest" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(win::RegKey::create(HKEY_CURRENT_USER, keyPath, KEY_ALL_ACCESS));

    // Wine keeps a registry key's list as written, but turns a file's or folder's list into Unix
    // permission bits (owner, group, everyone) and back: there only Everyone's level survives.
    struct Case {
        std::string name;
        platform::SecurityObjectKind kind;
        std::string readBack;
        bool exact;
    };
    const Case cases[] = {
        {file, platform::SecurityObjectKind::FileOrFolder, file, false},
        {folder, platform::SecurityObjectKind::FileOrFolder, folder, false},
        {"HKCU\\" + keyPath, platform::SecurityObjectKind::RegistryKey, "CURRENT_USER\\" + keyPath, true},
    };
    const ServerPlatform& server = systemServer();
    for (const Case& c : cases) {
        AccessFlags f = grantFlags(true, false);
        f.fileOrFolder = c.kind == platform::SecurityObjectKind::FileOrFolder;
        f.registryKey = !f.fileOrFolder;
        ASSERT_TRUE(server.changeAccess(*accessChange(f, c.name, ""), 0)) << c.name;
        auto entries = entriesOf(c.readBack, c.kind);
        EXPECT_EQ(countOf(entries, c.exact ? "S-1-1-0 1200A9 3" : "S-1-1-0 1200A9"), 1u)
            << c.name << ": " << ::testing::PrintToString(entries);
        // Read, then full on top of it: Everyone keeps one entry, with full control (Wine's
        // permission bits give read, write and execute).
        f.grantFull = true;
        ASSERT_TRUE(server.changeAccess(*accessChange(f, c.name, ""), 0)) << c.name;
        entries = entriesOf(c.readBack, c.kind);
        EXPECT_EQ(countOf(entries, "S-1-1-0 "), 1u) << c.name << ": " << ::testing::PrintToString(entries);
        EXPECT_EQ(countOf(entries, c.exact ? "S-1-1-0 1F01FF 3" : "S-1-1-0 1301FF"), 1u) << c.name;
        if (!c.exact) continue;

        // The current user and a named account get their own entries beside Everyone's.
        AccessFlags accounts = f;
        accounts.everyone = false;
        accounts.currentUser = accounts.namedAccount = true;
        accounts.grantFull = false;
        const win::Sid self = win::processUserSid();
        ASSERT_FALSE(self.empty());
        ASSERT_TRUE(server.changeAccess(*accessChange(accounts, c.name, "Administrators"), 0)) << c.name;
        entries = entriesOf(c.readBack, c.kind);
        EXPECT_EQ(countOf(entries, win::sidText(self) + " 1200A9"), 1u) << c.name << ": " << ::testing::PrintToString(entries);
        EXPECT_EQ(countOf(entries, "S-1-5-32-544 1200A9"), 1u) << c.name;
        EXPECT_EQ(countOf(entries, "S-1-1-0 1F01FF"), 1u) << c.name;

        // Reset to an empty list, then to no list.
        AccessFlags reset;
        reset.registryKey = true;
        reset.resetEmpty = true;
        ASSERT_TRUE(server.changeAccess(*accessChange(reset, c.name, ""), 0)) << c.name;
        EXPECT_TRUE(entriesOf(c.readBack, c.kind).empty()) << c.name;
        reset.resetEmpty = false;
        reset.resetNone = true;
        ASSERT_TRUE(server.changeAccess(*accessChange(reset, c.name, ""), 0)) << c.name;
        EXPECT_EQ(entriesOf(c.readBack, c.kind), std::vector<std::string>{"no list"}) << c.name;
    }
    win::deleteRegistryTree(HKEY_CURRENT_USER, keyPath, 0);
}

TEST(AccessControl, ARegistryKeysListChangesInEveryView) {
    // HKCU\Software is one key in both views, so the list written through either view is
    // the one read back without a view.
    const std::string keyPath = "Software\\Velmora\\AclView" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(win::RegKey::create(HKEY_CURRENT_USER, keyPath, KEY_ALL_ACCESS));
    const ServerPlatform& server = systemServer();
    for (const std::uint32_t view : {0u, static_cast<std::uint32_t>(KEY_WOW64_32KEY), static_cast<std::uint32_t>(KEY_WOW64_64KEY)}) {
        AccessFlags reset;
        reset.registryKey = reset.resetEmpty = true;
        ASSERT_TRUE(server.changeAccess(*accessChange(reset, "HKCU\\" + keyPath, ""), view)) << view;
        EXPECT_TRUE(entriesOf("CURRENT_USER\\" + keyPath, platform::SecurityObjectKind::RegistryKey).empty()) << view;
        AccessFlags f = grantFlags(true, false);
        f.registryKey = true;
        ASSERT_TRUE(server.changeAccess(*accessChange(f, "HKCU\\" + keyPath, ""), view)) << view;
        EXPECT_EQ(entriesOf("CURRENT_USER\\" + keyPath, platform::SecurityObjectKind::RegistryKey),
                  std::vector<std::string>{"S-1-1-0 1200A9 3"})
            << view;
    }
    // A key that does not exist is a failure, in any view.
    AccessFlags f = grantFlags(true, false);
    f.registryKey = true;
    EXPECT_FALSE(server.changeAccess(*accessChange(f, "HKCU\\" + keyPath + "\\missing", ""), KEY_WOW64_32KEY));
    win::deleteRegistryTree(HKEY_CURRENT_USER, keyPath, 0);
}

TEST(AccessControl, UnknownAccountsAndObjectsChangeNothing) {
    ScratchFolder scratch("velmora-acl2");
    AccessFlags f = grantFlags(true, false);
    f.everyone = false;
    f.namedAccount = f.fileOrFolder = true;
    const ServerPlatform& server = systemServer();
    const auto before = entriesOf(scratch.path(), platform::SecurityObjectKind::FileOrFolder);
    EXPECT_FALSE(server.changeAccess(*accessChange(f, scratch.path(), "no-such-account-xyz"), 0));
    EXPECT_EQ(entriesOf(scratch.path(), platform::SecurityObjectKind::FileOrFolder), before);
    EXPECT_FALSE(server.changeAccess(*accessChange(f, scratch.path() + "missing\\file", "Administrators"), 0));
}

TEST(Shares, CreatedAndDeletedOrRefusedWithTheSystemsResult) {
    ScratchFolder scratch("velmora-share");
    const std::uint32_t created = win::createDiskShare(scratch.path(), "VelmoraTest", "a test share", "");
    if (created == 0) {
        EXPECT_EQ(win::deleteShare("VelmoraTest", ""), 0u);
        EXPECT_NE(win::deleteShare("VelmoraTest", ""), 0u);   // gone
    } else {
        // Wine has no share service: NetShareAdd answers ERROR_NOT_SUPPORTED (and its
        // NetShareDel answers success for any name), and the refusal is a result, not a crash.
        EXPECT_EQ(created, static_cast<std::uint32_t>(ERROR_NOT_SUPPORTED));
        win::deleteShare("VelmoraTest", "");
    }
}

TEST(IisWrapper, WrittenOnceForIis7AndLaterAndNeverForIis6) {
    ScratchFolder support("velmora-iis");
    int reads = 0;
    {
        win::WrapperLibraryFile library([&] {
            ++reads;
            return std::optional<std::string>("MZ library bytes");
        });
        EXPECT_FALSE(library.useIisWrapper(support.path(), win::IisVersion{6, 0}));
        EXPECT_FALSE(library.useIisWrapper(support.path(), std::nullopt));
        EXPECT_EQ(GetFileAttributesA((support.path() + "ahadmin_wrapper.dll").c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(library.useIisWrapper(support.path(), win::IisVersion{7, 5}));
        EXPECT_EQ(readAll(support.path() + "ahadmin_wrapper.dll"), "MZ library bytes");
        EXPECT_TRUE(library.useIisWrapper(support.path(), win::IisVersion{10, 0}));
        EXPECT_EQ(reads, 1);   // reused, not written again
    }
    // Its owner deletes the file it wrote.
    EXPECT_EQ(GetFileAttributesA((support.path() + "ahadmin_wrapper.dll").c_str()), INVALID_FILE_ATTRIBUTES);

    win::WrapperLibraryFile unwritable([] { return std::optional<std::string>("MZ"); });
    EXPECT_THROW(unwritable.useIisWrapper(support.path() + "no\\such\\folder\\", win::IisVersion{7, 0}), std::runtime_error);
    win::WrapperLibraryFile empty([] { return std::optional<std::string>(); });
    EXPECT_THROW(empty.useIisWrapper(support.path(), win::IisVersion{8, 5}), std::runtime_error);
}

TEST(IisWrapper, EveryOperationCallsItsExportWithItsArguments) {
    ScratchFolder support("velmora-iis-calls");
    const std::string library = support.path() + "ahadmin_wrapper.dll";
    ASSERT_TRUE(CopyFileA((exeFolder() + "fake-iis-wrapper.dll").c_str(), library.c_str(), FALSE));
    const auto iis = win::wrapperIis(library);

    platform::WebSiteSettings site{"Shop", "auto", "10.0.0.1", "shop.test", "80", "443", 120, true, false, true, false, true, true, 500, 2, };
    EXPECT_TRUE(iis->createWebSite(site));
    platform::VirtualFolderSettings folder;
    folder.folder = "shop";
    folder.site = 2;
    folder.physicalPath = "C:\\Sites\\Shop";
    folder.read = folder.logVisits = folder.defaultDocument = folder.anonymous = true;
    folder.protection = 3;
    folder.executePermission = 2;
    folder.defaultDocuments = "index.htm";
    folder.mimeTypes = ".log=text/plain";
    folder.pool = "ShopPool";
    EXPECT_TRUE(iis->createVirtualFolder(folder));
    EXPECT_TRUE(iis->deleteVirtualFolder(2, "shop"));
    EXPECT_TRUE(iis->controlWebSite(2, 3));
    EXPECT_EQ(iis->webSiteState(2), 4);
    EXPECT_EQ(iis->webSiteState(5), -1);   // preset, left alone by the library
    EXPECT_EQ(iis->webSiteList(), "Default Web Site$NEWLINE$Shop");
    EXPECT_EQ(iis->webSiteIndex("Shop"), 2);
    EXPECT_EQ(iis->webSiteIndex("Nobody"), 0);
    EXPECT_EQ(iis->webProperty(2, true, "shop", "Path"), std::optional<std::string>("value of Path"));
    EXPECT_EQ(iis->webProperty(2, false, "shop", "missing"), std::nullopt);
    EXPECT_TRUE(iis->setWebProperty(2, true, "", "Path", "C:\\x"));
    EXPECT_EQ(iis->anonymousUser(), "IUSR_FAKE");
    EXPECT_EQ(iis->freeSiteNumber(), 7);
    // A fault inside the library is the operation's failure, and the setup goes on.
    EXPECT_FALSE(iis->deleteWebSite(666));
    EXPECT_TRUE(iis->deleteWebSite(3));

    const std::string want =
        "CreateIISSite Shop|auto|10.0.0.1|shop.test|80|443|120|101011|500|2\n"
        "CreateIISSiteFolder shop|2|C:\\Sites\\Shop|010010|3|2|1|index.htm||100|.log=text/plain|ShopPool\n"
        "DeleteIISSiteFolder 2|shop\n"
        "ControlIISSite 2|3\n"
        "GetIISSiteState 2|-1\n"
        "GetIISSiteState 5|-1\n"
        "GetIISSiteList 102400|0\n"
        "GetIISSiteIndex Shop|0\n"
        "GetIISSiteIndex Nobody|0\n"
        "GetIISProperty 2|shop|Path|102400\n"
        "GetIISProperty 2|shop|missing|102400\n"
        "SetIISProperty 2||Path|C:\\x\n"
        "GetIISAnonUser 102400\n"
        "GetIISUniqueAccountID -1\n"
        "DeleteIISSite 666\n"
        "DeleteIISSite 3\n";
    EXPECT_EQ(readAll(support.path() + "calls.log"), want);
}

TEST(IisWrapper, AMissingLibraryGivesTheDefaultResults) {
    const auto iis = win::wrapperIis(exeFolder() + "no-such-wrapper.dll");
    EXPECT_FALSE(iis->createWebSite({}));
    EXPECT_EQ(iis->webSiteState(1), -1);
    EXPECT_EQ(iis->webSiteIndex("x"), 0);
    EXPECT_EQ(iis->webSiteList(), "");
    EXPECT_EQ(iis->webProperty(1, true, "", "Path"), std::nullopt);
    EXPECT_EQ(iis->anonymousUser(), "");
    EXPECT_EQ(iis->freeSiteNumber(), -1);
    // A library without the exports (kel.lib beside the tests) gives them too.
    const auto other = win::wrapperIis(exeFolder() + "kel.lib");
    EXPECT_FALSE(other->controlWebSite(1, 0));
    EXPECT_EQ(other->freeSiteNumber(), -1);
}

TEST(IisMetabase, WithoutTheScriptingNamespaceEveryOperationFails) {
    // Wine has no IIS: the namespace cannot be created, and each operation gives its failure result.
    const auto iis = win::metabaseIis("localhost");
    EXPECT_EQ(iis->freeSiteNumber(), -1);
    EXPECT_EQ(iis->webSiteList(), "");
    EXPECT_EQ(iis->webSiteIndex("Default Web Site"), 0);
    EXPECT_FALSE(iis->controlWebSite(1, 0));
    EXPECT_EQ(iis->webProperty(1, true, "", "ServerComment"), std::nullopt);
    EXPECT_EQ(iis->anonymousUser(), "");
}

TEST(IisWrapper, TheEngineCarriesTheLibraryWithItsExportTable) {
    // The stub's resource "DLL" (RT_RCDATA), written out as the engine does, is a library with
    // every export of the table under its undecorated name.
    const std::string stub = exeFolder() + "..\\engine\\velmora-stub.exe";
    const HMODULE image = LoadLibraryExA(stub.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_TRUE(image) << stub;
    const HRSRC resource = FindResourceA(image, "DLL", MAKEINTRESOURCEA(10));
    ASSERT_TRUE(resource);
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(image, resource)));
    const std::string library(bytes, SizeofResource(image, resource));
    FreeLibrary(image);
    ASSERT_EQ(library.substr(0, 2), "MZ");

    ScratchFolder support("velmora-iis-carried");
    win::WrapperLibraryFile file([&] { return std::optional<std::string>(library); });
    ASSERT_TRUE(file.useIisWrapper(support.path(), win::IisVersion{7, 5}));
    const auto loaded = win::Library::loadFile(file.path(), win::DependencySearch::SystemFolder);
    ASSERT_TRUE(loaded);
    for (const char* name : {"CreateIISSite", "CreateIISSiteFolder", "DeleteIISSiteFolder", "DeleteIISSite", "ControlIISSite",
                             "GetIISSiteState", "GetIISSiteList", "GetIISSiteIndex", "GetIISProperty", "SetIISProperty",
                             "GetIISAnonUser", "GetIISUniqueAccountID"})
        EXPECT_TRUE(loaded->function<void*>(name)) << name;
}
