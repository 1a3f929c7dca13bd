/*
 * Checks the text-only path helpers on backslash-separated Windows paths: one trailing backslash
 * added or removed, a path split into folder, stem and extension, and the drive or share root.
 * Nothing here touches the disk.
 */
#include <gtest/gtest.h>

#include "platform/file_utils.h"

using namespace velmora::platform;

TEST(PathText, TrailingBackslash) {
    EXPECT_EQ(addTrailingBackslash("C:"), "C:\\");
    EXPECT_EQ(addTrailingBackslash("C:\\"), "C:\\");
    EXPECT_EQ(addTrailingBackslash(""), "");
    EXPECT_EQ(removeTrailingBackslash("C:\\Dir\\"), "C:\\Dir");
    // Each call removes one backslash only, so a doubled pair keeps its first.
    EXPECT_EQ(removeTrailingBackslash("C:\\Dir\\\\"), "C:\\Dir\\");
    EXPECT_EQ(removeTrailingBackslash(""), "");
}

TEST(PathText, NameParts) {
    struct Case { const char* path; const char* ext; const char* stem; const char* folder; };
    // Only the last name's last dot splits, so "Dir.v2" never gives an extension, and "C:" alone
    // ends the folder part.
    const Case cases[] = {
        {R"(C:\Dir\setup.exe)", "exe", "setup", R"(C:\Dir\)"},
        {R"(C:\Dir.v2\file.tar.gz)", "gz", "file.tar", R"(C:\Dir.v2\)"},
        {R"(C:\Dir\noext)", "", "noext", R"(C:\Dir\)"},
        {R"(a.b.a.b)", "b", "a.a.b", ""},   // the first occurrence of ".b" goes
        {R"(C:x.txt)", "txt", "x", "C:"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extension(c.path), c.ext) << c.path;
        EXPECT_EQ(nameWithoutExtension(c.path), c.stem) << c.path;
        EXPECT_EQ(folderPart(c.path), c.folder) << c.path;
    }
}

TEST(PathText, DriveRoot) {
    struct Case { const char* path; const char* root; };
    // Every root ends in a backslash, even one for a bare drive or a lone server.
    const Case cases[] = {
        {R"(Q:\Apps\Tool)", R"(Q:\)"},
        {R"(q:)", R"(q:\)"},
        {R"(\\server\share\Apps\Tool)", R"(\\server\share\)"},
        {R"(\\server\share)", R"(\\server\share\)"},
        {R"(\\server)", R"(\\server\)"},
    };
    for (const auto& c : cases) EXPECT_EQ(driveRoot(c.path), c.root) << c.path;
}
