// The native file system's attribute rule: a read-only file is one its owner may not write.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/file_system.h"

using namespace velmora;
namespace fs = std::filesystem;

TEST(NativeFileSystem, MakeFileNormalGivesTheOwnerWriteAgain) {
    const fs::path folder = fs::temp_directory_path() / ("velmora_normal_" + std::to_string(std::random_device()()));
    fs::create_directories(folder);
    const std::string file = (folder / "locked.txt").string();
    FileSystem& files = localFileSystem();
    ASSERT_TRUE(files.WriteWholeFile(file, "old"));
    const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(file, writable, fs::perm_options::remove);

    files.MakeFileNormal(file);
    EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(files.ReadWholeFile(file), "old");   // the content stays
    // A missing file is ignored, and not created.
    files.MakeFileNormal((folder / "missing.txt").string());
    EXPECT_FALSE(fs::exists(folder / "missing.txt"));
    fs::remove_all(folder);
}
