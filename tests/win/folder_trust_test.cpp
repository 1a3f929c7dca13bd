// The cache folder check on the real file system (under wine64): a folder the engine makes
// carries the private access list, a folder that lets others write is given it and reported as
// secured, and the list read back afterwards names the three trusted accounts only.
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
    if (!object || !object->entries()) return {"<no list>"};
    for (const AccessEntry& entry : *object->entries())
        if (entry.type == ACCESS_ALLOWED_ACE_TYPE) accounts.insert(sidText(entry.sid));
    return accounts;
}

TEST(FolderTrustOnDisk, MadePrivateCheckedAndSecuredAgain) {
    const std::string root = platform::tempFolder() + "velmora_trust_test\\";
    platform::ClearFolder(root, true);
    platform::createFolders(root);
    const std::string folder = root + "cache";
    FileSystem& files = localFileSystem();
    const std::set<std::string> trusted{sidText(processUserSid()), "S-1-5-18", "S-1-5-32-544"};

    EXPECT_EQ(files.SecureFolder(folder), FolderTrust::Created);
    EXPECT_EQ(allowedAccounts(folder), trusted);
    EXPECT_EQ(files.SecureFolder(folder), FolderTrust::Trusted);

    // Everyone may write into it, as into a folder someone made under the machine's data folder.
    auto object = SecurityObject::open(folder, platform::SecurityObjectKind::FileOrFolder);
    ASSERT_TRUE(object);
    object->addAllowed(sidFromText("S-1-1-0"), FILE_ALL_ACCESS, 0);
    ASSERT_TRUE(object->write());
    ASSERT_EQ(allowedAccounts(folder).count("S-1-1-0"), 1u);
    EXPECT_EQ(files.SecureFolder(folder), FolderTrust::Resecured);
    EXPECT_EQ(allowedAccounts(folder), trusted);
    EXPECT_EQ(files.SecureFolder(folder), FolderTrust::Trusted);

    // A file where the folder belongs is never used.
    const std::string file = root + "file";
    ASSERT_TRUE(files.WriteWholeFile(file, "x"));
    EXPECT_EQ(files.SecureFolder(file), FolderTrust::Refused);

    platform::ClearFolder(root, true);
    platform::removeFolder(root);
}

} // namespace
