// The engine's working folders in TEMP under wine64: names planted there before a run are
// never adopted, a link planted into the support folder while the script waits is removed as a
// link at the end (its target keeps its files), two setups started together each run their own
// script, and a TEMP longer than MAX_PATH never sends the support folder to the current folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "builder/file_io.h"
#include "wine_setup.h"

using namespace velmora;
using namespace velmora::testing;
namespace fs = std::filesystem;

namespace {

std::string S(const std::string& name, const std::vector<std::string>& params) { return statementText(name, params); }

std::string project(const std::string& title, const std::string& productCode, const std::string& script) {
    return "[product]\ntitle: " + title + "\nproduct-code: " + productCode + "\n[build]\npackage: package.msi\n[script]\n" +
           script;
}

// A folder with two files that a planted link points at: what a run must leave as it was.
struct Victim {
    explicit Victim(const WineSetup& setup) : dir(setup.path("victim")) {
        fs::create_directories(dir + "/deeper");
        writeText(dir + "/precious.txt", "keep me");
        writeText(dir + "/deeper/also.txt", "keep me too");
    }
    void expectIntact() const {
        EXPECT_EQ(builder::readFile(dir + "/precious.txt"), "keep me");
        EXPECT_EQ(builder::readFile(dir + "/deeper/also.txt"), "keep me too");
    }
    std::string dir;
};

void removeTempEntry(const std::string& name) {
    std::error_code error;
    fs::remove_all(WineSetup::wineTempDir() + "/" + name, error);
}

} // namespace

TEST(WorkingFolders, NamesPlantedInTempBeforeTheRunAreNeverAdopted) {
    WineSetup setup("workdirs_planted_names");
    const Victim victim(setup);
    writeText(setup.path("package.msi"), "package");
    const std::string productCode = "{2B4C6D8E-1A3B-4C5D-8E9F-0A1B2C3D4E5F}";
    setup.build(project("Planted", productCode,
                        S("Write to Text File", {setup.windowsPath("ran.txt"), "RAN=$SUPPORTDIR$", "FALSE"}) +
                            S("Terminate with Exit Code", {"7"})));
    // What the engine once wrote in TEMP under fixed names, taken as folders, and the first
    // support folder's name taken by a link to someone else's folder.
    const std::string temp = WineSetup::wineTempDir();
    const std::vector<std::string> names = {"kel.tmp", "lang.loc", productCode};
    for (const std::string& name : names) fs::create_directories(temp + "/" + name);
    fs::create_directory_symlink(victim.dir, temp + "/kel1");

    EXPECT_EQ(setup.run({"/s"}), 7);
    const auto answers = readAnswers(setup.path("ran.txt"));
    ASSERT_TRUE(answers.count("RAN"));
    EXPECT_NE(answers.at("RAN").find("\\kel2\\"), std::string::npos) << answers.at("RAN");
    victim.expectIntact();
    EXPECT_TRUE(fs::is_symlink(temp + "/kel1"));
    EXPECT_EQ(WineSetup::kelEntries(), (std::vector<std::string>{"kel.tmp", "kel1"}));   // kel2 is gone
    for (const std::string& name : names) removeTempEntry(name);
    removeTempEntry("kel1");
}

TEST(WorkingFolders, ALinkPlantedIntoTheSupportFolderIsRemovedAsALink) {
    WineSetup setup("workdirs_support_link");
    const Victim victim(setup);
    writeText(setup.path("package.msi"), "package");
    fs::copy_file(std::string(VELMORA_WIN64_DIR) + "/tests/velmora-test-program.exe", setup.path("program.exe"));
    // The script waits on a program until the test has planted its link.
    setup.build(project("Support link", "{3C5D7E9F-2B4C-4D6E-9F0A-1B2C3D4E5F60}",
                        S("Run Program", {setup.windowsPath("program.exe"), "TRUE",
                                          "awaitfile " + setup.windowsPath("planted.txt"), "TRUE", "WAITED"}) +
                            S("Write to Text File", {setup.windowsPath("ran.txt"), "WAITED=$WAITED$", "FALSE"})));

    auto run = std::async(std::launch::async, [&setup] { return setup.run({"/s"}); });
    // The support folder appears once the run has started (at most a minute of looking).
    const std::string support = WineSetup::wineTempDir() + "/kel1";
    for (int i = 0; i < 1200 && !fs::is_directory(support); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::is_directory(support));
    fs::create_directory_symlink(victim.dir, support + "/planted");
    writeText(setup.path("planted.txt"), "go");

    EXPECT_EQ(run.get(), 0);
    EXPECT_EQ(readAnswers(setup.path("ran.txt"))["WAITED"], "0");   // the link was there before the clean-up
    victim.expectIntact();
    // Wine removes a Unix symbolic link neither through RemoveDirectory nor through DeleteFile:
    // there the link, and so the support folder holding it, stays (nothing else); on Windows
    // both go.
    if (fs::exists(support)) {
        for (const auto& entry : fs::directory_iterator(support)) EXPECT_TRUE(entry.is_symlink()) << entry.path();
    }
    WineSetup::clearKelFolders();
}

TEST(WorkingFolders, TwoSetupsOfDifferentProductsStartedTogetherRunTheirOwnScripts) {
    WineSetup first("workdirs_together_a"), second("workdirs_together_b");
    const auto build = [](WineSetup& setup, const std::string& title, const std::string& code, const std::string& exit) {
        writeText(setup.path("package.msi"), "package");
        setup.build(project(title, code,
                            S("Write to Text File", {setup.windowsPath("ran.txt"), "TITLE=" + title, "FALSE"}) +
                                S("Terminate with Exit Code", {exit})));
    };
    build(first, "Product A", "{4D6E8F0A-3C5D-4E7F-8A1B-2C3D4E5F6071}", "21");
    build(second, "Product B", "{5E7F9A1B-4D6E-4F8A-9B2C-3D4E5F607182}", "22");
    for (int round = 0; round < 5; ++round) {
        fs::remove(first.path("ran.txt"));
        fs::remove(second.path("ran.txt"));
        auto a = std::async(std::launch::async, [&first] { return first.run({"/s"}); });
        auto b = std::async(std::launch::async, [&second] { return second.run({"/s"}); });
        EXPECT_EQ(a.get(), 21) << "round " << round;
        EXPECT_EQ(b.get(), 22) << "round " << round;
        EXPECT_EQ(readAnswers(first.path("ran.txt"))["TITLE"], "Product A") << "round " << round;
        EXPECT_EQ(readAnswers(second.path("ran.txt"))["TITLE"], "Product B") << "round " << round;
    }
    EXPECT_TRUE(WineSetup::kelEntries().empty());
}

// TEMP set (in the registry, where Wine takes it from) to a folder whose path is longer than
// MAX_PATH: the engine works inside it by its short form, or refuses; it never falls back to
// the current folder (which it once did, writing "kel1\" there).
TEST(WorkingFolders, ATempLongerThanMaxPathNeverSendsTheSupportFolderToTheCurrentFolder) {
    WineSetup setup("workdirs_long_temp");
    writeText(setup.path("package.msi"), "package");
    setup.build(project("Long temp", "{6F8A0B2C-5E7F-4A9B-8C3D-4E5F60718293}",
                        S("Write to Text File", {setup.windowsPath("ran.txt"), "SUPPORT=$SUPPORTDIR$", "FALSE"}) +
                            S("Terminate with Exit Code", {"7"})));
    std::string windowsLong = "C:\\velmora-long-temp", unixLong = WineSetup::wineTempDir() + "/../../../velmora-long-temp";
    for (int level = 0; level < 6; ++level) {
        const std::string name = "a-rather-long-folder-name-for-level-" + std::to_string(level) + "-of-the-temp-path";
        windowsLong += "\\" + name;
        unixLong += "/" + name;
    }
    ASSERT_GT(windowsLong.size(), 260u);
    fs::create_directories(unixLong);
    struct RestoreTemp {
        ~RestoreTemp() {
            for (const char* name : {"TEMP", "TMP"})
                runInPrefix({"reg", "add", "HKCU\\Environment", "/v", name, "/t", "REG_EXPAND_SZ", "/d", "%USERPROFILE%\\Temp", "/f"});
        }
    } restore;
    for (const char* name : {"TEMP", "TMP"})
        ASSERT_EQ(runInPrefix({"reg", "add", "HKCU\\Environment", "/v", name, "/t", "REG_SZ", "/d", windowsLong, "/f"}), 0);

    // Where the system gives the long TEMP a short form, the support folder is made inside it
    // and the script runs; where it does not (Wine here), the run is refused with exit code 11
    // before the script. Never is the support folder made in the current folder.
    const int code = setup.run({"/s"});
    const auto answers = readAnswers(setup.path("ran.txt"));
    if (code == 7) {
        ASSERT_TRUE(answers.count("SUPPORT"));
        const std::string support = answers.at("SUPPORT");
        EXPECT_EQ(support.rfind("C:\\", 0), 0u) << support;   // a full path, not one in the current folder
        EXPECT_LT(support.size(), 260u) << support;
    } else {
        EXPECT_EQ(code, 11);
        EXPECT_FALSE(answers.count("SUPPORT"));
    }
    fs::remove_all(WineSetup::wineTempDir() + "/../../../velmora-long-temp");
}
