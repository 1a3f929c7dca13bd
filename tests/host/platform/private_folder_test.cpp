// Names of the engine's private folders and files: an existing name is passed over, never
// adopted; a parent that refuses ends the search at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "platform/private_folder.h"

using namespace velmora::platform;
namespace fs = std::filesystem;

TEST(PrivateName, FirstFreeNameIsTakenAndTakenNamesAreSkipped) {
    struct Case {
        const char* what;
        PrivateName name;
        std::set<std::string> taken;
        const char* want;
    };
    const Case cases[] = {
        {"numbers start at 1", {"kel", "", false}, {}, "kel1"},
        {"a planted kel1 is skipped", {"kel", "", false}, {"kel1"}, "kel2"},
        {"bare name first", {"qorv", "", true}, {}, "qorv"},
        {"bare name taken", {"qorv", "", true}, {"qorv", "qorv1"}, "qorv2"},
        {"suffix after the number", {"kel", ".tmp", true}, {"kel.tmp"}, "kel1.tmp"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> tried;
        const auto made = createUnderFreeName(c.name, [&](const std::string& candidate) {
            tried.push_back(candidate);
            return c.taken.count(candidate) ? CreateAttempt::NameTaken : CreateAttempt::Created;
        });
        EXPECT_EQ(made, std::optional<std::string>(c.want)) << c.what;
        EXPECT_EQ(tried.size(), c.taken.size() + 1) << c.what;   // one try per taken name, then the free one
    }
}

TEST(PrivateName, AFailingParentOrNoFreeNameGivesNothing) {
    int tries = 0;
    EXPECT_EQ(createUnderFreeName({"kel", "", false}, [&](const std::string&) {
                  ++tries;
                  return CreateAttempt::Failed;
              }),
              std::nullopt);
    EXPECT_EQ(tries, 1);
    tries = 0;
    EXPECT_EQ(createUnderFreeName({"kel", "", false}, [&](const std::string&) {
                  ++tries;
                  return CreateAttempt::NameTaken;
              }),
              std::nullopt);
    EXPECT_EQ(tries, kMaxPrivateAttempts);
}

// The native stand-in: an existing folder or file is never adopted or rewritten, and what is
// made is the owner's alone.
TEST(PrivateFolder, NativeCreationIsExclusiveAndOwnerOnly) {
    const fs::path root = fs::temp_directory_path() / ("velmora_private_" + std::to_string(std::random_device()()));
    fs::create_directories(root / "kel1");
    EXPECT_EQ(createPrivateFolder(root.string(), {"kel", "", false}), root.string() + "/kel2/");
    EXPECT_EQ(fs::status(root / "kel2").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(createPrivateFolder("", {"kel", "", false}), std::nullopt);

    const std::string file = (root / "kel2" / "props").string();
    EXPECT_TRUE(writePrivateFile(file, "first"));
    EXPECT_FALSE(writePrivateFile(file, "second"));
    fs::create_symlink(root / "kel1", root / "link");
    EXPECT_FALSE(writePrivateFile((root / "link").string(), "through a link"));
    EXPECT_EQ(fs::file_size(file), 5u);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    fs::remove_all(root);
}
