// Folder listings, clearing, attributes and restart deletion on the real file system (under
// wine64).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>

#include "platform/file_digest.h"
#include "platform/file_system.h"
#include "platform/file_utils.h"
#include "platform/process_info.h"

using namespace velmora::platform;

namespace {

// Fixture that builds a small tree for each test: a.txt and z.log in the root, Sub\b.txt,
// Sub\Deep\c.txt, and Hidden\h.txt inside a folder marked hidden. The tests use it to check depth
// order, pattern filtering and the skipping of hidden folders.
class FileTree : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own name is part of the root, so each test works in a folder of its own; the
        // recursive ClearFolder empties whatever an earlier run left behind before the tree is
        // rebuilt.
        root_ = tempFolder() + "velmora_files_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ClearFolder(root_, true);
        ASSERT_TRUE(createFolders(root_ + "\\Sub\\Deep"));
        ASSERT_TRUE(createFolders(root_ + "\\Hidden"));
        // The mark is set after the folder is made, so the listing calls have a folder to skip
        // while ListFilesTree still walks it.
        SetFileAttributesA((root_ + "\\Hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
        for (const char* f : {"a.txt", "z.log", "Sub\\b.txt", "Sub\\Deep\\c.txt", "Hidden\\h.txt"}) touch(f);
    }
    void TearDown() override {
        ClearFolder(root_, true);
        removeFolder(root_);
    }
    // Writes the file's relative name as its content; the folders must already exist, because
    // std::ofstream creates none.
    void touch(const std::string& name) { std::ofstream(root_ + "\\" + name) << name; }
    std::string root_;
};

} // namespace

TEST_F(FileTree, ListFilesPutsDeeperFilesFirstAndSkipsHiddenFolders) {
    // Of the four .txt files, h.txt is left out because its folder is hidden, and z.log fails the
    // pattern; the deepest file comes first, then Sub's, then the root's.
    EXPECT_EQ(ListFiles(root_ + "\\*.txt", true),
              (std::vector<std::string>{root_ + "\\Sub\\Deep\\c.txt", root_ + "\\Sub\\b.txt", root_ + "\\a.txt"}));
    EXPECT_EQ(ListFiles(root_ + "\\*.txt", false), std::vector<std::string>{root_ + "\\a.txt"});
    // ListFolders also puts the deeper folder first and leaves Hidden out.
    EXPECT_EQ(ListFolders(root_, true), (std::vector<std::string>{root_ + "\\Sub\\Deep", root_ + "\\Sub"}));
    // A pattern in a folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(ListFiles(root_ + "\\Missing\\*.*", true).empty());
}

TEST_F(FileTree, ListFilesTreeWalksEverythingAndCanIncludeFolders) {
    // The third argument adds folders to the result; unlike ListFiles, the hidden folder and its
    // file are walked too.
    auto tree = ListFilesTree(root_ + "\\*.txt", true, true);
    // Sorted so that the assertion checks only which entries are present, not the walk order
    // across sibling folders.
    std::sort(tree.begin(), tree.end());
    EXPECT_EQ(tree, (std::vector<std::string>{root_ + "\\Hidden", root_ + "\\Hidden\\h.txt", root_ + "\\Sub",
                                              root_ + "\\Sub\\Deep", root_ + "\\Sub\\Deep\\c.txt", root_ + "\\Sub\\b.txt",
                                              root_ + "\\a.txt"}));
    // Within one folder: sub-folder walks first, the folder's own files last.
    EXPECT_EQ(ListFilesTree(root_ + "\\*.txt", true, false).back(), root_ + "\\a.txt");
    EXPECT_TRUE(ListFilesTree(root_ + "\\Missing\\*.*", true, true).empty());
}

TEST_F(FileTree, ClearFolderRemovesReadOnlyFilesAndKeepsTheFolder) {
    // Read-only on b.txt checks that clearing removes such files once recursion reaches Sub.
    SetFileAttributesA((root_ + "\\Sub\\b.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    ClearFolder(root_ + "\\", false);
    EXPECT_FALSE(fileExists(root_ + "\\a.txt"));
    EXPECT_TRUE(fileExists(root_ + "\\Sub\\b.txt"));   // no recursion: sub-folders stay
    // The recursive clear removes the read-only b.txt and every sub-folder but keeps the root
    // folder itself.
    ClearFolder(root_, true);
    EXPECT_TRUE(folderExists(root_));
    // Listing with folders included comes back empty, so the sub-folders are gone as well as the
    // files.
    EXPECT_TRUE(ListFilesTree(root_ + "\\*.*", true, true).empty());
}

TEST_F(FileTree, MakeFileNormalClearsTheReadOnlyMark) {
    const std::string file = root_ + "\\a.txt";
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));
    velmora::localFileSystem().MakeFileNormal(file);
    EXPECT_EQ(GetFileAttributesA(file.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST(FileUtils, FreeSpaceAndRestartDeletion) {
    EXPECT_GT(freeSpace(tempFolder()), 0);
    // A drive that does not exist reports 0 free space rather than failing.
    EXPECT_EQ(freeSpace("Q:\\no such drive\\"), 0);

    const std::string file = tempFolder() + "velmora_delete_on_reboot.txt";
    std::ofstream(file) << "x";
    // Expected to record the file in the Session Manager's PendingFileRenameOperations value,
    // which the steps below read back from the registry.
    DeleteOnReboot(file);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // A 64 KiB buffer; if other pending operations make the value larger, RegQueryValueExA does
    // not succeed and the ASSERT below stops the test.
    std::vector<char> data(1 << 16);
    DWORD size = static_cast<DWORD>(data.size()), type = 0;
    const LONG rc = RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type,
                                     reinterpret_cast<BYTE*>(data.data()), &size);
    RegCloseKey(key);
    ASSERT_EQ(rc, ERROR_SUCCESS);
    // The value holds several strings separated by NULs, so all of its bytes are kept and searched
    // for the file name rather than compared whole.
    const std::string pending(data.data(), size);
    EXPECT_NE(pending.find("velmora_delete_on_reboot.txt"), std::string::npos);
    // Deletes the file directly so the test leaves no file behind.
    DeleteFileA(file.c_str());
}

namespace {

// The file system's sub-folder listing names folders only, never "." and "..".
TEST_F(FileTree, FolderNamesListsSubFoldersOnly) {
    // FolderNames gives bare names, not full paths, and includes the hidden folder; the names are
    // sorted because their order is not asserted.
    std::vector<std::string> names = velmora::localFileSystem().FolderNames(root_);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Hidden", "Sub"}));
}

// The digest a downloaded archive is checked with (bcrypt.dll from the system folder).
TEST_F(FileTree, Sha256OfAFile) {
    // Binary mode writes exactly the three bytes "abc", with no line-ending translation.
    std::ofstream(root_ + "\\abc.bin", std::ios::binary) << "abc";
    EXPECT_EQ(sha256OfFile(root_ + "\\abc.bin"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A missing file gives an empty result rather than an exception.
    EXPECT_FALSE(sha256OfFile(root_ + "\\missing.bin"));
}

} // namespace
