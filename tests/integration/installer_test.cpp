// The sample product (samples/installer) installed, repaired and removed through the real
// msi.dll under wine64, silently; a package whose custom action fails; a cancelled run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <thread>

#include <unistd.h>

#include "builder/file_io.h"
#include "msi/install_thread.h"
#include "gui_driver.h"
#include "wine_setup.h"

using namespace velmora::testing;
namespace fs = std::filesystem;

namespace {

const std::string kProductCode = "{3C2B1A09-8D7E-4F6A-9B5C-4D3E2F1A0B9C}";
const std::string kSampleKey = R"(HKLM\Software\Wow6432Node\Velmora\InstallerSample)";

std::string sampleProject(const std::string& productCode = kProductCode) {
    std::string text = velmora::builder::readFile(std::string(VELMORA_SOURCE_DIR) + "/samples/installer/product.vmp");
    const std::string key = "product-code: ";
    const std::size_t at = text.find(key + "{");
    const std::size_t end = at == std::string::npos ? at : text.find('}', at);
    if (end != std::string::npos) text.replace(at + key.size(), end + 1 - at - key.size(), productCode);
    // The project is built in a test folder: its page set and resources stay where they are.
    for (const std::string& line : {std::string("pages: ../../pages/standard"), std::string("resources: resources")}) {
        const std::size_t found = text.find(line);
        const std::string folder = line.substr(line.find(": ") + 2);
        if (found != std::string::npos)
            text.replace(found, line.size(),
                         line.substr(0, line.find(": ") + 2) + std::string(VELMORA_SOURCE_DIR) + "/samples/installer/" + folder);
    }
    // Its languages: the shipped language files and the sample's own translations.
    const std::string translations = "translations: ../../languages; translations";
    if (const std::size_t found = text.find(translations); found != std::string::npos)
        text.replace(found, translations.size(),
                     "translations: " + std::string(VELMORA_SOURCE_DIR) + "/languages; " + std::string(VELMORA_SOURCE_DIR) +
                         "/samples/installer/translations");
    return text;
}

// A setup of the sample in a fresh test folder, with the sample's files and its plug-in library
// beside its project.
WineSetup sampleSetup(const std::string& name, const std::string& productCode = kProductCode,
                      const std::string& stub = {}) {
    WineSetup setup(name);
    fs::copy(std::string(VELMORA_SOURCE_DIR) + "/samples/installer/files", setup.path("files"));
    fs::create_directories(setup.path("plugins/Sample"));
    fs::copy_file(std::string(VELMORA_WIN64_DIR) + "/tests/sample-plugin.dll", setup.path("plugins/Sample/sample-plugin.dll"));
    setup.build(sampleProject(productCode), stub);
    return setup;
}

std::string readText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Runs the sample silently; its exit code. Wine's desktop-menu helper is kept from starting:
// it would inherit the run's current folder (the support folder) and keep it from being removed.
int runSample(const WineSetup& setup, std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
    fs::remove(setup.path("result.txt"));
    fs::remove(setup.path("plugin.txt"));
    args.insert(args.begin(), "/s");
    env.emplace_back("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d");
    return setup.run(args, env);
}

// The line the sample writes after its Apply Changes.
std::string outcome(const WineSetup& setup) {
    std::string text = readText(setup.path("result.txt"));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;   // one line: the file is removed before every run
}

int shell(const std::string& command) { return velmora::builder::runProgram({"sh", "-c", command}); }

int wine(const std::vector<std::string>& args) { return runInPrefix(args); }
std::string registryKey(const WineSetup& setup, const std::string& key) { return registryKeyText(setup, key); }
// A table of the package Windows Installer keeps for the product ("" when none).
std::string cachedPackageTable(const WineSetup& setup, const std::string& table = "Property",
                               const std::string& productCode = kProductCode) {
    return installedPackageTable(setup, productCode, table);
}

} // namespace

TEST(Installer, InstallRepairAndRemoveTheSample) {
    WineSetup setup = sampleSetup("installer_lifecycle");
    const std::string target = setup.windowsPath("Target");
    // 1. First installation.
    ASSERT_EQ(runSample(setup, {"TARGETDIR=" + target, "/l=" + setup.windowsPath("install.log")}), 0);
    ASSERT_EQ(outcome(setup), "RESULT=COMPLETE LASTERROR=");
    // The sample's plug-in statement ran once and its variables reached the script.
    EXPECT_EQ(readText(setup.path("plugin.txt")), "PLUGIN=ran CALLS=1\r\n");
    EXPECT_TRUE(fs::exists(setup.path("Target/readme.txt")));
    EXPECT_TRUE(fs::exists(setup.path("Target/tool.dat")));
    EXPECT_TRUE(fs::exists(setup.path("Target/Shortcuts/Sample Readme.lnk")));
    const std::string values = registryKey(setup, kSampleKey);
    EXPECT_NE(values.find("\"Edition\"=\"Sample\""), std::string::npos) << values;
    std::string escapedTarget;   // as "reg export" writes it: every backslash doubled
    for (char c : target) escapedTarget += c == '\\' ? std::string(2, c) : std::string(1, c);
    EXPECT_NE(values.find("\"InstallDir\"=\"" + escapedTarget + "\""), std::string::npos) << values;
    // The package the installer keeps carries the properties the script queued.
    const std::string properties = cachedPackageTable(setup);
    EXPECT_NE(properties.find("A1A2B3C4D\tTRUE"), std::string::npos) << properties;
    EXPECT_NE(properties.find("P1A2B3C4D_1\t" + target), std::string::npos) << properties;
    EXPECT_NE(properties.find("A4D5E6F70\tTRUE"), std::string::npos) << properties;
    EXPECT_NE(properties.find("MSINTEMP\t"), std::string::npos) << properties;
    // The log holds the engine's block and the installer's own lines.
    const auto lines = readTraceLog(setup.path("install.log"));
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.rfind("=== Velmora Installer Sample - Velmora Wizard: Applying Changes @", 0) == 0; }),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "*** GUID ***"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), kProductCode), lines.end());
    EXPECT_EQ(lines.back(), "</Velmora>");
    EXPECT_NE(readText(setup.path("install.log")).find(kProductCode), std::string::npos);   // ANSI: the installer's

    // 2. A repair run puts back a missing file.
    fs::remove(setup.path("Target/tool.dat"));
    ASSERT_EQ(runSample(setup, {"TARGETDIR=" + target}), 0);
    EXPECT_EQ(outcome(setup), "RESULT=COMPLETE LASTERROR=");
    EXPECT_TRUE(fs::exists(setup.path("Target/tool.dat")));

    // 3. Removal: the same statements run again, so the package knows what to remove.
    ASSERT_EQ(runSample(setup, {"TARGETDIR=" + target, "REMOVE=TRUE", "MODIFY=FALSE"}), 0);
    EXPECT_EQ(outcome(setup), "RESULT=COMPLETE LASTERROR=");
    EXPECT_FALSE(fs::exists(setup.path("Target/readme.txt")));
    EXPECT_FALSE(fs::exists(setup.path("Target/tool.dat")));
    EXPECT_FALSE(fs::exists(setup.path("Target/Shortcuts/Sample Readme.lnk")));
    const std::string after = registryKey(setup, kSampleKey);
    EXPECT_EQ(after.find("InstallDir"), std::string::npos) << after;
    EXPECT_EQ(after.find("Edition"), std::string::npos) << after;
    EXPECT_TRUE(WineSetup::kelEntries().empty());
}

TEST(Installer, TargetWithAnApostropheASemicolonAndAccentedLetters) {
    // The folder name as the host sees it (UTF-8); the engine gets it in Windows-1252.
    const std::string folder = "O'Brien; Caf\xc3\xa9 \xc3\x89t\xc3\xa9 Files";
    WineSetup setup = sampleSetup("installer_odd_target", "{8B7A6C5D-4E3F-4A2B-9C1D-0E2F3A4B5C6D}");
    const std::string target = setup.windowsPath(folder);
    const std::vector<std::pair<std::string, std::string>> utf8 = {{"LC_ALL", "C.UTF-8"}};
    ASSERT_EQ(runSample(setup, {"TARGETDIR=" + target}, utf8), 0);
    ASSERT_EQ(outcome(setup), "RESULT=COMPLETE LASTERROR=");
    EXPECT_TRUE(fs::exists(setup.path(folder + "/readme.txt")));
    EXPECT_TRUE(fs::exists(setup.path(folder + "/tool.dat")));
    // Exactly that folder: no other was made beside the setup's own (its files, its plug-ins,
    // its data folder).
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(setup.dir())) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && name != "files" && name != "plugins" && name != "data") folders.push_back(name);
    }
    EXPECT_EQ(folders, std::vector<std::string>{folder});

    ASSERT_EQ(runSample(setup, {"TARGETDIR=" + target, "REMOVE=TRUE", "MODIFY=FALSE"}, utf8), 0);
    EXPECT_EQ(outcome(setup), "RESULT=COMPLETE LASTERROR=");
    EXPECT_FALSE(fs::exists(setup.path(folder + "/readme.txt")));
    EXPECT_FALSE(fs::exists(setup.path(folder + "/tool.dat")));
}

TEST(Installer, FailingCustomActionGivesErrorWithTheSystemsText) {
    WineSetup setup = sampleSetup("installer_failing", "{5E4D3C2B-1A09-4F8E-9D7C-6B5A4F3E2D1C}");
    // A custom action that shows an error and ends the installation.
    ASSERT_EQ(shell("msibuild '" + setup.path("setup.msi") +
                    "' -q \"INSERT INTO \\`CustomAction\\` (\\`Action\\`,\\`Type\\`,\\`Source\\`,\\`Target\\`) VALUES "
                    "('FailNow',19,'','The sample refuses to install')\" -q \"INSERT INTO \\`InstallExecuteSequence\\` "
                    "(\\`Action\\`,\\`Sequence\\`) VALUES ('FailNow',6550)\""),
              0);
    ASSERT_EQ(runSample(setup, {"TARGETDIR=" + setup.windowsPath("Target")}), 0);
    // 1603 as the system words it (Wine's message table: "Installation failure.").
    EXPECT_EQ(outcome(setup), "RESULT=ERROR LASTERROR=Installation failure");
    EXPECT_FALSE(fs::exists(setup.path("Target/readme.txt")));   // rolled back
}

TEST(Installer, CancelOfTheProgressPageGivesCancel) {
    // Cancelled before the installer is called: nothing is installed.
    WineSetup early = sampleSetup("installer_cancel_start", "{6F5E4D3C-2B1A-4F9E-8D7C-5B4A3F2E1D0C}", WineSetup::testStubPath());
    const std::string target = early.windowsPath("Target");
    ASSERT_EQ(runSample(early, {"TARGETDIR=" + target}, {{"VELMORA_CANCEL_AT", "start"}}), 0);
    EXPECT_EQ(outcome(early), "RESULT=CANCEL LASTERROR=");
    EXPECT_FALSE(fs::exists(early.path("Target/readme.txt")));

    // Cancelled at the installer's first message: every answer after it is "cancel". What the
    // run reports agrees with the machine: CANCEL with nothing installed when the installer
    // rolled back, or (Wine's installer goes on all the same) COMPLETE with the product there.
    WineSetup during = sampleSetup("installer_cancel_message", "{6F5E4D3C-2B1A-4F9E-8D7C-5B4A3F2E1D0C}",
                                   WineSetup::testStubPath());
    const std::string duringTarget = during.windowsPath("Target");
    ASSERT_EQ(runSample(during, {"TARGETDIR=" + duringTarget}, {{"VELMORA_CANCEL_AT", "message"}}), 0);
    const std::string result = outcome(during);
    if (result.rfind("RESULT=CANCEL", 0) == 0) EXPECT_FALSE(fs::exists(during.path("Target/readme.txt"))) << result;
    else EXPECT_TRUE(result.rfind("RESULT=COMPLETE", 0) == 0 && fs::exists(during.path("Target/readme.txt"))) << result;
    runSample(during, {"TARGETDIR=" + duringTarget, "REMOVE=TRUE", "MODIFY=FALSE"});
    EXPECT_FALSE(fs::exists(during.path("Target/readme.txt")));
}

// A product of many small files (or a few large ones) installed through a generated package:
// the progress page, the installer run, and a line saying what the script saw afterwards.
// Each product has its own revision code: the installation cache is kept per revision, and a
// product sharing another's would read that one's state as its own.
std::string outcomeProject(const std::string& title, const std::string& productCode, const std::string& revisionCode) {
    std::string text = "[product]\ntitle: " + title + "\nproduct-code: " + productCode + "\nrevision-code: " + revisionCode +
                       "\ncompany: Velmora Samples\nversion: 1.0.0\n\n[build]\n";
    text += "pages: " + std::string(VELMORA_SOURCE_DIR) + "/pages/standard\n";
    text += R"(
[script]
Install Files
  header: 1A2B3C4D
  source: files
  component: Main
  destination: $TARGETDIR$
Display Dialog
  dialog: progress
  result-variable: PROGRESSPAGE
  modal: FALSE
Apply Changes
  progress-dialog: Progress
  result-variable: RESULT
  install: TRUE
  uninstall: FALSE
Hide Dialog
Write to Text File
  file: $EXEDIR$result.txt
  line: RESULT=$RESULT$ ABORT=$ABORT$
  first: FALSE
)";
    return text;
}

std::size_t filesIn(const std::string& folder) {
    std::error_code error;
    std::size_t n = 0;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++n;
    return n;
}

// Cancel on the progress page, Yes, while the installer copies files. While the question is
// open the installer stands still at its next message; the Yes is answered to that message. What
// the run reports, the uninstall entry and the files on disk then tell the same story: either the
// installer rolled back (CANCEL, nothing installed, no entry) or it completed all the same
// (COMPLETE, every file, the entry and the cache, the late cancel in the log).
// Wine's installer copies a cabinet's files with no message in between, so under wine64 the
// answer reaches it only after the last file and it completes: the run then says COMPLETE, ABORT
// is FALSE and the product has its uninstall entry (before, it said CANCEL and left the product
// invisible).
TEST(Installer, CancelOnTheProgressPageStopsTheInstallerAndTheOutcomeAgreesWithTheDisk) {
    GuiDriver::ensureDisplay();
    const std::string productCode = "{7B6A5C4D-3E2F-4A1B-9C8D-7E6F5A4B3C2D}";
    const std::string title = "Cancel Sample";
    // The engine writes its entry in the registry's 32-bit view, as a 32-bit setup's lands.
    const std::string uninstallKey = R"(HKLM\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\)" + title;
    WineSetup setup("installer_cancel_gui");
    constexpr int kFiles = 3000;
    fs::create_directories(setup.path("files"));
    for (int i = 0; i < kFiles; ++i) writeText(setup.path("files/file" + std::to_string(i) + ".txt"), std::string(512, 'x'));
    setup.build(outcomeProject(title, productCode, "{5A4B3C2D-1E0F-4A9B-8C7D-6E5F4A3B2C1D}"));
    const std::string target = setup.path("Target");
    auto exit = std::async(std::launch::async, [&] {
        return setup.run({"TARGETDIR=" + setup.windowsPath("Target"), "/l=" + setup.windowsPath("install.log")},
                         {{"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"}}, 280);
    });
    const GuiDriver page(title + " Setup"), question(title + " - Velmora Wizard");
    ASSERT_TRUE(page.wait("Cancel", 120));
    // Mid-installation: some files are there, most are still to come.
    for (int i = 0; i < 1200 && filesIn(target) < 200; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(filesIn(target), 200u);
    ASSERT_TRUE(page.click("Cancel"));
    ASSERT_TRUE(question.wait("Yes"));
    // The question stays open a while: the installer waits at its next message (Wine's, only
    // after the cabinet's last file).
    const std::size_t atQuestion = filesIn(target);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const std::size_t whileOpen = filesIn(target);
    ASSERT_TRUE(question.click("Yes"));
    EXPECT_EQ(exit.get(), 0);

    const std::string result = outcome(setup);
    const std::string entry = registryKey(setup, uninstallKey);
    const auto log = readTraceLog(setup.path("install.log"));
    const bool lateCancelNoted = std::find(log.begin(), log.end(), velmora::msi::kLateCancelNote) != log.end();
    if (result.rfind("RESULT=CANCEL", 0) == 0) {
        EXPECT_EQ(filesIn(target), 0u);   // rolled back
        EXPECT_EQ(entry, "");
        EXPECT_EQ(installedPackageTable(setup, productCode, "Property"), "");
        EXPECT_FALSE(lateCancelNoted);
    } else {
        EXPECT_EQ(result, "RESULT=COMPLETE ABORT=FALSE");
        EXPECT_EQ(filesIn(target), static_cast<std::size_t>(kFiles));
        EXPECT_NE(entry.find("UninstallString"), std::string::npos) << entry;
        EXPECT_TRUE(lateCancelNoted);
        wine({"msiexec", "/x", productCode, "/qn"});
    }
    RecordProperty("outcome", result);
    std::cout << "cancel at " << atQuestion << " of " << kFiles << " files, " << whileOpen
              << " while the question was open: " << result << ", " << filesIn(target) << " files left\n";
}

// TARGETDIR on a drive of 1 MiB, 3 MiB of files: the setup refuses before the installer runs,
// ends with a failure exit code and says in its log which drive lacks how much.
TEST(Installer, SelectionThatDoesNotFitOnTheTargetDriveEndsTheSilentRunBeforeTheInstaller) {
    const std::string mount = (fs::temp_directory_path() / ("velmora_small_drive_" + std::to_string(getpid()))).string();
    fs::create_directories(mount);
    shell("umount '" + mount + "' 2>/dev/null");
    if (shell("mount -t tmpfs -o size=1m velmora-small '" + mount + "'") != 0) GTEST_SKIP() << "needs root to mount a tmpfs";
    struct Unmount {
        std::string path;
        ~Unmount() {
            shell("umount '" + path + "'");
            fs::remove(path);
        }
    } unmount{mount};
    const char* env = std::getenv("WINEPREFIX");
    const std::string drive = (env && *env ? std::string(env) : std::string(VELMORA_SOURCE_DIR) + "/build/wineprefix") +
                              "/dosdevices/q:";
    fs::remove(drive);
    fs::create_directory_symlink(mount, drive);
    struct Unmap {
        std::string path;
        ~Unmap() { fs::remove(path); }
    } unmap{drive};

    WineSetup setup("installer_small_drive");
    fs::create_directories(setup.path("files"));
    for (int i = 0; i < 3; ++i) writeText(setup.path("files/part" + std::to_string(i) + ".bin"), std::string(1 << 20, 'x'));
    setup.build(outcomeProject("Space Sample", "{8C7B6A5D-4E3F-4B2A-8D9C-6F5E4D3C2B1A}", "{9D8C7B6A-5F4E-4D3C-8B2A-1F0E9D8C7B6A}"));
    EXPECT_EQ(runSample(setup, {"TARGETDIR=Q:\\App", "/l=" + setup.windowsPath("install.log")}), 11);
    EXPECT_FALSE(fs::exists(setup.path("result.txt")));   // the script ended at Apply Changes
    EXPECT_TRUE(fs::is_empty(mount));
    const auto log = readTraceLog(setup.path("install.log"));
    const std::string prefix = "There is not enough space on drive Q:\\ for the selected components: 3,072 KB needed, ";
    const auto line = std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    ASSERT_NE(line, log.end());
    std::cout << *line << "\n";
    EXPECT_EQ(registryKey(setup, R"(HKLM\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Space Sample)"), "");
}

TEST(SystemChanges, ImmediateCommandsActAtOnce) {
    WineSetup setup("system_changes_immediate");
    for (const char* file : {"Tree/a/b/c/deep.txt", "Tree/a/top.txt", "Tree/x.log"}) writeText(setup.path(file), "x");
    writeText(setup.path("package.msi"), "package");
    const std::string key = R"(HKCU\Software\VelmoraImmediateTest)";
    wine({"reg", "add", key + R"(\Sub\Leaf)", "/v", "Keep", "/d", "1", "/f"});
    wine({"reg", "add", key + R"(\Sub)", "/v", "Gone", "/d", "1", "/f"});
    wine({"reg", "add", key + R"(\Sub)", "/v", "Stays", "/d", "1", "/f"});
    const std::string tree = R"(HKCU\Software\VelmoraImmediateTree)";
    wine({"reg", "add", tree + R"(\One\Two)", "/v", "Deep", "/d", "1", "/f"});
    setup.build(R"([product]
title: Immediate
product-code: {7A6B5C4D-1E2F-4A3B-8C9D-0E1F2A3B4C5D}
[build]
package: package.msi
[script]
Write to Text File
  | $EXEDIR$out.txt
  | second
  | FALSE
Write to Text File
  | $EXEDIR$out.txt
  | first
  | TRUE
Delete Files Recursive
  | $EXEDIR$Tree\*.*
Delete Registry
  | 1
  | Software\VelmoraImmediateTest\Sub
  | Gone
  | FALSE
Delete Registry
  | 1
  | Software\VelmoraImmediateTree
  | 
  | TRUE
Register Library
  | C:\windows\system32\kernel32.dll
  | TRUE
  | $REGISTERED$
Write to Text File
  | $EXEDIR$out.txt
  | registered=$REGISTERED$
  | FALSE
)");
    ASSERT_EQ(setup.run({"/s"}), 0);
    EXPECT_EQ(readText(setup.path("out.txt")), "first\r\nsecond\r\nregistered=FALSE\r\n");
    // The folder stays, everything below it goes, nested empty folders included.
    EXPECT_TRUE(fs::exists(setup.path("Tree")));
    EXPECT_TRUE(fs::is_empty(setup.path("Tree")));
    const std::string values = registryKey(setup, key);
    EXPECT_EQ(values.find("\"Gone\""), std::string::npos) << values;
    EXPECT_NE(values.find("\"Stays\""), std::string::npos) << values;
    EXPECT_NE(values.find("\"Keep\""), std::string::npos) << values;
    EXPECT_EQ(registryKey(setup, tree), "");   // the key with all its sub-keys
    wine({"reg", "delete", key, "/f"});
}

// The sample as a user runs it: its pages clicked through to a real installation in a folder
// typed on the destination page, then run again, where the maintenance page removes it.
TEST(Installer, TheSampleWizardInstallsAndItsMaintenancePageRemoves) {
    GuiDriver::ensureDisplay();
    const WineSetup setup = sampleSetup("sample_wizard", "{3C2B1A09-8D7E-4F6A-9B5C-4D3E2F1A0BAA}");
    // A slow step in the middle of the installation (after the components are registered, which
    // is most of the installer's ticks) keeps the progress page up long enough to be watched:
    // the bar must stand somewhere between empty and full while it runs.
    fs::copy_file(std::string(VELMORA_WIN64_DIR) + "/tests/velmora-test-program.exe", setup.path("slow.exe"));
    ASSERT_EQ(shell("msibuild '" + setup.path("setup.msi") +
                    "' -q \"INSERT INTO \\`CustomAction\\` (\\`Action\\`,\\`Type\\`,\\`Source\\`,\\`Target\\`) VALUES "
                    "('SlowStep',1058,'TARGETDIR','" + setup.windowsPath("slow.exe") + " sleep 3000')\" -q \"INSERT INTO "
                    "\\`InstallExecuteSequence\\` (\\`Action\\`,\\`Sequence\\`) VALUES ('SlowStep',1700)\""),
              0);
    // A run of this test that stopped half-way may have left the product installed.
    runSample(setup, {"REMOVE=TRUE", "MODIFY=FALSE"});
    const GuiDriver page("Velmora Installer Sample Setup");
    auto start = [&setup] {
        fs::remove(setup.path("result.txt"));
        return std::async(std::launch::async, [&setup] {
            return setup.run({}, {{"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"}}, 120);
        });
    };

    auto install = start();
    // The sample asks for its language first; the user's (English here) is offered.
    const GuiDriver language("Select Setup Language");
    ASSERT_TRUE(language.wait("OK"));
    EXPECT_EQ(language.get("ComboBox#1").text, "English");
    ASSERT_TRUE(language.click("OK"));
    ASSERT_TRUE(page.wait("Welcome to the Velmora Installer Sample Setup Wizard"));
    ASSERT_TRUE(page.click("Next >"));
    ASSERT_TRUE(page.wait("I accept the terms of the license agreement"));
    ASSERT_TRUE(page.scroll("Edit#1"));
    ASSERT_TRUE(page.click("I accept the terms of the license agreement"));
    ASSERT_TRUE(page.click("Next >"));
    ASSERT_TRUE(page.wait("Browse..."));
    ASSERT_TRUE(page.type("Edit#1", setup.windowsPath("Chosen Folder")));
    ASSERT_TRUE(page.click("Next >"));
    ASSERT_TRUE(page.wait("Install"));
    auto watching = std::async(std::launch::async, [&page] { return page.watch("msctls_progress32#1", "Static#3"); });
    ASSERT_TRUE(page.click("Install"));
    const std::vector<std::string> progress = watching.get();
    ASSERT_FALSE(progress.empty());
    bool between = false;
    std::string seen;
    for (const auto& line : progress) {
        seen += line + "\n";
        unsigned long position = 0, maximum = 0;
        if (std::sscanf(line.c_str(), "%lu/%lu", &position, &maximum) == 2) between |= position > 0 && position < maximum;
    }
    EXPECT_TRUE(between) << "the bar never stood between empty and full:\n" << seen;
    ASSERT_TRUE(page.wait("Finish", 120));
    ASSERT_TRUE(page.click("Finish"));
    EXPECT_EQ(install.get(), 0);
    EXPECT_EQ(outcome(setup), "RESULT=COMPLETE LASTERROR=");
    EXPECT_TRUE(fs::exists(setup.path("Chosen Folder/readme.txt")));

    auto remove = start();
    ASSERT_TRUE(page.wait("Remove: take Velmora Installer Sample off this computer"));
    ASSERT_TRUE(page.click("Remove: take Velmora Installer Sample off this computer"));
    ASSERT_TRUE(page.click("Next >"));
    ASSERT_TRUE(page.wait("Install"));
    ASSERT_TRUE(page.click("Install"));
    ASSERT_TRUE(page.wait("Finish", 120));
    ASSERT_TRUE(page.click("Finish"));
    EXPECT_EQ(remove.get(), 0);
    EXPECT_EQ(outcome(setup), "RESULT=COMPLETE LASTERROR=");
    EXPECT_FALSE(fs::exists(setup.path("Chosen Folder/readme.txt")));
}

// The sample in German, silently: LANGUAGE on the command line loads the German tables before
// the first statement, so statement texts, the shortcut written into the package and the
// package's language are German; a maintenance run keeps the language saved in the cache.
TEST(Languages, AGermanRunTranslatesStatementsAndPackageTextsAndMaintenanceKeepsIt) {
    const std::string product = "{3C2B1A09-8D7E-4F6A-9B5C-4D3E2F1A0BDE}";
    const WineSetup setup = sampleSetup("sample_german", product);
    const std::string target = "TARGETDIR=" + setup.windowsPath("Target");
    runSample(setup, {target, "REMOVE=TRUE", "MODIFY=FALSE"});   // left over from a stopped run
    fs::remove(setup.path("language.txt"));

    ASSERT_EQ(runSample(setup, {target, "LANGUAGE=German"}), 0);
    ASSERT_EQ(outcome(setup), "RESULT=COMPLETE LASTERROR=");
    EXPECT_EQ(readText(setup.path("language.txt")),
              "LANGUAGE=German FAREWELL=Danke, dass Sie Velmora Installer Sample installiert haben.\r\n");
    EXPECT_NE(cachedPackageTable(setup, "Property", product).find("ProductLanguage\t1031"), std::string::npos);
    EXPECT_NE(cachedPackageTable(setup, "Shortcut", product).find("Beispiel-Liesmich"), std::string::npos);

    // Maintenance: no LANGUAGE given, the saved one holds.
    fs::remove(setup.path("language.txt"));
    ASSERT_EQ(runSample(setup, {target}), 0);
    EXPECT_EQ(readText(setup.path("language.txt")).substr(0, 16), "LANGUAGE=German ");
    ASSERT_EQ(runSample(setup, {target, "REMOVE=TRUE", "MODIFY=FALSE"}), 0);
    EXPECT_EQ(outcome(setup), "RESULT=COMPLETE LASTERROR=");
}

class LanguageDialog : public ::testing::Test {
protected:
    void SetUp() override { GuiDriver::ensureDisplay(); }
    static std::future<int> start(const WineSetup& setup) {
        fs::remove(setup.path("result.txt"));
        fs::remove(setup.path("language.txt"));
        return std::async(std::launch::async, [&setup] {
            return setup.run({}, {{"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"}}, 120);
        });
    }
    const GuiDriver dialog{"Select Setup Language"};
    const GuiDriver page{"Velmora Installer Sample Setup"};
};

// The dialog lists the setup's translations; the one chosen translates the pages, and the
// engine's own texts follow it (the cancel question).
TEST_F(LanguageDialog, TheChosenLanguageTranslatesThePages) {
    const WineSetup setup = sampleSetup("language_dialog", "{3C2B1A09-8D7E-4F6A-9B5C-4D3E2F1A0BD1}");
    auto run = start(setup);
    ASSERT_TRUE(dialog.wait("OK"));
    // Each translation is an entry (choose finds entries by their whole text); the shared
    // tables are none.
    for (const char* language : {"English", "French"}) EXPECT_EQ(dialog.run({"choose", "ComboBox#1", language}).first, 0);
    for (const char* table : {"Map", "Original"}) EXPECT_NE(dialog.run({"choose", "ComboBox#1", table}).first, 0);
    ASSERT_EQ(dialog.run({"choose", "ComboBox#1", "German"}).first, 0);
    ASSERT_TRUE(dialog.click("OK"));

    ASSERT_TRUE(page.wait("Weiter >"));
    EXPECT_TRUE(page.get("Abbrechen").visible);
    EXPECT_NE(page.run({"list"}).second.find("Willkommen beim Setup-Assistenten"), std::string::npos);
    ASSERT_TRUE(page.click("Abbrechen"));
    const GuiDriver question("Velmora Installer Sample - Velmora Wizard");
    ASSERT_TRUE(question.wait("Yes"));
    EXPECT_NE(question.run({"list"}).second.find("chten Sie Setup wirklich abbrechen?"), std::string::npos);
    ASSERT_TRUE(question.click("Yes"));
    EXPECT_EQ(run.get(), 0);
    EXPECT_EQ(outcome(setup), "");   // the script ended on the welcome page
}

// Cancel in the language dialog ends the setup before any page or statement.
TEST_F(LanguageDialog, CancelEndsTheSetup) {
    const WineSetup setup = sampleSetup("language_cancel", "{3C2B1A09-8D7E-4F6A-9B5C-4D3E2F1A0BD2}");
    auto run = start(setup);
    ASSERT_TRUE(dialog.wait("Cancel"));
    ASSERT_TRUE(dialog.click("Cancel"));
    EXPECT_EQ(run.get(), 0);
    EXPECT_TRUE(dialog.gone(5));
    EXPECT_FALSE(fs::exists(setup.path("language.txt")));
    EXPECT_FALSE(fs::exists(setup.path("result.txt")));
}
