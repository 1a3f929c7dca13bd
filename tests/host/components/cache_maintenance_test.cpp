// The start-up decision between first installation, maintenance and upgrade, the cache
// override before each statement, the save after each run, patch builds, and the cache that
// "Apply Changes" writes and removes.
#include <gtest/gtest.h>

#include <algorithm>

#include "cache_fakes.h"
#include "core/errors.h"
#include "components/maintenance.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

const std::string kOldRevision = "{BBBBBBBB-0000-0000-0000-000000000002}";
const std::string kCurrentFolder = std::string(R"(C:\ProgramData\)") + kTestRevision + "\\";
const std::string kOldFolder = R"(E:\Old\)" + kOldRevision + "\\";

std::string stateText(const char* programState, const char* target, const char* serial, const char* programSize) {
    SavedState state;
    state.components = {TextList{std::string(kPredefinedComponent), "Program"}, TextList{"TRUE", programState}, {}, {}, {},
                        TextList{std::string(kPredefinedComponent), "100", "PROGRAM", programSize}};
    state.targetDir = target;
    state.allUsers = "TRUE";
    state.startMenu = "Saved Menu";
    state.dataFolder = "";
    if (serial) state.persistentVariables = {{"SERIAL", serial}};
    state.platformMode = "x64";
    state.overrideCache = NameValue{"OVERRIDECACHE", ""};
    return FormatStateText(state);
}

void addCurrentState(MemoryCacheSystem& files, const char* serial = "installed") {
    files.addFile(kCurrentFolder + "setup.dat", stateText("TRUE", R"(D:\Installed\)", serial, "5000"));
    files.addFile(kCurrentFolder + "setup.par", "AHEADER01\r\nTRUE\r\nMSINTEMP\r\nC:\\Temp\\\r\n");
}

// An older build's cache folder, recorded in Ident.Cache: two state files, one with all its
// companions.
void addOldCache(MemoryCacheSystem& files) {
    files.setRegistry(RegistryRoot::CurrentUser, std::string(kIdentCacheKey) + kTestProduct, "", kOldFolder);
    files.addFile(kOldFolder + "instance.dat", "x");
    files.addFile(kOldFolder + "aaa.dat", stateText("TRUE", R"(D:\Wrong\)", "wrong", "1"));
    files.addFile(kOldFolder + "old.dat", stateText("FALSE", R"(D:\Old\)", "old", "1"));
    for (const char* ext : {".exe", ".res", ".msi", ".par"}) files.addFile(kOldFolder + "old" + ext);
}

} // namespace

// Each case runs InitMaintenanceState on a fresh bench and checks which of three sources fill the
// run's variables: a state loaded from the current folder, a state loaded from the old folder, or
// the values the run started with and the defaults.
TEST(InitMaintenanceState, Decisions) {
    struct Case {
        const char* what;
        bool installed;
        // Set as the installed product's package code only when installed is true; comparing it
        // with kTestRevision is what separates maintenance from upgrade.
        std::string packageCode;
        // The value given to the compiler variable LOADOLDDATA; the cases use "", "FALSE" and
        // "TRUE".
        const char* loadOldData;
        bool currentState;
        bool instanceFile;
        bool missingMsi;
        const char* maintenance;
        const char* needsUpgrade;
        const char* newInstance;
        const char* serial;      // which state was loaded: "installed", "old" or none
        const char* target;
        // Both sizes are expected values. A loaded current state yields InstalledSize 5100, that
        // is its predefined 100 plus its Program 5000; without a loaded state it stays 0.
        std::int64_t installedSize;
        std::int64_t programSize;
    };
    // Points worth noting: a lower-cased package code still counts as maintenance. Upgrade with
    // LOADOLDDATA "FALSE" loads nothing and falls back to the default target. Upgrade otherwise
    // loads old.dat ("old"), yet Program keeps the payload's 7000 rather than the old state's 1.
    // An installed product whose installer library is missing gets MAINTENANCE "FALSE".
    const Case cases[] = {
        {"first installation", false, "", "", false, false, false, "FALSE", "FALSE", "FALSE", "", R"(C:\Program Files\Test\)", 0, 7000},
        {"first installation after an earlier run kept its state", false, "", "", true, false, false, "FALSE", "FALSE", "FALSE",
         "installed", R"(D:\Installed\)", 0, 5000},
        {"maintenance: same revision, any letter case", true, text::lower(kTestRevision), "", true, false, false, "TRUE", "FALSE",
         "TRUE", "installed", R"(D:\Installed\)", 5100, 5000},
        {"maintenance without its saved state keeps what was there", true, kTestRevision, "", false, false, false, "TRUE",
         "FALSE", "TRUE", "", R"(D:\Before\)", 0, 7000},
        {"maintenance from an instance copy", true, kTestRevision, "", true, true, false, "TRUE", "FALSE", "FALSE", "installed",
         R"(D:\Installed\)", 5100, 5000},
        {"upgrade the project starts afresh", true, kOldRevision, "FALSE", false, false, false, "FALSE", "TRUE", "TRUE", "",
         R"(C:\Program Files\Test\)", 0, 7000},
        {"upgrade takes over the installed scope, folder and selection by default", true, kOldRevision, "", false, false, false,
         "FALSE", "TRUE", "TRUE", "old", R"(D:\Old\)", 0, 7000},
        {"upgrade taking over the old state with the new sizes", true, kOldRevision, "TRUE", false, false, false, "FALSE", "TRUE",
         "TRUE", "old", R"(D:\Old\)", 0, 7000},
        {"no installer library", true, kTestRevision, "", true, false, true, "FALSE", "FALSE", "FALSE", "installed",
         R"(D:\Installed\)", 0, 5000},
    };
    for (const auto& c : cases) {
        CacheBench b;
        // Payload default for Program. Cases that load the current state expect 5000 instead;
        // every other case expects this 7000.
        b.setup.payload.componentSizes = TextList{"PROGRAM", "7000"};
        b.setup.payload.compilerVariables = TextList{"LOADOLDDATA", c.loadOldData};
        b.setup.components = ComponentModel(b.setup.payload.componentSizes);
        // A sentinel list that shows whether InitMaintenanceState cleared the recorded properties,
        // kept them or replaced them with the loaded setup.par.
        b.recorded = TextList{"LEFT", "OVER"};
        // The "Before" values are defined at initialization so each expectation can tell a kept
        // run value from a loaded or default one.
        b.vars.DefineVariable("TARGETDIR", R"(D:\Before\)", AssignmentOrigin::Initialization);
        b.vars.DefineVariable("STARTMENU", "Before Menu", AssignmentOrigin::Initialization);
        b.vars.DefineVariable("ALLUSERS", "FALSE", AssignmentOrigin::Initialization);
        if (c.installed) {
            b.products.installedProduct = kTestProduct;
            b.products.installedPackageCode = c.packageCode;
        }
        b.products.missingLibrary = c.missingMsi;
        if (c.currentState) addCurrentState(b.files);
        // The old cache is present in every case, so first-installation and maintenance cases also
        // prove it is ignored there.
        addOldCache(b.files);
        // A copy's instance.dat in the setup folder, with CRLF lines for product code, revision
        // and title; with it, maintenance still happens but NEWINSTANCE is expected "FALSE".
        if (c.instanceFile) b.files.addFile(R"(C:\Setup\instance.dat)", std::string(kTestProduct) + "\r\n" + kTestRevision + "\r\nTest\r\n");
        // The cache object works on the bench's variables, components, recorded list and switches,
        // which the checks below read back.
        InstallationCache cache = b.cache();
        InitMaintenanceState(cache);

        EXPECT_EQ(b.var("MAINTENANCE"), c.maintenance) << c.what;
        EXPECT_EQ(b.var("NEEDSUPGRADE"), c.needsUpgrade) << c.what;
        EXPECT_EQ(b.var("NEWINSTANCE"), c.newInstance) << c.what;
        EXPECT_EQ(b.var("SERIAL"), c.serial) << c.what;
        EXPECT_EQ(b.var("TARGETDIR"), c.target) << c.what;
        EXPECT_EQ(b.setup.components.InstalledSize(), c.installedSize) << c.what;
        EXPECT_EQ(b.setup.components.ComponentSize("Program"), c.programSize) << c.what;
        const bool maintenance = std::string(c.maintenance) == "TRUE";
        // (Without a loaded model the interpreter's prologue defines it next.)
        if (!maintenance || !std::string(c.serial).empty()) {
            EXPECT_TRUE(b.setup.components.IsComponentSelected(kPredefinedComponent)) << c.what;
        }
        // A fresh start clears the recorded properties; maintenance takes the saved ones.
        const TextList recorded = !maintenance                  ? TextList{}
                                  : std::string(c.serial).empty() ? TextList{"LEFT", "OVER"}
                                                                  : TextList{"AHEADER01", "TRUE", "MSINTEMP", "C:\\Temp\\"};
        EXPECT_EQ(b.recorded, recorded) << c.what;
        // Only a loaded state supplies "x64"; otherwise the platform mode stays "Win32".
        EXPECT_EQ(b.switches.platformMode, std::string(c.serial).empty() ? "Win32" : "x64") << c.what;
        EXPECT_EQ(b.vars.PersistentVariables(), std::string(c.serial).empty() ? TextList{} : TextList{"SERIAL"}) << c.what;
        // A loaded state gives "Saved Menu". Maintenance without one keeps "Before Menu".
        // Otherwise the expected default is "Test".
        const char* startMenu = !std::string(c.serial).empty() ? "Saved Menu" : maintenance ? "Before Menu" : "Test";
        EXPECT_EQ(b.var("STARTMENU"), startMenu) << c.what;
        // ALLUSERS stays "FALSE" only in maintenance with no loaded state; a loaded state and
        // every non-maintenance path give "TRUE".
        const char* allUsers = !std::string(c.serial).empty() || !maintenance ? "TRUE" : "FALSE";
        EXPECT_EQ(b.var("ALLUSERS"), allUsers) << c.what;
    }
}

// Checks the identity and folder variables InitMaintenanceState derives from the bench's setup,
// rights and any instance.dat.
TEST(InitMaintenanceState, FoldersAndIdentity) {
    {   // An administrator: program files and the machine-wide cache.
        // The default bench runs as administrator, since the second block has to switch that off
        // explicitly.
        CacheBench b;
        InstallationCache cache = b.cache();
        InitMaintenanceState(cache);
        EXPECT_EQ(b.var("PRODUCTCODE"), kTestProduct);
        EXPECT_EQ(b.var("REVISIONCODE"), kTestRevision);
        // ENGINECACHE ends in a backslash, and UNINSTALLLINK is that folder plus setup.exe.
        EXPECT_EQ(b.var("ENGINECACHE"), kCurrentFolder);
        EXPECT_EQ(b.var("UNINSTALLLINK"), kCurrentFolder + "setup.exe");
        // For the default build kind, DATADIR is the data subfolder of the setup folder.
        EXPECT_EQ(b.var("DATADIR"), R"(C:\Setup\data\)");
        EXPECT_EQ(b.var("ALLUSERS"), "TRUE");
    }
    {   // A user without rights: the documents' parent folder and the user's own cache.
        CacheBench b;
        b.system.administrator = false;
        InstallationCache cache = b.cache();
        InitMaintenanceState(cache);
        // The user's target is built from the title "Test" under a folder in the user's profile
        // instead of Program Files.
        EXPECT_EQ(b.var("TARGETDIR"), R"(C:\Users\ann\Test\)");
        EXPECT_EQ(b.var("ALLUSERS"), "FALSE");
        EXPECT_EQ(b.var("ENGINECACHE"), std::string(R"(C:\Users\ann\Local\)") + kTestRevision + "\\");
    }
    {   // Build kind 2 keeps its media in the cache; an instance copy carries its own identity.
        CacheBench b;
        b.setup.payload.buildKind = BuildKind::MediaInCache;
        // The three lines give product code, revision and title. The cache folder is then named by
        // this revision rather than kTestRevision, and the default target by this title.
        b.files.addFile(R"(C:\Setup\instance.dat)", "{11111111-2222-3333-4444-555555555555}\r\n{66666666-0000-0000-0000-000000000000}\r\nSecond Copy\r\n");
        InstallationCache cache = b.cache();
        InitMaintenanceState(cache);
        const std::string folder = R"(C:\ProgramData\{66666666-0000-0000-0000-000000000000}\)";
        EXPECT_EQ(b.var("PRODUCTCODE"), "{11111111-2222-3333-4444-555555555555}");
        EXPECT_EQ(b.var("DATADIR"), folder);
        // The setup's own dataDir field follows the variable, not only DATADIR.
        EXPECT_EQ(b.setup.dataDir, folder);
        EXPECT_EQ(b.setup.payload.title, "Second Copy");
        EXPECT_EQ(b.var("TARGETDIR"), R"(C:\Program Files\Second Copy\)");
    }
    {   // A damaged instance.dat does not blank the product's identity.
        CacheBench b;
        // A file holding one empty line; the product code must stay kTestProduct.
        b.files.addFile(R"(C:\Setup\instance.dat)", "\r\n");
        InstallationCache cache = b.cache();
        InitMaintenanceState(cache);
        EXPECT_EQ(b.var("PRODUCTCODE"), kTestProduct);
    }
}

TEST(CacheOverride, RelocatesTheCacheBeforeTheNextStatement) {
    const std::string root = R"(C:\Override\Cache)";
    // OVERRIDECACHE arrives on the command line, and the script's first statement already reads
    // ENGINECACHE, so the relocation must happen before that statement runs.
    CacheRun run("Set Variable\n  | SEEN\n  | $ENGINECACHE$\n", {"OVERRIDECACHE=" + root});
    ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.message();
    // The override value gets a trailing backslash appended.
    EXPECT_EQ(run.var("OVERRIDECACHE"), root + "\\");
    EXPECT_EQ(run.var("SEEN"), root + "\\" + kTestRevision + "\\");
    EXPECT_EQ(run.var("UNINSTALLLINK"), root + "\\" + kTestRevision + "\\setup.exe");
    // The test folders are made parents first and removed again, the last made first.
    EXPECT_EQ(run.files.createdFolders, (std::vector<std::string>{R"(C:\OVERRIDE)", R"(C:\OVERRIDE\CACHE)"}));
    EXPECT_EQ(run.files.removedFolders, (std::vector<std::string>{R"(C:\OVERRIDE\CACHE)", R"(C:\OVERRIDE)"}));
    EXPECT_FALSE(run.files.FolderExists(root));
}

TEST(CacheOverride, StateUnderTheNewRootIsLoaded) {
    const std::string root = R"(C:\Override)";
    // Here the script sets the override itself, and the next statement reads SERIAL to show the
    // state under the new root was loaded in between.
    CacheRun run("Set Variable\n  | OVERRIDECACHE\n  | " + root + "\n" + "Set Variable\n  | SEEN\n  | $SERIAL$\n");
    // The state file lies under the new root plus the revision folder, the same layout as under
    // the default root.
    run.files.addFile(root + "\\" + kTestRevision + "\\setup.dat", stateText("TRUE", R"(D:\Moved\)", "moved", "1"));
    ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.message();
    EXPECT_EQ(run.var("SEEN"), "moved");
    EXPECT_EQ(run.var("TARGETDIR"), R"(D:\Moved\)");
    EXPECT_TRUE(run.files.FolderExists(root));   // existing folders stay
}

TEST(CacheOverride, MaintenanceKeepsItsChoicesWhenTheNewRootHasNoState) {
    // The installed product's state is loaded from the default root; the new root holds none, so
    // the target, scope and start menu of this run stay as they are.
    CacheRun run("Set Variable\n  | ALLUSERS\n  | FALSE\n"
                 "Set Variable\n  | OVERRIDECACHE\n  | E:\\Moved\n"
                 "Set Variable\n  | SEEN\n  | $TARGETDIR$|$ALLUSERS$|$STARTMENU$|$ENGINECACHE$\n");
    // Same product and revision as installed, with its state at the default root, so MAINTENANCE
    // becomes "TRUE" before the override moves the cache.
    run.products.installedProduct = kTestProduct;
    run.products.installedPackageCode = kTestRevision;
    addCurrentState(run.files);
    ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.message();
    EXPECT_EQ(run.var("MAINTENANCE"), "TRUE");
    // The target and start menu come from the default root's state, ALLUSERS keeps the script's
    // "FALSE", and only ENGINECACHE moves to the new root.
    EXPECT_EQ(run.var("SEEN"), std::string(R"(D:\Installed\|FALSE|Saved Menu|E:\Moved\)") + kTestRevision + "\\");
}

TEST(CacheOverride, Failures) {
    {   // A folder that cannot be made: the override is dropped and the default root stays.
        CacheRun run("Set Variable\n  | SEEN\n  | $ENGINECACHE$\n", {"OVERRIDECACHE=Q:\\Denied\\Cache"});
        // Folder creation is denied at the drive's first level, so no folder at all gets made.
        run.files.unwritable.insert("Q:\\DENIED");
        ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.message();
        // The override variable is blanked, and ENGINECACHE keeps the default folder.
        EXPECT_EQ(run.var("OVERRIDECACHE"), "");
        EXPECT_EQ(run.var("SEEN"), kCurrentFolder);
        EXPECT_TRUE(run.files.createdFolders.empty());
    }
    {   // A bare folder name is an error of the script.
        CacheRun run("Set Variable\n  | OVERRIDECACHE\n  | Cache\nSet Variable\n  | AFTER\n  | ran\n");
        EXPECT_EQ(run.go(), ScriptOutcome::Failed);
        // The script fails at the override statement, so AFTER in the following statement is never
        // set.
        EXPECT_NE(run.message().find(": Unable to create directory"), std::string::npos) << run.message();
        EXPECT_EQ(run.var("AFTER"), "");
    }
}

// Each case runs a script and then compares setup.dat in the current folder before and after,
// along with the fake's record of atomic writes.
TEST(ScriptRunWrapper, SavesTheStateAfterEveryRun) {
    // The SERIAL name carries a suffix; the saved text expected below then holds SERIAL with "new
    // value". The case without the suffix, over a state with no serial, expects no save.
    const std::string setVariables = "Set Variable\n  | SERIAL$QORV$QORV$TRUE\n  | new value\n"
                                     "Set Variable\n  | TARGETDIR\n  | D:\\Elsewhere\\\n";
    // A part number that is not a number ends the script with an error.
    const std::string failing = "Set Variable\n  | P\n  | C:\\x\nExtract Path\n  | P\n  | two\n";
    struct Case {
        const char* what;
        std::string script;
        // stateFile adds the current state before the run. serialInFile is passed to
        // addCurrentState, where nullptr leaves the state without persistent variables. compress
        // is the expected compression of the folder, and saved says whether setup.dat must change.
        bool stateFile;
        const char* serialInFile;
        const char* compress;
        bool saved;
    };
    const Case cases[] = {
        {"an existing state is updated in place", setVariables, true, "installed", "TRUE", true},
        {"also after a failing script", setVariables + failing, true, "installed", "TRUE", true},
        {"without compression", setVariables + "Set Variable\n  | QORV_COMPRESS_INSTALLER_CACHE\n  | FALSE\n", true, "installed",
         "FALSE", true},
        {"no persistent variables: nothing saved", "Set Variable\n  | TARGETDIR\n  | D:\\Elsewhere\\\n", true, nullptr, "TRUE",
         false},
        {"no state yet: nothing to update", setVariables, false, "installed", "", false},
    };
    for (const auto& c : cases) {
        CacheRun run(c.script);
        if (c.stateFile) addCurrentState(run.files, c.serialInFile);
        // When the file is absent, both before and after hold the fake's placeholder text, so the
        // "nothing to update" case compares equal.
        const std::string before = run.files.file(kCurrentFolder + "setup.dat");
        // Only the case with the failing script appended is expected to end Failed; the save still
        // happens there.
        EXPECT_EQ(run.go(), c.script == setVariables + failing ? ScriptOutcome::Failed : ScriptOutcome::Completed) << c.what;
        const std::string after = run.files.file(kCurrentFolder + "setup.dat");
        if (c.saved) {
            // The installed part (target folder) stays; the persistent values are the current ones.
            EXPECT_NE(after.find("D:\\Installed\\\r\nTRUE\r\nSaved Menu\r\n\r\nSERIAL\r\nnew value\r\nQORV64WOW\r\nx64\r\n"),
                      std::string::npos)
                << c.what << "\n" << after;
            // Exactly one atomic write, to setup.dat, is expected.
            EXPECT_EQ(run.files.atomicWrites, std::vector<std::string>{pathKey(kCurrentFolder + "setup.dat")}) << c.what;
        } else {
            EXPECT_EQ(after, before) << c.what;
            EXPECT_TRUE(run.files.atomicWrites.empty()) << c.what;
        }
        if (c.stateFile) {
            // With a state present, the folder is hidden, and it is compressed unless
            // QORV_COMPRESS_INSTALLER_CACHE was set to "FALSE".
            EXPECT_TRUE(run.files.hidden.count(pathKey(kCurrentFolder))) << c.what;
            EXPECT_EQ(run.files.compressed[pathKey(kCurrentFolder)], std::string(c.compress) == "TRUE") << c.what;
        } else {
            EXPECT_FALSE(run.files.FolderExists(kCurrentFolder)) << c.what;   // no empty folder left behind
        }
    }
}

TEST(PatchBuild, LoadsTheInstalledRevisionsState) {
    const std::string oldFolder = std::string(R"(C:\ProgramData\)") + kOldRevision + "\\";
    // The entry the cache writes, and one without quotes.
    for (const std::string& entry : {"\"" + oldFolder + "setup.exe\" REMOVE=TRUE MODIFY=FALSE", oldFolder + "setup.exe"}) {
        CacheRun run("Set Variable\n  | SERIAL$QORV$QORV$TRUE\n  | patched\n");
        run.run.setup.payload.buildKind = BuildKind::Patch;
        // The entry sits under the uninstall key named by the title "Test" in the current user's
        // hive, and the patch locates the installed cache through it.
        run.files.setRegistry(RegistryRoot::CurrentUser, std::string(kUninstallKey) + "Test", "UninstallString", entry);
        run.files.addFile(oldFolder + "setup.dat", stateText("TRUE", R"(D:\Installed\)", "installed", "5000"));
        run.files.addFile(oldFolder + "setup.par", "AOLD\r\nTRUE\r\n");
        // Runs after the script: it checks the old state was loaded (5100, that is 100 plus 5000)
        // and that the all-users cache folder now names the old revision, then saves explicitly so
        // the save lands there.
        run.afterRun = [&entry](Interpreter& in) {
            EXPECT_EQ(in.Components().InstalledSize(), 5100) << entry;
            EXPECT_EQ(in.Cache().CacheFolder(true), std::string(R"(C:\ProgramData\)") + kOldRevision + "\\") << entry;
            in.Cache().SaveAfterScriptRun();
        };
        ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.message();
        EXPECT_EQ(run.var("REVISIONCODE"), kTestRevision) << entry;   // the patch's own revision stays
        EXPECT_EQ(run.var("TARGETDIR"), R"(D:\Installed\)") << entry;
        // The patch's persistent value is written into the old revision's setup.dat.
        EXPECT_NE(run.files.file(oldFolder + "setup.dat").find("SERIAL\r\npatched\r\n"), std::string::npos) << entry;
    }
}

// A cache folder that was there before the run is secured before it is written; when the
// engine cannot vouch for what it held, its media count as absent. Every copy the uninstall
// entry runs is a new file, never one written over in place.
TEST(ApplyChangesCache, FolderThatWasThereIsSecuredFirst) {
    // A record file inside the cache folder; whether it survives shows whether the engine treated
    // the folder's earlier content as kept.
    const std::string marker = kCurrentFolder + "OFFLINE\\" + kTestRevision;
    // Trusted: the cache is written and the marker kept. Resecured: the cache is written but the
    // marker removed. Refused: nothing is written and the marker stays.
    const struct { FolderTrust verdict; bool written; bool markerStays; } cases[] = {
        {FolderTrust::Trusted, true, true},
        {FolderTrust::Resecured, true, false},
        {FolderTrust::Refused, false, true},
    };
    for (const auto& c : cases) {
        CacheBench b;
        b.setup.payload.buildKind = BuildKind::MediaInCache;
        b.vars.DefineVariable("ALLUSERS", "TRUE", AssignmentOrigin::Initialization);
        b.vars.DefineVariable("ROOTDIR", R"(C:\Setup)", AssignmentOrigin::Initialization);
        for (const char* name : {"setup.exe", "setup.msi", "setup.res", "kel.lib"}) b.files.addFile(std::string(R"(C:\Setup\)") + name, name);
        b.files.addFile(marker, "a record");
        // A kel.lib already in the cache folder with other content, so a successful write is
        // visible as the setup folder's copy replacing it.
        b.files.addFile(kCurrentFolder + "kel.lib", "planted");
        b.files.folderVerdicts[pathKey(kCurrentFolder)] = c.verdict;
        const int verdict = static_cast<int>(c.verdict);
        // The three fields are the path of an edited package, the chosen language and whether the
        // run advertises, as the later calls in WriteThenRemove show; an empty path and language
        // mean neither was given.
        EXPECT_EQ(b.cache().WriteInstallationCache({"", "", false}), c.written) << verdict;
        EXPECT_EQ(b.files.file(kCurrentFolder + "kel.lib"), c.written ? "kel.lib" : "planted") << verdict;
        EXPECT_EQ(b.files.FileExists(marker), c.markerStays) << verdict;
    }
    // A copy that cannot take the place of the file there fails the write.
    CacheBench b;
    b.vars.DefineVariable("ALLUSERS", "TRUE", AssignmentOrigin::Initialization);
    b.vars.DefineVariable("ROOTDIR", R"(C:\Setup)", AssignmentOrigin::Initialization);
    for (const char* name : {"setup.exe", "setup.msi", "setup.res", "kel.lib"}) b.files.addFile(std::string(R"(C:\Setup\)") + name, name);
    b.files.addFile(kCurrentFolder + "kel.lib", "planted");
    // The locked file cannot be replaced, so the whole write reports false and the planted content
    // is left as it was.
    b.files.locked.insert(pathKey(kCurrentFolder + "kel.lib"));
    EXPECT_FALSE(b.cache().WriteInstallationCache({"", "", false}));
    EXPECT_EQ(b.files.file(kCurrentFolder + "kel.lib"), "planted");
}

TEST(ApplyChangesCache, WriteThenRemove) {
    CacheBench b;
    // These payload fields reappear as the Publisher, Contact, HelpLink, URLUpdateInfo and
    // Comments values of the uninstall entry checked below.
    b.setup.payload.company = "Maker";
    b.setup.payload.contact = "Desk";
    b.setup.payload.helpLink = "http://help";
    b.setup.payload.updateInfo = "http://update";
    b.setup.payload.comments = "Notes";
    b.setup.payload.buildKind = BuildKind::MediaInCache;
    b.vars.DefineVariable("TITLE", "Test Title", AssignmentOrigin::Initialization);
    // The raw string holds doubled backslashes, yet InstallLocation is expected as D:\App\, so
    // separators are collapsed when the entry is written.
    b.vars.DefineVariable("TARGETDIR", R"(D:\\App\\)", AssignmentOrigin::Initialization);
    b.vars.DefineVariable("ALLUSERS", "TRUE", AssignmentOrigin::Initialization);
    b.vars.DefineVariable("ROOTDIR", R"(C:\Setup)", AssignmentOrigin::Initialization);
    b.vars.DefineVariable("SERIAL", "1234", AssignmentOrigin::Initialization);
    b.vars.AddPersistentVariable("SERIAL");
    // The recorded properties become setup.par line by line.
    b.recorded = TextList{"AHEADER01", "TRUE"};
    b.setup.components.DefineComponent("Program", "", true);
    for (const char* name : {"setup.exe", "setup.msi", "setup.res", "kel.lib"}) b.files.addFile(std::string(R"(C:\Setup\)") + name, name);
    // Passed as the edited package: the cache's setup.msi must take this content, not the setup
    // folder's.
    b.files.addFile(R"(C:\Temp\kel1\setup.msi)", "edited package");
    // A language file already present; a write with no language leaves it absent, and the later
    // advertise write with "German" creates it again.
    b.files.addFile(kCurrentFolder + "setup.lan", "German\r\n");
    // The advertise marker folder; a non-advertise write removes it.
    b.files.addFolder(kCurrentFolder + "__ad");

    InstallationCache cache = b.cache();
    EXPECT_TRUE(cache.WriteInstallationCache({R"(C:\Temp\kel1\setup.msi)", "", false}));
    // A file named by the product code is expected to exist empty. The "<missing>" entries are the
    // fake's placeholder for absent files.
    const struct { const char* name; std::string content; } files[] = {
        {"setup.exe", "setup.exe"},
        {"setup.msi", "edited package"},
        {"setup.res", "setup.res"},
        {"kel.lib", "kel.lib"},
        {"setup.par", "AHEADER01\r\nTRUE\r\n"},
        {"instance.dat", std::string(kTestProduct) + "\r\n" + kTestRevision + "\r\nTest Title\r\n"},
        {kTestProduct, ""},
        {"setup.lan", "<missing>"},   // no language chosen
        {"setup.bmp", "<missing>"},   // optional
    };
    for (const auto& f : files) EXPECT_EQ(b.files.file(kCurrentFolder + f.name), f.content) << f.name;
    EXPECT_NE(b.files.file(kCurrentFolder + "setup.dat").find("Program\r\n$\r\n"), std::string::npos);
    EXPECT_FALSE(b.files.FolderExists(kCurrentFolder + "__ad"));
    // The cache records that it was written during this run.
    EXPECT_TRUE(b.setup.cache.writtenThisRun);

    const std::string titleKey = std::string(kUninstallKey) + "Test Title";
    const std::string engine = kCurrentFolder + "setup.exe";
    // ALLUSERS is "TRUE", so every value is read from LocalMachine. The title key carries the
    // display and support values; the product-code key holds only the bare engine path.
    const struct { std::string key; const char* name; std::string value; } values[] = {
        {titleKey, "DisplayIcon", engine},
        {titleKey, "DisplayName", "Test Title"},
        {titleKey, "UninstallString", "\"" + engine + "\" REMOVE=TRUE MODIFY=FALSE"},
        {titleKey, "ModifyPath", engine},
        {titleKey, "Publisher", "Maker"},
        {titleKey, "Contact", "Desk"},
        {titleKey, "HelpLink", "http://help"},
        {titleKey, "URLUpdateInfo", "http://update"},
        {titleKey, "Comments", "Notes"},
        {titleKey, "InstallLocation", R"(D:\App\)"},
        {std::string(kUninstallKey) + kTestProduct, "UninstallString", engine},
        {std::string(kIdentCacheKey) + kTestProduct, "", kCurrentFolder},
    };
    for (const auto& v : values)
        EXPECT_EQ(b.files.registryValue(RegistryRoot::LocalMachine, v.key, v.name), v.value) << v.key << " " << v.name;

    // An advertise run marks the folder.
    EXPECT_TRUE(cache.WriteInstallationCache({"", "German", true}));
    EXPECT_TRUE(b.files.FolderExists(kCurrentFolder + "__ad"));
    EXPECT_TRUE(cache.WasAdvertised());
    // Without an edited package, the advertise write copies setup.msi from the setup folder again.
    EXPECT_EQ(b.files.file(kCurrentFolder + "setup.msi"), "setup.msi");
    EXPECT_EQ(b.files.file(kCurrentFolder + "setup.lan"), "German\r\n");

    // Removal while the engine runs from the cache: the folder is moved aside (~0 is taken).
    b.files.setRegistry(RegistryRoot::CurrentUser, titleKey, "DisplayName", "Test Title");
    b.files.addFolder(R"(C:\ProgramData\~0)");
    // Because the engine is locked, the folder cannot simply be deleted and is moved to the first
    // free ~N name, here ~1.
    b.files.locked.insert(pathKey(engine));
    cache.RemoveInstallationCache();
    EXPECT_FALSE(b.files.FolderExists(kCurrentFolder));
    EXPECT_EQ(b.files.file(R"(C:\ProgramData\~1\setup.exe)"), "setup.exe");
    EXPECT_EQ(b.files.FileNames(R"(C:\ProgramData\~1)"), std::vector<std::string>{"SETUP.EXE"});
    // Reboot deletions come in order: the engine, kel.lib, and then the moved folder itself.
    EXPECT_EQ(b.files.rebootDeletes, (std::vector<std::string>{R"(C:\PROGRAMDATA\~1\SETUP.EXE)", R"(C:\PROGRAMDATA\~1\KEL.LIB)",
                                                               R"(C:\PROGRAMDATA\~1)"}));
    for (RegistryRoot root : {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser}) {
        EXPECT_FALSE(b.files.hasKey(root, titleKey));
        EXPECT_FALSE(b.files.hasKey(root, std::string(kIdentCacheKey) + kTestProduct));
    }
    // The run's final save leaves the removed cache alone.
    b.files.atomicWrites.clear();
    cache.SaveAfterScriptRun();
    EXPECT_TRUE(b.files.atomicWrites.empty());
    EXPECT_FALSE(b.files.FolderExists(kCurrentFolder));
}

// A run over an installed revision: the recorded properties the run loaded and recorded again
// are written once each (the last value), the replaced revision's folder goes once the new
// entry is written, and a per-user removal leaves no entry under the product code.
TEST(ApplyChangesCache, UpgradeReplacesTheOldRevisionAndKeepsEachPropertyOnce) {
    const std::string oldFolder = std::string(R"(C:\ProgramData\)") + kOldRevision + "\\";
    const std::string titleKey = std::string(kUninstallKey) + "Test Title";
    const std::string codeKey = std::string(kUninstallKey) + kTestProduct;
    struct Case {
        const char* name;
        std::string entryFolder;   // the folder the title's entry names before the run
        std::string instance;      // that folder's instance file
        bool oldFolderGoes;
    };
    // Only the first case removes the named folder: its instance file names this product, and that
    // folder differs from the current one under the cache root. The same revision, another
    // product's folder and a folder outside the cache all survive.
    const Case cases[] = {
        {"another revision of this product", oldFolder, std::string(kTestProduct) + "\r\nX\r\nT\r\n", true},
        {"the same revision", kCurrentFolder, std::string(kTestProduct) + "\r\n", false},
        {"a folder of another product", oldFolder, "{00000000-0000-0000-0000-000000000000}\r\n", false},
        {"a folder outside the cache", std::string(R"(C:\Data\)") + kOldRevision + "\\", std::string(kTestProduct) + "\r\n", false},
    };
    for (const Case& c : cases) {
        // Both scopes are run, and the entry is placed in the matching hive with folders under
        // that scope's cache root.
        for (const bool allUsers : {true, false}) {
            CacheBench b;
            b.vars.DefineVariable("TITLE", "Test Title", AssignmentOrigin::Initialization);
            b.vars.DefineVariable("ALLUSERS", allUsers ? "TRUE" : "FALSE", AssignmentOrigin::Initialization);
            b.vars.DefineVariable("ROOTDIR", R"(C:\Setup)", AssignmentOrigin::Initialization);
            for (const char* name : {"setup.exe", "setup.msi", "setup.res", "kel.lib"})
                b.files.addFile(std::string(R"(C:\Setup\)") + name, name);
            const RegistryRoot hive = allUsers ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser;
            InstallationCache cache = b.cache();
            const std::string current = cache.CacheFolder(allUsers);
            // The entry names the folder the same way, whatever the scope's cache root.
            std::string entryFolder = c.entryFolder;
            if (entryFolder == kCurrentFolder) entryFolder = current;
            else if (entryFolder == oldFolder) entryFolder = ParentFolder(current) + kOldRevision + "\\";
            b.files.addFile(entryFolder + "instance.dat", c.instance);
            b.files.addFile(entryFolder + "setup.exe", "old engine");
            b.files.setRegistry(hive, titleKey, "UninstallString", "\"" + entryFolder + "setup.exe\" REMOVE=TRUE MODIFY=FALSE");
            // Loaded from the old file, then recorded again by this run with a new folder.
            b.recorded = TextList{"AHEADER01", "TRUE", "PHEADER01_1", R"(D:\Old\)", "MSINTEMP", R"(C:\Temp\kel1\)",
                                  "AHEADER01", "TRUE", "PHEADER01_1", R"(D:\New\)", "MSINTEMP", R"(C:\Temp\kel2\)"};

            ASSERT_TRUE(cache.WriteInstallationCache({"", "", false})) << c.name;
            EXPECT_EQ(b.files.file(current + "setup.par"),
                      "AHEADER01\r\nTRUE\r\nPHEADER01_1\r\nD:\\New\\\r\nMSINTEMP\r\nC:\\Temp\\kel2\\\r\n")
                << c.name;
            EXPECT_EQ(b.files.FolderExists(entryFolder), !c.oldFolderGoes) << c.name << " all users " << allUsers;
            EXPECT_TRUE(b.files.FileExists(current + "setup.exe")) << c.name;

            b.setup.cache.writtenThisRun = false;
            cache.RemoveInstallationCache();
            EXPECT_FALSE(b.files.hasKey(hive, titleKey)) << c.name;
            // After removal, neither the title key nor a key under the product code is left in the
            // scope's hive.
            EXPECT_FALSE(b.files.hasKey(hive, codeKey)) << c.name << " all users " << allUsers;
        }
    }
}

TEST(Versions, CompareFieldByField) {
    // Fields compare as numbers, so 1.10 is above 1.9 and 010 equals 10. Missing trailing fields
    // act as zero, making "1.0" equal "1.0.0", while an extra nonzero field ranks higher. Values
    // above 65535 still compare correctly.
    const struct { const char* a; const char* b; int want; } cases[] = {
        {"1.1.0", "1.0.0", 1},  {"1.0.0", "1.1.0", -1}, {"1.0", "1.0.0", 0},   {"1.10.0", "1.9.9", 1},
        {"2", "1.99.99", 1},     {"1.0.0.1", "1.0.0", 1}, {"010.0", "10.0", 0}, {"1.0.65536", "1.0.65535", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareVersions(c.a, c.b), c.want) << c.a << " vs " << c.b;
        // Swapping the arguments must negate the result.
        EXPECT_EQ(CompareVersions(c.b, c.a), -c.want) << c.b << " vs " << c.a;
    }
}

// An upgrade run whose version is lower than the installed one is refused unless the project
// allows it; a higher, equal or unknown version goes ahead.
TEST(Versions, ADowngradeIsRefused) {
    // installed and own are the installed version and the payload version. needsUpgrade sets
    // NEEDSUPGRADE, allowed sets ALLOWDOWNGRADE, and refused expects a ScriptError.
    const struct { const char* what; const char* installed; const char* own; bool needsUpgrade; bool allowed; bool refused; } cases[] = {
        {"older over newer", "1.1.0", "1.0.0", true, false, true},
        {"the project allows it", "1.1.0", "1.0.0", true, true, false},
        {"newer over older", "1.0.0", "1.1.0", true, false, false},
        {"same version, other revision", "1.0.0", "1.0", true, false, false},
        {"maintenance of the same revision", "1.1.0", "1.0.0", false, false, false},
        {"a version that is no number", "1.1.0", "beta", true, false, false},
    };
    for (const auto& c : cases) {
        CacheBench b;
        b.setup.payload.version = c.own;
        if (c.allowed) b.setup.payload.compilerVariables = TextList{"ALLOWDOWNGRADE", "TRUE"};
        b.products.installedProduct = kTestProduct;
        b.products.installedVersion = c.installed;
        b.vars.DefineVariable("NEEDSUPGRADE", c.needsUpgrade ? "TRUE" : "FALSE", AssignmentOrigin::Initialization);
        b.vars.DefineVariable("TITLE", "Test", AssignmentOrigin::Initialization);
        if (c.refused) {
            try {
                RefuseDowngrade(b.cache());
                ADD_FAILURE() << c.what << ": not refused";
            } catch (const ScriptError& e) {
                // The error text must match DowngradeRefusalText for the title and both versions
                // exactly.
                EXPECT_EQ(std::string(e.what()), DowngradeRefusalText("Test", c.installed, c.own)) << c.what;
            }
        } else {
            EXPECT_NO_THROW(RefuseDowngrade(b.cache())) << c.what;
        }
    }
}

// A maintenance run keeps the installed folder: another TARGETDIR on its command line is
// refused; the same folder, or any folder for a first installation, goes ahead.
TEST(MaintenanceTarget, AnotherFolderIsRefused) {
    const struct { const char* what; const char* maintenance; const char* given; bool refused; } cases[] = {
        {"another folder", "TRUE", R"(E:\Elsewhere)", true},
        {"the same folder, other letter case and backslash", "TRUE", R"(d:\installed)", false},
        {"no folder given", "TRUE", nullptr, false},
        {"a first installation", "FALSE", R"(E:\Elsewhere)", false},
    };
    for (const auto& c : cases) {
        CacheBench b;
        b.vars.DefineVariable("MAINTENANCE", c.maintenance, AssignmentOrigin::Initialization);
        b.vars.DefineVariable("TITLE", "Test", AssignmentOrigin::Initialization);
        // The installed folder is read from InstallLocation under the title's uninstall entry in
        // LocalMachine.
        b.files.setRegistry(RegistryRoot::LocalMachine, std::string(kUninstallKey) + "Test", "InstallLocation", R"(D:\Installed\)");
        if (c.given) b.setup.commandLine.assignments = TextList{"TARGETDIR", c.given};
        if (c.refused) {
            try {
                RefuseUnsafeRun(b.cache());
                ADD_FAILURE() << c.what << ": not refused";
            } catch (const ScriptError& e) {
                EXPECT_EQ(std::string(e.what()), TargetChangeRefusalText("Test", R"(D:\Installed\)")) << c.what;
            }
        } else {
            EXPECT_NO_THROW(RefuseUnsafeRun(b.cache())) << c.what;
        }
    }
}

TEST(MaintenanceTarget, ASecondSetupOfTheProductIsRefused) {
    CacheBench b;
    b.vars.DefineVariable("TITLE", "Test", AssignmentOrigin::Initialization);
    EXPECT_NO_THROW(RefuseUnsafeRun(b.cache()));
    // When the run is allowed, the failure exit code stays 0; it is set only on refusal.
    EXPECT_EQ(b.setup.failureExitCode, 0);
    // The fake now reports another running setup, so the same call must throw AnotherRunText.
    b.products.anotherRun = true;
    try {
        RefuseUnsafeRun(b.cache());
        ADD_FAILURE() << "not refused";
    } catch (const ScriptError& e) {
        EXPECT_EQ(std::string(e.what()), AnotherRunText("Test"));
    }
    // Deployment tools read 1618 as "another installation in progress".
    EXPECT_EQ(b.setup.failureExitCode, kExitAnotherSetupRunning);
}
