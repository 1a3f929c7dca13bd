// What the directory and file lists show for a folder.
#include <gtest/gtest.h>

#include "dialogs/folder_lists.h"

using namespace velmora::dialogs;

// Rows run from the drive root down through each level of the folder, each indented three spaces
// more than its parent, then the sorted subfolders one step deeper: given tools, Docs, they come
// out Docs, tools. Every path ends in a backslash.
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
    // The folder's row index equals its depth below the root, so Sample, two levels down, is 2 and
    // the root is 0.
    EXPECT_EQ(CurrentRow(R"(C:\Program Files\Sample\)"), 2u);
    EXPECT_EQ(CurrentRow(R"(C:\Program Files\Sample)"), 2u);   // without the trailing backslash
    EXPECT_EQ(CurrentRow("C:\\"), 0u);
    // A root's subfolder path takes the root's backslash once, not twice.
    ASSERT_EQ(DirectoryRows("C:\\", {"Windows"}).size(), 2u);
    EXPECT_EQ(DirectoryRows("C:\\", {"Windows"})[1].path, "C:\\Windows\\");
}

// The whole name must match: *.* takes a name without a dot, case is ignored, setup.txt.bak fails
// *.txt, masks split at semicolons with blanks allowed, ? stands for exactly one character, an
// empty mask matches nothing, and in abcabd the star must pass the first ab to match *abd.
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
    // Names that do not match are dropped and the rest sorted: A.txt comes before b.txt.
    EXPECT_EQ(FileListNames({"b.txt", "A.txt", "c.dat"}, "*.txt"), (std::vector<std::string>{"A.txt", "b.txt"}));
}

TEST(FolderLists, FilterChoices) {
    // Split at each bar into description and mask pairs: Text files with its masks, Pictures with
    // nothing, All files with *.*, nothing with *.x, and Last with no mask at all. An empty or
    // absent mask becomes *.*, and the pair without a description is dropped, which leaves four.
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

TEST(FolderLists, DriveBoxesListEveryDriveAndMarkTheFolders) {
    const std::vector<char> drives = {'A', 'c', 'D'};
    // Each drive keeps the letter case it was given, the opened levels step three spaces each as
    // in the directory list, and current is the index of the folder's own row.
    const FolderRows combo = ShellComboRows(drives, R"(c:\Program Files\Sample\)");
    std::vector<std::string> texts, paths;
    for (const FolderRow& row : combo.rows) {
        texts.push_back(row.text);
        paths.push_back(row.path);
    }
    // The folder's drive opens down to the folder; the other drives are their roots.
    EXPECT_EQ(texts, (std::vector<std::string>{"A:\\", "c:\\", "   Program Files", "      Sample", "D:\\"}));
    EXPECT_EQ(paths, (std::vector<std::string>{"A:\\", R"(c:\)", R"(c:\Program Files\)", R"(c:\Program Files\Sample\)",
                                               "D:\\"}));
    EXPECT_EQ(combo.current, 3);
    EXPECT_EQ(ShellComboRows(drives, "").current, -1);
    // E: matches no listed drive, so only the three roots appear.
    EXPECT_EQ(ShellComboRows(drives, "E:\\").rows.size(), 3u);   // a folder on no listed drive

    // Items are letter and colon, lower case unless upperCase is set, whatever case the drive was
    // given in; current is the index of the folder's drive, found ignoring case, or -1 with no
    // folder.
    struct Case {
        const char* name;
        const char* folder;
        bool upperCase;
        std::vector<std::string> items;
        std::ptrdiff_t current;
    };
    const Case cases[] = {
        {"lower case by default", R"(D:\Data)", false, {"a:", "c:", "d:"}, 2},
        {"upper case", R"(C:\)", true, {"A:", "C:", "D:"}, 1},
        {"drive letter case ignored", R"(d:\)", true, {"A:", "C:", "D:"}, 2},
        {"no folder", "", false, {"a:", "c:", "d:"}, -1},
    };
    for (const Case& c : cases) {
        const DriveItems items = DriveComboItems(drives, c.folder, c.upperCase);
        EXPECT_EQ(items.items, c.items) << c.name;
        EXPECT_EQ(items.current, c.current) << c.name;
    }
}

TEST(FolderLists, ShellRowsFoldersFirstAndTheLevelsToOpen) {
    // Folders come first, then files, each group sorted; a backslash is added after C:\Data, and
    // only folder paths end in one.
    const ShellListRows list = ListShellFolder(R"(C:\Data)", {"zeta", "Alpha"}, {"b.txt", "A.doc"});
    EXPECT_EQ(list.names, (std::vector<std::string>{"Alpha", "zeta", "A.doc", "b.txt"}));
    EXPECT_EQ(list.paths, (std::vector<std::string>{R"(C:\Data\Alpha\)", R"(C:\Data\zeta\)", R"(C:\Data\A.doc)",
                                                    R"(C:\Data\b.txt)"}));
    EXPECT_TRUE(ListShellFolder("", {"x"}, {"y"}).names.empty());

    const auto children = ShellTreeChildren(R"(C:\Data\)", {"b", "A"});
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].text, "A");
    EXPECT_EQ(children[0].path, R"(C:\Data\A\)");
    EXPECT_EQ(children[1].path, R"(C:\Data\b\)");

    // FolderLevels gives each level below the drive root down to the folder itself, each ending in
    // a backslash whether or not the folder does; a root, a bare drive or an empty string gives
    // none.
    struct Case {
        const char* folder;
        std::vector<std::string> levels;
    };
    const Case cases[] = {
        {R"(C:\Program Files\Sample\)", {R"(C:\Program Files\)", R"(C:\Program Files\Sample\)"}},
        {R"(C:\Program Files\Sample)", {R"(C:\Program Files\)", R"(C:\Program Files\Sample\)"}},
        {R"(C:\)", {}},
        {"C:", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(FolderLevels(c.folder), c.levels) << c.folder;
    EXPECT_EQ(DriveRoot('e'), "E:\\");
}
