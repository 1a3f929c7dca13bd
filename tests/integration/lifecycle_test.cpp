// A product's whole life under wine64, through the real msi.dll: a two-component product (A:
// files, a registry value and a shortcut; B: files in a folder of their own and a registry
// value, each guarded by Get Component State) installed with A, modified (+B, -A), repaired,
// upgraded to a revision built here (a file changed, one added, one dropped), offered an older
// revision, and removed through its uninstall entry's own command. After each step the files,
// the registry values, the shortcut, the uninstall entries and the cache folders are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "builder/file_io.h"
#include "wine_setup.h"

using namespace velmora::testing;
namespace fs = std::filesystem;

namespace {

const std::string kProduct = "{5E0F1A2B-3C4D-4E5F-8A6B-7C8D9E0F1A2B}";
const std::string kTitle = "Velmora Lifecycle";
const std::string kValues = R"(HKLM\Software\Wow6432Node\VelmoraLifecycle)";
// The engine keeps the machine's entries in the 32-bit view, as the installer does for its
// 32-bit packages; the user's entries are not redirected.
const std::string kMachineEntries = R"(HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\)";
const std::string kUserEntries = R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\)";
const std::string kTitleEntry = kMachineEntries + kTitle;
const std::string kCodeEntry = kMachineEntries + kProduct;

std::string S(const std::string& name, const std::vector<std::string>& params, const std::string& header = {}) {
    std::string out = name + "\n";
    if (!header.empty()) out += "  header: " + header + "\n";
    for (const auto& p : params) out += "  | " + p + "\n";
    return out;
}
// Sets the component's state when WANT<component> is given as TRUE or FALSE.
std::string selection(const std::string& component) {
    std::string out;
    for (const char* state : {"TRUE", "FALSE"})
        out += S("If", {"WANT" + component, "4", state, "FALSE"}) + S("Set Component State", {component, state}) + S("End", {});
    return out;
}

// The product: A selected by default, B not; the version and revision vary by build.
struct Identity {
    std::string title, product, revisionPrefix;   // the revisions are prefix + "0" or "1" + a fixed tail
};
const Identity kPerMachine{kTitle, kProduct, "{5E0F1A2B-001"};
const Identity kPerUser{kTitle + " Per User", "{5E0F1A2B-3C4D-4E5F-8A6B-7C8D9E0F1A99}", "{5E0F1A2B-002"};

std::string project(const Identity& id, const std::string& version, bool second) {
    const std::string revision = id.revisionPrefix + (second ? "1" : "0") + "-4E5F-8A6B-7C8D9E0F1A2B}";
    return "[product]\ntitle: " + id.title + "\nproduct-code: " + id.product + "\nrevision-code: " + revision +
           "\ncompany: Velmora Tests\nversion: " + version + "\n[script]\n" + S("Define Component", {"A", "TRUE", "A"}) +
           S("Define Component", {"B", "FALSE", "B"}) + selection("A") + selection("B") +
           S("Get Component State", {"A", "STATEA"}) + S("If", {"STATEA", "4", "TRUE", "FALSE"}) +
           S("Install Files", {"filesA", "A", "$TARGETDIR$"}, "0000A001") +
           S("Write Registry", {"2", "REG_SZ", "Software\\VelmoraLifecycle", "A", "$TARGETDIR$"}, "0000A002") +
           S("Create Shortcut", {"$TARGETDIR$\\a.txt", "Lifecycle A", "$TARGETDIR$\\Shortcuts", "", "", ""}, "0000A003") +
           S("End", {}) + S("Get Component State", {"B", "STATEB"}) + S("If", {"STATEB", "4", "TRUE", "FALSE"}) +
           S("Install Files", {"filesB", "B", "$TARGETDIR$\\B"}, "0000B001") +
           S("Write Registry", {"2", "REG_SZ", "Software\\VelmoraLifecycle", "B", "1"}, "0000B002") + S("End", {}) +
           S("If", {"REMOVE", "4", "TRUE", "FALSE"}) + S("Apply Changes", {"", "RESULT", "FALSE", "TRUE"}) + S("Else", {}) +
           S("Apply Changes", {"", "RESULT", "TRUE", "FALSE"}) + S("End", {}) +
           S("Write to Text File", {"$EXEDIR$result.txt", "RESULT=$RESULT$", "FALSE"}) +
           S("Terminate with Exit Code", {"0"}) + S("Set Variable", {"WANTA$QORV$QORV$TRUE", "never"}) +
           S("Set Variable", {"WANTB$QORV$QORV$TRUE", "never"});
}

// v1.0: A has a.txt; B has b.txt and old.txt. v1.1: a.txt changed, B has b.txt and new.txt.
WineSetup revision(const std::string& name, bool second, const Identity& id = kPerMachine) {
    WineSetup setup(name);
    writeText(setup.path("filesA/a.txt"), second ? "a 1.1" : "a 1.0");
    writeText(setup.path("filesB/b.txt"), second ? "b 1.1" : "b 1.0");
    writeText(setup.path(second ? "filesB/new.txt" : "filesB/old.txt"), "x");
    setup.build(project(id, second ? "1.1.0" : "1.0.0", second));
    return setup;
}

std::string readText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Runs a setup silently; its exit code. The result line is read by result().
int runSilent(const WineSetup& setup, std::vector<std::string> args) {
    fs::remove(setup.path("result.txt"));
    args.insert(args.begin(), "/s");
    return setup.run(args, {{"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"}});
}
std::string result(const WineSetup& setup) {
    std::string text = readText(setup.path("result.txt"));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// A path of the prefix's drive C: for a Windows path C:\...
std::string unixPath(const std::string& windows) {
    const char* env = std::getenv("WINEPREFIX");
    std::string out = std::string(env && *env ? env : std::string(VELMORA_SOURCE_DIR) + "/build/wineprefix") + "/drive_c";
    for (std::size_t i = 2; i < windows.size(); ++i) out += windows[i] == '\\' ? '/' : windows[i];
    return out;
}

// A value of a registry key as "reg export" writes it ("" when missing), quotes removed.
std::string registryValue(const WineSetup& setup, const std::string& key, const std::string& name) {
    const std::string text = registryKeyText(setup, key);
    const std::string start = "\"" + name + "\"=\"";
    const std::size_t at = text.find(start);
    if (at == std::string::npos) return {};
    std::string value = text.substr(at + start.size(), text.find('\n', at) - at - start.size());
    if (!value.empty() && value.back() == '"') value.pop_back();
    std::string plain;   // "reg export" puts a backslash before every backslash and double quote
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == '\\' || value[i + 1] == '"')) ++i;
        plain += value[i];
    }
    return plain;
}

// The revision folders of the product's installation cache beside the folder whose engine the
// uninstall entry runs (the product's revision codes all start alike).
std::vector<std::string> cacheRevisions(const std::string& cachedEngine) {
    std::vector<std::string> out;
    const fs::path parent = fs::path(unixPath(cachedEngine)).parent_path().parent_path();
    if (!fs::exists(parent)) return out;
    for (const auto& entry : fs::directory_iterator(parent))
        if (entry.is_directory() && entry.path().filename().string().rfind("{5E0F1A2B-00", 0) == 0)
            out.push_back(entry.path().filename().string());
    return out;
}

// What is installed, as the test folder and the registry show it.
struct Machine {
    bool a, oldFile, newFile, b, valueA, valueB, shortcut;
    std::string aText, bText;
};
Machine machine(const WineSetup& setup, const std::string& target) {
    const auto at = [&](const std::string& name) { return fs::exists(target + "/" + name); };
    return {at("a.txt"),
            at("B/old.txt"),
            at("B/new.txt"),
            at("B/b.txt"),
            !registryValue(setup, kValues, "A").empty(),
            !registryValue(setup, kValues, "B").empty(),
            at("Shortcuts/Lifecycle A.lnk"),
            readText(target + "/a.txt"),
            readText(target + "/B/b.txt")};
}

// Runs a Windows program through the exit-code reporter; its full exit code (-1: none came back).
int runReported(const WineSetup& setup, std::vector<std::string> command) {
    const std::string code = setup.path("reported-code.txt");
    fs::remove(code);
    std::vector<std::string> line = {"timeout", "-k", "5", "180", VELMORA_WINE_RUN,
                                     std::string(VELMORA_WIN64_DIR) + "/tests/velmora-run-report.exe",
                                     setup.windowsPath("reported-code.txt")};
    line.insert(line.end(), command.begin(), command.end());
    velmora::builder::runProgram(line, {{"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"}});
    const std::string text = readText(code);
    return text.empty() ? -1 : std::stoi(text);
}

// The engine an uninstall entry's command runs (the quoted first part).
std::string entryEngine(const std::string& uninstall) {
    return uninstall.size() > 1 && uninstall[0] == '"' ? uninstall.substr(1, uninstall.find('"', 1) - 1) : uninstall;
}

// Takes whatever an earlier, interrupted run of these tests left of the product off the prefix.
void forget(const Identity& id) {
    runInPrefix({"msiexec", "/x", id.product, "/qn"});
    for (const std::string& key : {kMachineEntries + id.title, kUserEntries + id.title, kMachineEntries + id.product, kUserEntries + id.product,
                                   R"(HKLM\Software\Wow6432Node\Ostrand\Velmora\Ident.Cache\)" + id.product,
                                   R"(HKCU\Software\Ostrand\Velmora\Ident.Cache\)" + id.product, kValues})
        runInPrefix({"reg", "delete", key, "/f"});
    for (const char* root : {"C:\\ProgramData", "C:\\users"}) {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(unixPath(root), error); it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it.depth() > 3) it.disable_recursion_pending();
            if (it->is_directory() && it->path().filename().string().rfind(id.revisionPrefix, 0) == 0) {
                fs::remove_all(it->path(), error);
                it.disable_recursion_pending();
            }
        }
    }
}

} // namespace

TEST(Lifecycle, TwoComponentsPerMachineFromInstallToRemoval) {
    forget(kPerMachine);
    WineSetup first = revision("lifecycle_v10", false);
    const std::string target = first.path("Target");
    const std::string targetWindows = first.windowsPath("Target");

    // 1. First installation: A only.
    ASSERT_EQ(runSilent(first, {"TARGETDIR=" + targetWindows, "ALLUSERS=TRUE"}), 0);
    ASSERT_EQ(result(first), "RESULT=COMPLETE");
    Machine m = machine(first, target);
    EXPECT_TRUE(m.a && m.valueA && m.shortcut);
    EXPECT_FALSE(m.b || m.valueB || m.oldFile);
    EXPECT_EQ(registryValue(first, kValues, "A"), targetWindows);
    const std::string uninstall = registryValue(first, kTitleEntry, "UninstallString");
    ASSERT_NE(uninstall.find("REMOVE=TRUE MODIFY=FALSE"), std::string::npos) << uninstall;
    const std::string cachedEngine = entryEngine(uninstall);
    ASSERT_TRUE(fs::exists(unixPath(cachedEngine))) << cachedEngine;
    const std::string cacheFolder = fs::path(unixPath(cachedEngine)).parent_path().string();
    const auto parLines = [&] {
        const std::string text = readText(cacheFolder + "/setup.par");
        return std::count(text.begin(), text.end(), '\n');
    };
    const auto installedLines = parLines();

    // 2. Modify, silently from the cached setup with the original folder as its sources: B
    // added, A deselected. A's files, value and shortcut leave the machine.
    ASSERT_EQ(runReported(first, {cachedEngine, "/s", "WANTA=FALSE", "WANTB=TRUE", "/p=" + first.windowsPath("")}), 0);
    EXPECT_EQ(readText(cacheFolder + "/result.txt").substr(0, 15), "RESULT=COMPLETE");
    m = machine(first, target);
    EXPECT_TRUE(m.b && m.oldFile && m.valueB);
    EXPECT_FALSE(m.a) << "a deselected component's file stays";
    EXPECT_FALSE(m.valueA) << "a deselected component's registry value stays";
    EXPECT_FALSE(m.shortcut) << "a deselected component's shortcut stays";

    // 3. Repair from the original setup: the same selection, B's file back after it was deleted;
    // the recorded properties are written once per run, not appended.
    fs::remove(target + "/B/b.txt");
    ASSERT_EQ(runSilent(first, {}), 0);
    ASSERT_EQ(result(first), "RESULT=COMPLETE");
    m = machine(first, target);
    EXPECT_TRUE(m.b && m.oldFile && m.valueB);
    EXPECT_FALSE(m.a || m.valueA || m.shortcut);
    EXPECT_EQ(m.bText, "b 1.0");
    const auto repairedLines = parLines();
    ASSERT_EQ(runSilent(first, {}), 0);
    EXPECT_EQ(parLines(), repairedLines);
    EXPECT_LE(repairedLines, installedLines + 8);   // B's statements, in place of none

    // 4. Upgrade to v1.1: the installed folder and selection stay, b.txt changes, new.txt comes,
    // old.txt (dropped from the project) goes, and so does the old revision's cache.
    WineSetup second = revision("lifecycle_v11", true);
    ASSERT_EQ(runSilent(second, {}), 0);
    ASSERT_EQ(result(second), "RESULT=COMPLETE");
    m = machine(second, target);
    EXPECT_TRUE(m.b && m.newFile && m.valueB);
    EXPECT_EQ(m.bText, "b 1.1");
    EXPECT_FALSE(m.oldFile) << "a file dropped from the project stays after the upgrade";
    EXPECT_FALSE(m.a || m.valueA || m.shortcut);
    const std::string upgradedEngine = entryEngine(registryValue(second, kTitleEntry, "UninstallString"));
    EXPECT_NE(upgradedEngine, cachedEngine);
    EXPECT_FALSE(fs::exists(cacheFolder)) << "the old revision's cache stays";
    EXPECT_EQ(cacheRevisions(upgradedEngine).size(), 1u);

    // 5. v1.0 again: refused (the failure exit code), nothing changes.
    EXPECT_EQ(runSilent(first, {}), 11);
    m = machine(second, target);
    EXPECT_TRUE(m.b && m.newFile && m.valueB);
    EXPECT_EQ(m.bText, "b 1.1");
    EXPECT_EQ(entryEngine(registryValue(second, kTitleEntry, "UninstallString")), upgradedEngine);

    // 6. Removal through the uninstall entry's own command, silently.
    EXPECT_EQ(runReported(second, {upgradedEngine, "REMOVE=TRUE", "MODIFY=FALSE", "/s"}), 0);
    m = machine(second, target);
    EXPECT_FALSE(m.b || m.newFile || m.oldFile || m.valueB || m.a || m.valueA || m.shortcut);
    EXPECT_EQ(registryKeyText(second, kTitleEntry), "");
    EXPECT_EQ(registryKeyText(second, kCodeEntry), "");
    EXPECT_FALSE(fs::exists(unixPath(upgradedEngine)));
}

// A per-user product stays per-user through an upgrade (one entry, in the user's view) and
// leaves no entry behind at its removal.
TEST(Lifecycle, PerUserProductStaysPerUserThroughAnUpgrade) {
    const std::string userTitleEntry = kUserEntries + kPerUser.title;
    const std::string machineTitleEntry = kMachineEntries + kPerUser.title;
    forget(kPerUser);
    WineSetup first = revision("lifecycle_user_v10", false, kPerUser);
    const std::string target = first.path("Target");
    ASSERT_EQ(runSilent(first, {"TARGETDIR=" + first.windowsPath("Target"), "ALLUSERS=FALSE"}), 0);
    ASSERT_EQ(result(first), "RESULT=COMPLETE");
    EXPECT_NE(registryValue(first, userTitleEntry, "UninstallString"), "");
    EXPECT_EQ(registryKeyText(first, machineTitleEntry), "");

    WineSetup second = revision("lifecycle_user_v11", true, kPerUser);
    ASSERT_EQ(runSilent(second, {}), 0);
    ASSERT_EQ(result(second), "RESULT=COMPLETE");
    EXPECT_EQ(readText(target + "/a.txt"), "a 1.1");
    EXPECT_EQ(registryKeyText(second, machineTitleEntry), "") << "the upgrade registered a per-machine entry";
    const std::string engine = entryEngine(registryValue(second, userTitleEntry, "UninstallString"));
    EXPECT_EQ(cacheRevisions(engine).size(), 1u);

    EXPECT_EQ(runReported(second, {engine, "REMOVE=TRUE", "MODIFY=FALSE", "/s"}), 0);
    EXPECT_FALSE(fs::exists(target + "/a.txt"));
    EXPECT_EQ(registryKeyText(second, userTitleEntry), "");
    EXPECT_EQ(registryKeyText(second, kUserEntries + kPerUser.product), "");
    EXPECT_EQ(registryKeyText(second, kMachineEntries + kPerUser.product), "");
}
