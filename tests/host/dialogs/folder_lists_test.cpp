// What the directory and file lists show for a folder.
#include <gtest/gtest.h>

#include "dialogs/folder_lists.h"

using namespace velmora::dialogs;

TEST(FolderLists, DirectoryRowsAreTheLevelsThenTheSubfolders) {
    const auto rows = DirectoryRows(R"(C:\Program Files\Sample\)", {"tools", "Docs"});
    std::vector<std::string> texts, paths;
    for (const auto& row : rows) {
        texts.push_back(row.text);
        paths.push_back(row.path);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"C:\\", "   Program Files", "      Sample", "         Docs",
                                               "         tools"}));
    EXPECT_EQ(paths, (std::vector<std::string>{R"(C:\)", R"(C:\Program Files\)", R"(C:\Program Files\Sample\)",
                                               R"(C:\Program Files\Sample\Docs\)", R"(C:\Program Files\Sample\tools\)"}));
    EXPECT_EQ(CurrentRow(R"(C:\Program Files\Sample\)"), 2u);
    EXPECT_EQ(CurrentRow(R"(C:\Program Files\Sample)"), 2u);   // without the trailing backslash
    EXPECT_EQ(CurrentRow("C:\\"), 0u);
    ASSERT_EQ(DirectoryRows("C:\\", {"Windows"}).size(), 2u);
    EXPECT_EQ(DirectoryRows("C:\\", {"Windows"})[1].path, "C:\\Windows\\");
}

TEST(FolderLists, FileMasks) {
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    for (const Case& c : {Case{"readme.txt", "*.*", true}, Case{"README", "*.*", true}, Case{"Setup.TXT", "*.txt", true},
                          Case{"setup.txt.bak", "*.txt", false}, Case{"a.doc", "*.txt; *.doc", true},
                          Case{"data1.bin", "data?.bin", true}, Case{"data12.bin", "data?.bin", false},
                          Case{"x", "", false}, Case{"abcabd", "*abd", true}})
        EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.matches) << c.name << " / " << c.mask;
    EXPECT_EQ(FileListNames({"b.txt", "A.txt", "c.dat"}, "*.txt"), (std::vector<std::string>{"A.txt", "b.txt"}));
}

TEST(FolderLists, FilterChoices) {
    const auto filters = ParseFileFilter("Text files (*.txt)|*.txt;*.log|Pictures||All files|*.*||*.x|Last");
    ASSERT_EQ(filters.size(), 4u);
    EXPECT_EQ(filters[0].description, "Text files (*.txt)");
    EXPECT_EQ(filters[0].mask, "*.txt;*.log");
    EXPECT_EQ(filters[1].mask, "*.*");   // a description without a mask
    EXPECT_EQ(filters[2].description, "All files");
    EXPECT_EQ(filters[3].description, "Last");   // the pair without a description is left out
    EXPECT_EQ(filters[3].mask, "*.*");
    EXPECT_TRUE(ParseFileFilter("").empty());
}
