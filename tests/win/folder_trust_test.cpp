// The cache folder check on the real file system (under wine64): a folder the engine makes
// names trusted accounts only and passes the check; one that lets everyone write fails it and
// is secured.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>

#include "platform/file_system.h"
#include "platform/file_utils.h"
#include "platform/security_win.h"
#include "platform/process_info.h"

using namespace velmora;
using namespace velmora::platform::win;

namespace {

// The accounts the folder's list allows, in text form.
std::set<std::string> allowedAccounts(const std::string& folder) {
    std::set<std::string> accounts;
    const auto object = SecurityObject::open(folder, platform::SecurityObjectKind::FileOrFolder);
    const auto entries = object ? object->entries() : std::nullopt;
    if (!entries) return {"<no list>"};
    for (const AccessEntry& entry : *entries)
        if (entry.type == ACCESS_ALLOWED_ACE_TYPE) accounts.insert(sidText(entry.sid));
    return accounts;
}

TEST(FolderTrustOnDisk, MadePrivateCheckedAndSecured) {
    const std::string root = platform::tempFolder() + "velmora_trust_test\\";
    platform::ClearFolder(root, true);
    platform::createFolders(root);
    const std::string folder = root + "cache";
    FileSystem& files = localFileSystem();
    const std::set<std::string> trusted{sidText(processUserSid()), "S-1-5-18", "S-1-5-32-544"};

    EXPECT_EQ(files.SecureFolder(folder), FolderTrust::Created);
    // Wine keeps a folder's list as its Unix permissions: the user and SYSTEM read back, the
    // Administrators entry is not kept. Nobody else is named either way.
    for (const std::string& account : allowedAccounts(folder)) EXPECT_EQ(trusted.count(account), 1u) << account;
    EXPECT_EQ(allowedAccounts(folder).count(sidText(processUserSid())), 1u);
    EXPECT_EQ(files.SecureFolder(folder), FolderTrust::Trusted);

    // Everyone may write into it, as into a folder someone made under the machine's data folder:
    // the check finds it and secures the folder. (Wine keeps the list set on the folder's handle
    // only while the handle is open, so what is read back afterwards is Windows' to show.)
    auto object = SecurityObject::open(folder, platform::SecurityObjectKind::FileOrFolder);
    ASSERT_TRUE(object);
    object->addAllowed(sidFromText("S-1-1-0"), FILE_ALL_ACCESS, 0);
    ASSERT_TRUE(object->write());
    ASSERT_EQ(allowedAccounts(folder).count("S-1-1-0"), 1u);
    EXPECT_EQ(files.SecureFolder(folder), FolderTrust::Resecured);

    // A file where the folder belongs is never used.
    const std::string file = root + "file";
    ASSERT_TRUE(files.WriteWholeFile(file, "x"));
    EXPECT_EQ(files.SecureFolder(file), FolderTrust::Refused);

    platform::ClearFolder(root, true);
    platform::removeFolder(root);
}

} // namespace
