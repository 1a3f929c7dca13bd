// Whether a folder someone else may have made is trusted: the rule over its owner and access
// list, the native stand-in that applies it to POSIX permissions, and the cache folder whose
// sub-folders' markers go when its content cannot be vouched for.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "kel_test_support.h"
#include "platform/file_system.h"
#include "platform/folder_trust.h"
#include "slash_file_system.h"

using namespace velmora;
using namespace velmora::platform;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kReadAndExecute = 0x001200A9;
constexpr std::uint32_t kFullControl = 0x001F01FF;

TEST(FolderTrust, OwnerAndAccessListRule) {
    using P = Principal;
    struct Case {
        const char* name;
        FolderSecurity security;
        bool trusted;
    };
    const Case cases[] = {
        {"private folder", {P::ProcessUser, std::vector<AccessGrant>{{P::ProcessUser, true, kFullControl}, {P::System, true, kFullControl}, {P::Administrators, true, kFullControl}}}, true},
        {"ordinary users may read", {P::Administrators, std::vector<AccessGrant>{{P::System, true, kFullControl}, {P::Other, true, kReadAndExecute}}}, true},
        {"creators own what they make", {P::TrustedInstaller, std::vector<AccessGrant>{{P::CreatorOwner, true, kFullControl}}}, true},
        {"a denied write is no write", {P::System, std::vector<AccessGrant>{{P::Other, false, kFullControl}}}, true},
        {"made by someone else", {P::Other, std::vector<AccessGrant>{{P::ProcessUser, true, kFullControl}}}, false},
        {"no access list at all", {P::ProcessUser, std::nullopt}, false},
        // The list a folder made under the machine's data folder inherits on Windows.
        {"users may add files", {P::Administrators, std::vector<AccessGrant>{{P::Administrators, true, kFullControl}, {P::Other, true, 0x00000116}}}, false},
        {"generic write", {P::ProcessUser, std::vector<AccessGrant>{{P::Other, true, 0x40000000}}}, false},
        {"may change the list", {P::ProcessUser, std::vector<AccessGrant>{{P::Other, true, 0x00040000 | kReadAndExecute}}}, false},
        {"may delete the folder", {P::ProcessUser, std::vector<AccessGrant>{{P::Other, true, 0x00010000}}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(folderSecurityTrusted(c.security), c.trusted) << c.name;
}

mode_t modeOf(const fs::path& path) {
    struct stat st{};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(FolderTrust, NativeFolderIsMadeCheckedSecuredAndNeverFollowedThroughALink) {
    kel_test::TempDir dir;
    const fs::path folder = dir.path() / "cache";
    EXPECT_EQ(secureFolder(folder.string()), FolderTrust::Created);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(secureFolder(folder.string()), FolderTrust::Trusted);

    chmod(folder.c_str(), 0777);
    EXPECT_EQ(secureFolder(folder.string()), FolderTrust::Resecured);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(secureFolder(folder.string()), FolderTrust::Trusted);
    // Someone else's folder becomes the process's.
    ASSERT_EQ(chown(folder.c_str(), 65534, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(secureFolder(folder.string()), FolderTrust::Resecured);
    struct stat st{};
    lstat(folder.c_str(), &st);
    EXPECT_EQ(st.st_uid, geteuid());

    // A link in the folder's place goes; what it pointed at stays as it was.
    const fs::path target = dir.path() / "elsewhere";
    kel_test::writeFile(target / "keep.txt", "k");
    chmod(target.c_str(), 0777);
    const fs::path link = dir.path() / "linked";
    fs::create_directory_symlink(target, link);
    EXPECT_EQ(secureFolder(link.string()), FolderTrust::Created);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(modeOf(target), 0777u);
    EXPECT_TRUE(fs::exists(target / "keep.txt"));

    kel_test::writeFile(dir.path() / "file", "");
    EXPECT_EQ(secureFolder((dir.path() / "file").string()), FolderTrust::Refused);
}

TEST(FolderTrust, SecuredCacheFolderLosesItsMarkersButKeepsItsFiles) {
    kel_test::TempDir dir;
    velmora::testing::SlashFileSystem files;
    const std::string root = dir.path().string() + "\\";
    const std::string marker = "{REVISION}";
    for (const char* media : {"OFFLINE", "extras"}) kel_test::writeFile(dir.path() / "cache" / media / marker, "");
    kel_test::writeFile(dir.path() / "cache" / "OFFLINE" / "file.txt", "f");

    // A folder it made itself or checked keeps its markers.
    EXPECT_EQ(secureFolderWithMarkers(files, root + "cache\\", marker), FolderTrust::Trusted);
    EXPECT_TRUE(fs::exists(dir.path() / "cache" / "OFFLINE" / marker));

    chmod((dir.path() / "cache").c_str(), 0777);
    EXPECT_EQ(secureFolderWithMarkers(files, root + "cache\\", marker), FolderTrust::Resecured);
    EXPECT_FALSE(fs::exists(dir.path() / "cache" / "OFFLINE" / marker));
    EXPECT_FALSE(fs::exists(dir.path() / "cache" / "extras" / marker));
    EXPECT_TRUE(fs::exists(dir.path() / "cache" / "OFFLINE" / "file.txt"));

    // The levels above a new cache folder are made first.
    EXPECT_EQ(secureFolderWithMarkers(files, root + "machine\\data\\{REV}", marker), FolderTrust::Created);
    EXPECT_EQ(modeOf(dir.path() / "machine" / "data" / "{REV}"), 0700u);
}

} // namespace
