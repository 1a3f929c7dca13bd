// The installer and deferred system commands as scripts run them: the properties they queue
// and record, headers, localizable names, Apply Changes with its results and the missing-source
// path, Is MSI Setup Installed, Set 64 Bit Mode, Transform Instance, and the pure parts of the
// immediate commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "cache_fakes.h"
#include "msi/installer_session.h"
#include "msi_fakes.h"
#include "script/commands/commands.h"
#include "script_harness.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

// Builds one script statement as text: the command name, an optional header line, then one "  | "
// line per parameter. For example, S("Create Folder", {"x"}, "33") gives "Create Folder\n  header:
// 33\n  | x\n". An empty header writes no header line, so Set Variable statements carry none.
std::string S(const std::string& name, std::vector<std::string> params, const std::string& header = "") {
    std::string out = name + "\n";
    if (!header.empty()) out += "  header: " + header + "\n";
    for (const auto& p : params) out += "  | " + p + "\n";
    return out;
}

// A ScriptRun wired to the installer fakes and an in-memory cache. go() runs the interpreter once
// and keeps its pending properties and per-statement states, so tests can inspect them after the
// interpreter is destroyed.
struct InstallerScript : ScriptRun {
    FakeInstallerApi api;
    FakeInstallerHost host;
    MemoryCacheSystem cacheFiles;   // the uninstall entry and the setup sources' markers
    msi::InstallerSession session{api, host};
    PendingProperties pending;   // what the interpreter left queued
    // Holds one state per statement, indexed from zero in script order. With kTarget first,
    // states[1] belongs to the second statement.
    TextList states;

    // The default arguments {"/s"} make every run silent unless a test passes {}. The temp folder
    // of the working path given in go() is registered with the host's folder list.
    explicit InstallerScript(const std::string& script, std::vector<std::string> args = {"/s"}) : ScriptRun(script, args) {
        setup.tempDir = R"(C:\Temp\)";
        setup.dataDir = R"(C:\Setup\data\)";
        host.folders.push_back(R"(C:\Temp\kel1\)");
    }
    // With clearHeaders set, the payload's command headers are emptied before the run, so any
    // command that needs a header cannot find one.
    ScriptOutcome go(bool clearHeaders = false) {
        if (clearHeaders) setup.payload.commandHeaders.clear();
        // The same memory cache serves as file system, the ScriptRun cache and the cache registry.
        // These pointers are set before services() is read by the Interpreter constructor below.
        files = ScriptRun::cacheFiles = &cacheFiles;
        cacheRegistry = &cacheFiles;
        installer = &session;
        Interpreter interpreter(setup, vars, services(), R"(C:\Temp\kel1\setup.msi)");
        outcome = interpreter.RunScript();
        // Pending properties and statement states are copied out while the interpreter still
        // exists.
        pending = interpreter.Pending();
        states = interpreter.StatementStates();
        return outcome;
    }
    // name=value of every pending entry after the prologue's "FALSE" entries.
    std::vector<std::string> queued() const {
        std::vector<std::string> out;
        // names and values are parallel lists read with the same index. Every entry whose value is
        // exactly "FALSE" is dropped, not only the prologue's.
        for (std::size_t i = 0; i < pending.names.size(); ++i)
            if (pending.values[i] != "FALSE") out.push_back(pending.names[i] + "=" + pending.values[i]);
        return out;
    }
    // at() throws if the host never wrote a file under supportDir followed by the product code.
    std::string propertyFile() const { return host.everWritten.at(setup.supportDir + setup.payload.productCode); }
};

// Sets TARGETDIR to C:\App, so $TARGETDIR$ expands to it in the statements that follow.
const std::string kTarget = S("Set Variable", {"TARGETDIR", R"(C:\App)"});

} // namespace

TEST(DeferredCommands, ExportTheirParametersInTableOrder) {
    // Each header becomes an activation property "A<header>" and parameter properties
    // "P<header>_n". In a parameter, "\\" leaves a single backslash once expanded, so
    // "$TARGETDIR$\\Bin" exports C:\App\Bin.
    InstallerScript run(kTarget + S("Write Registry", {"2", "REG_SZ", R"(Software\Fixed)", "$TARGETDIR$", R"($TARGETDIR$\\Bin)"}, "11111111") +
                        S("Write Registry", {"2", "REG_SZ", R"(Software\Fixed)", "Name", "Value"}, "22222222") +
                        S("Create Folder", {R"($TARGETDIR$\Data)"}, "33333333") +
                        S("Create Shortcut", {"target", " Example Viewer", "folder", "desc", "args", "work"}, "44444444") +
                        S("Create File Type", {"Sample.Doc", "ext", "Sample document", "icon", "cmd"}, "55555555") +
                        S("Advertised File Type", {"Sample.Adv", "x", "Advertised type"}, "66666666") +
                        S("Copy/Move Local Files", {"from", "pattern", "to"}, "77777777") +
                        S("Delete Files", {"gone", "*.tmp", "TRUE", "FALSE"}, "88888888") +
                        S("Edit INI File", {"ini", "f", "a", "sect", "key", "val"}, "99999999") +
                        S("Set Environment", {"NAME", "$TARGETDIR$"}, "AAAAAAAA"));
    ASSERT_EQ(run.go(), ScriptOutcome::Completed) << (run.platform.messages.empty() ? "" : run.platform.messages[0]);
    // Only some parameters are exported, numbered in the order listed here. Create Shortcut
    // exports folder, target, args and work as _1.._4, while its name and description go to the
    // session. The second Write Registry, with literal values only, exports just its activation.
    const std::vector<std::string> want = {
        "A11111111=TRUE", R"(P11111111_2=C:\App)", R"(P11111111_3=C:\App\Bin)",
        "A22222222=TRUE",
        "A33333333=TRUE", R"(P33333333_1=C:\App\Data)",
        "A44444444=TRUE", "P44444444_1=folder", "P44444444_2=target", "P44444444_3=args", "P44444444_4=work",
        "A55555555=TRUE", "P55555555_1=Sample.Doc", "P55555555_2=ext", "P55555555_3=Sample document", "P55555555_4=icon",
        "P55555555_5=cmd",
        "A66666666=TRUE",
        "A77777777=TRUE", "P77777777_1=from", "P77777777_2=to",
        "A88888888=TRUE", "P88888888_1=gone",
        "A99999999=TRUE", "P99999999_1=ini", "P99999999_2=sect", "P99999999_3=key", "P99999999_4=val",
        "AAAAAAAAA=TRUE", R"(PAAAAAAAA_1=C:\App)",
    };
    EXPECT_EQ(run.queued(), want);
    // The prologue queued every activation property as FALSE first.
    EXPECT_EQ(run.pending.names[0], "A11111111");
    EXPECT_EQ(run.pending.values[0], "FALSE");
    // Index 0 is kTarget; indexes 1 through 10 are the ten deferred statements.
    for (std::size_t n = 1; n <= 10; ++n) EXPECT_EQ(run.states[n], "TRUE") << n;
    // The shortcut names are the folder's property name, then short|long file name, then
    // description. " Example Viewer" yields "Examp~1" because its leading blank takes one of the
    // six characters.
    EXPECT_EQ(run.session.shortcutNames, (TextList{"P44444444_1", "Examp~1| Example Viewer", "desc"}));
    // Advertised File Type reports its first parameter twice, then its description.
    EXPECT_EQ(run.session.fileTypeNames, (TextList{"Sample.Adv", "Sample.Adv", "Advertised type"}));
}

TEST(DeferredCommands, ServicesExportTheirNamesAndTexts) {
    // Install Service exports P2, P4, P5, P9, P10, P13, P14, P15 and then P6; "~" separates
    // dependencies and becomes the null token.
    InstallerScript run(kTarget + S("Set Variable", {"SVC", "Sample"}) +
                        S("Control Service", {"$SVC$ Service", R"(-c $TARGETDIR$\x.cfg)", "TRUE"}, "C0C0C0C0") +
                        S("Install Service", {R"($TARGETDIR$\svc.exe)", "$SVC$Svc", "2", "$SVC$ Display", "Runs $SVC$",
                                              "Restart for $SVC$", "16", "1", "Group $SVC$", "RpcSs~$SVC$Base~", "FALSE",
                                              "TRUE", R"(.\$SVC$User)", "pw$SVC$", "--run $SVC$"},
                          "D1D1D1D1"));
    ASSERT_EQ(run.go(), ScriptOutcome::Completed) << (run.platform.messages.empty() ? "" : run.platform.messages[0]);
    // Variables are expanded before export. Control Service exports only its first two parameters,
    // not the trailing "TRUE".
    const std::vector<std::string> want = {
        "AC0C0C0C0=TRUE", "PC0C0C0C0_1=Sample Service", R"(PC0C0C0C0_2=-c C:\App\x.cfg)",
        "AD1D1D1D1=TRUE", "PD1D1D1D1_1=SampleSvc", "PD1D1D1D1_2=Sample Display", "PD1D1D1D1_3=Runs Sample",
        "PD1D1D1D1_4=Group Sample", "PD1D1D1D1_5=RpcSs$NULL$SampleBase$NULL$", R"(PD1D1D1D1_6=.\SampleUser)",
        "PD1D1D1D1_7=pwSample", "PD1D1D1D1_8=--run Sample", "PD1D1D1D1_9=Restart for Sample",
    };
    EXPECT_EQ(run.queued(), want);
    EXPECT_EQ(run.states[2], "TRUE");
    EXPECT_EQ(run.states[3], "TRUE");
}

// The short name is built from the first six characters with blanks dropped, plus "~1", then "|"
// and the whole name unchanged. For " Lead blank", " Lead " becomes "Lead~1".
TEST(DeferredCommands, ShortcutFileNames) {
    EXPECT_EQ(commands::ShortcutFileName("Example Viewer"), "Exampl~1|Example Viewer");
    EXPECT_EQ(commands::ShortcutFileName("Readme"), "Readme~1|Readme");
    EXPECT_EQ(commands::ShortcutFileName(" Lead blank"), "Lead~1| Lead blank");
    EXPECT_EQ(commands::ShortcutFileName("Hello World"), "Hello~1|Hello World");   // the six characters lose their blank
}

TEST(DeferredCommands, MissingHeaderFailsTheStatement) {
    // With headers cleared, each of these header-needing commands fails its statement. The default
    // silent argument means no message is expected.
    for (const char* command : {"Install Files", "Write Registry", "Create Shortcut", "Control Service", "Install Service"}) {
        InstallerScript run(S(command, {"a", "b", "c"}));
        EXPECT_EQ(run.go(true), ScriptOutcome::Failed) << command;
        run.vars.StoreValue("SILENT", "FALSE");
    }
    // Without /s the failure is shown, exactly once, with the rebuild hint.
    InstallerScript shown(S("Install Files", {"a", "b", "c"}), {});
    EXPECT_EQ(shown.go(true), ScriptOutcome::Failed);
    ASSERT_EQ(shown.platform.messages.size(), 1u);
    EXPECT_NE(shown.platform.messages[0].find("Unable to obtain command headers. Please rebuild your project."), std::string::npos);
}

TEST(ApplyChanges, InstallRecordsPropertiesAndReportsComplete) {
    InstallerScript run(kTarget + S("Install Files", {"files", "Main", R"($TARGETDIR$\\Sub)"}, "1A2B3C4D") +
                        S("Apply Changes", {"Progress", "$RESULT$", "TRUE", "FALSE"}));
    ASSERT_EQ(run.go(), ScriptOutcome::Completed);
    EXPECT_EQ(run.var("RESULT"), "COMPLETE");
    EXPECT_EQ(run.var("LASTERROR"), "");
    ASSERT_EQ(run.api.commandLines.size(), 1u);
    // rfind(x, 0) == 0 checks that the command line starts with "ADDLOCAL=ALL ".
    EXPECT_EQ(run.api.commandLines[0].rfind("ADDLOCAL=ALL ", 0), 0u) << run.api.commandLines[0];
    EXPECT_NE(run.api.commandLines[0].find(R"(ARPINSTALLLOCATION="C:\App")"), std::string::npos);
    // Recorded properties reach the property file in order; MSINTEMP was queued and recorded.
    const std::string file = run.propertyFile();
    // The property file holds each entry as name CRLF value CRLF "$ex" CRLF. A1A2B3C4D appears
    // twice, first FALSE from the prologue and then TRUE, in queue order.
    const std::string recorded = "A1A2B3C4D\r\nFALSE\r\n$ex\r\nA1A2B3C4D\r\nTRUE\r\n$ex\r\nP1A2B3C4D_1\r\nC:\\App\\Sub\r\n$ex\r\n"
                                 "MSINTEMP\r\nC:\\Temp\\kel1\\\r\n$ex\r\n";
    EXPECT_NE(file.find(recorded), std::string::npos) << file;
    // The package got the pending entries, the last value of a name winning by insert-then-update.
    using Run = std::pair<std::string, std::vector<std::string>>;
    const Run update("UPDATE `Property` SET `Value` = ? WHERE `Property` = ?", {"C:\\App\\Sub", "P1A2B3C4D_1"});
    EXPECT_NE(std::find(run.api.executedWithValues.begin(), run.api.executedWithValues.end(), update),
              run.api.executedWithValues.end());
    EXPECT_TRUE(run.pending.empty());
    // currentFolders[1] is the folder set while the installer runs.
    EXPECT_EQ(run.host.currentFolders[1], R"(C:\Temp\kel1\)");   // the working path's folder during the run
}

// The install/uninstall flags choose the leading property: TRUE/TRUE and TRUE/FALSE give ADDLOCAL,
// FALSE/FALSE gives ADVERTISE, FALSE/TRUE gives REMOVE. Result codes map as follows: 0 gives
// COMPLETE, 3010 gives REBOOT with REBOOTCOMPUTER=TRUE, and 1603 gives ERROR with a LASTERROR
// text.
TEST(ApplyChanges, ModesAndResults) {
    struct Case { const char* install; const char* uninstall; std::uint32_t code; const char* start; const char* result; };
    const Case cases[] = {
        {"TRUE", "TRUE", 0, "ADDLOCAL=ALL ", "COMPLETE"},
        {"FALSE", "FALSE", 0, "ADVERTISE=ALL ", "COMPLETE"},
        {"FALSE", "TRUE", 0, "REMOVE=ALL ", "COMPLETE"},
        {"TRUE", "FALSE", 3010, "ADDLOCAL=ALL ", "REBOOT"},
        {"TRUE", "FALSE", 1603, "ADDLOCAL=ALL ", "ERROR"},
    };
    for (const auto& c : cases) {
        InstallerScript run(S("Apply Changes", {"Progress", "RESULT", c.install, c.uninstall}));
        // installResults supplies one return code per installer call; each case makes exactly one
        // call.
        run.api.installResults = {c.code};
        ASSERT_EQ(run.go(), ScriptOutcome::Completed);
        EXPECT_EQ(run.var("RESULT"), c.result) << c.install << c.uninstall << c.code;
        ASSERT_EQ(run.api.commandLines.size(), 1u);
        EXPECT_EQ(run.api.commandLines[0].rfind(c.start, 0), 0u) << run.api.commandLines[0];
        EXPECT_EQ(run.var("REBOOTCOMPUTER"), c.code == 3010 ? "TRUE" : "FALSE");
        EXPECT_EQ(run.var("LASTERROR"), c.code == 1603 ? "Fatal error during installation" : "");
    }
}

TEST(ApplyChanges, SourcesNotFoundCancelsWithoutARun) {
    // A maintenance install whose data folder lacks the product's marker, silent: no search.
    InstallerScript run(S("Set Variable", {"MAINTENANCE", "TRUE"}) + S("Apply Changes", {"Progress", "$RESULT$", "TRUE", "FALSE"}));
    ASSERT_EQ(run.go(), ScriptOutcome::Completed);
    EXPECT_EQ(run.var("RESULT"), "CANCEL");
    EXPECT_EQ(run.var("LASTERROR"), "Original setup sources required to complete operation, sources not found");
    // A cancelled source search means the installer is never called.
    EXPECT_TRUE(run.api.commandLines.empty());

    // Interactive: the user picks a folder without the marker, then one whose data folder has it.
    InstallerScript browse(S("Set Variable", {"MAINTENANCE", "TRUE"}) + S("Apply Changes", {"Progress", "RESULT", "TRUE", "FALSE"}), {});
    const std::string code = browse.setup.payload.productCode;
    browse.host.browsed = {std::string(R"(D:\Wrong)"), std::string(R"(E:\Media)")};
    // The marker is a file named after the product code in the chosen folder's data subfolder.
    browse.cacheFiles.addFile(R"(E:\Media\data\)" + code);
    ASSERT_EQ(browse.go(), ScriptOutcome::Completed);
    EXPECT_EQ(browse.var("RESULT"), "COMPLETE");
    // SRCDIR receives the data folder of the accepted pick, followed by the separating blank.
    EXPECT_NE(browse.api.commandLines.at(0).find(R"(SRCDIR=E:\Media\data\ )"), std::string::npos) << browse.api.commandLines[0];

    // The cached source folder comes from the uninstall entry; the /p= switch overrides it.
    InstallerScript cached(S("Apply Changes", {"Progress", "RESULT", "TRUE", "FALSE"}), {"/s", R"(/p=F:\Override)"});
    const std::string titleKey = std::string(kUninstallKey) + "Test";
    cached.cacheFiles.setRegistry(RegistryRoot::LocalMachine, titleKey, "UninstallString",
                                  R"("C:\Cache\{REV}\setup.exe" REMOVE=TRUE MODIFY=FALSE)");
    cached.go();
    EXPECT_EQ(cached.session.cachedSourceDir, R"(f:\override\)");   // the switch's value is lower-cased
    InstallerScript fromEntry(S("Apply Changes", {"Progress", "RESULT", "TRUE", "FALSE"}));
    fromEntry.cacheFiles.setRegistry(RegistryRoot::LocalMachine, titleKey, "UninstallString",
                                     R"("C:\Cache\{REV}\setup.exe" REMOVE=TRUE MODIFY=FALSE)");
    fromEntry.go();
    // Without /p=, the folder of the quoted setup.exe in UninstallString is taken, keeping its
    // trailing backslash.
    EXPECT_EQ(fromEntry.session.cachedSourceDir, R"(C:\Cache\{REV}\)");
}

// A silent maintenance run from the cached setup finds the sources without asking: in the folder
// /p= names (or its data folder), else in the data folder the installed state recorded.
TEST(ApplyChanges, SilentMaintenanceTakesTheSourcesFromTheSwitchOrTheRecordedFolder) {
    const std::string script = S("Set Variable", {"MAINTENANCE", "TRUE"}) + S("Apply Changes", {"Progress", "RESULT", "TRUE", "FALSE"});
    InstallerScript given(script, {"/s", R"(/p=E:\Media)"});
    // The marker is added under the lower-cased path, because the /p= value is lower-cased before
    // the lookup.
    given.cacheFiles.addFile(R"(e:\media\data\)" + given.setup.payload.productCode);
    ASSERT_EQ(given.go(), ScriptOutcome::Completed);
    EXPECT_EQ(given.var("RESULT"), "COMPLETE");
    ASSERT_EQ(given.api.commandLines.size(), 1u);
    EXPECT_NE(given.api.commandLines[0].find(R"(SRCDIR=e:\media\data\ )"), std::string::npos) << given.api.commandLines[0];

    // Not shown here: the data folder recorded by the installed state (this fixture's start-up
    // resets it before the statement runs).
}

TEST(ApplyChanges, AFolderTheInstallerWouldReceiveAlteredIsRefusedWhereverItCameFrom) {
    // The command line, Set Variable and an Install Files destination all reach the installer;
    // '?' is what the entry points leave of characters outside the code page.
    struct Case { const char* route; std::vector<std::string> args; std::string script; const char* folder; };
    const std::string apply = S("Apply Changes", {"Progress", "RESULT", "TRUE", "FALSE"});
    const Case cases[] = {
        {"command line", {"/s", R"(TARGETDIR=C:\App\Sub...)"}, apply, R"(C:\App\Sub...)"},
        {"Set Variable", {"/s"}, S("Set Variable", {"TARGETDIR", R"(C:\????\App)"}) + apply, R"(C:\????\App)"},
        {"Install Files", {"/s"}, kTarget + S("Install Files", {"files", "Main", R"($TARGETDIR$\\Data \\Bin)"}, "1A2B3C4D") + apply,
         R"(C:\App\Data \Bin)"},
        {"window", {}, S("Set Variable", {"TARGETDIR", R"(C:\App.)"}) + apply, R"(C:\App.)"},
    };
    // One log path is reused across cases; each case deletes it before running so the search below
    // sees only that run's text.
    const std::string log = ::testing::TempDir() + "velmora-refused-folder.log";
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("/l=" + log);
        InstallerScript run(c.script, args);
        std::remove(log.c_str());
        run.setup.trace = TraceLog(log, false);   // ANSI, to be read back here
        EXPECT_EQ(run.go(), ScriptOutcome::Failed) << c.route;
        // The folder is refused before any installer call is made.
        EXPECT_TRUE(run.api.commandLines.empty()) << c.route << ": the installer ran";
        const std::string named = "The folder \"" + std::string(c.folder) + "\" cannot be used";
        std::ifstream in(log, std::ios::binary);
        const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(logged.find(named), std::string::npos) << c.route << ": " << logged;
        // A run with windows shows it; a silent one shows nothing (its exit code says it).
        if (c.args.empty()) {   // no /s
            ASSERT_EQ(run.platform.messages.size(), 1u) << c.route;
            EXPECT_NE(run.platform.messages[0].find(named), std::string::npos) << run.platform.messages[0];
        } else {
            EXPECT_TRUE(run.platform.messages.empty()) << c.route;
        }
    }
}

TEST(InstallerCommands, IsInstalledSixtyFourBitModeAndNewInstance) {
    // Only product state 5 reports TRUE; states 1, 3 and -1 all give FALSE.
    for (const auto& [state, want] : std::map<int, std::string>{{5, "TRUE"}, {1, "FALSE"}, {3, "FALSE"}, {-1, "FALSE"}}) {
        InstallerScript run(S("Is MSI Setup Installed", {"{CODE}", "$STATE$"}));
        run.api.productState = state;
        run.go();
        EXPECT_EQ(run.var("STATE"), want) << state;
        EXPECT_TRUE(run.api.called("QueryProductState:{CODE}"));
    }

    struct Mode { std::vector<std::string> params; const char* want; };
    const Mode modes[] = {
        {{"TRUE", "TRUE", "TRUE"}, "x64"}, {{"TRUE", "FALSE", "FALSE"}, "Win32"}, {{"FALSE", "TRUE", ""}, "ia64"},
        {{"true", "true", "true"}, "Win32"},   // unchanged: only exactly TRUE counts
    };
    for (const auto& m : modes) {
        // The statements are Apply Changes, then Set 64 Bit Mode, then Apply Changes again.
        // Summary entry 7 is checked after the second apply.
        InstallerScript run(S("Apply Changes", {"P", "R", "TRUE", "FALSE"}) + S("Set 64 Bit Mode", m.params) +
                            S("Apply Changes", {"P", "R", "TRUE", "FALSE"}));
        run.api.summaryText[7] = "Intel;1033";
        run.go();
        // Only the platform part before ";" changes; the language part 1033 is kept. Win32 leaves
        // "Intel", x64 writes "x64", ia64 writes "Intel64".
        EXPECT_EQ(run.api.summaryText[7], std::string(m.want) == "Win32" ? "Intel;1033"
                                          : std::string(m.want) == "x64" ? "x64;1033" : "Intel64;1033")
            << m.want;
    }

    // Without NEWINSTANCE set to TRUE, Transform Instance keeps the product code and applies no
    // instance transform.
    InstallerScript unchanged(S("Transform Instance", {}));
    const std::string code = unchanged.setup.payload.productCode;
    unchanged.go();
    EXPECT_EQ(unchanged.setup.payload.productCode, code);
    EXPECT_FALSE(unchanged.session.edits.instanceTransform);

    InstallerScript renewed(S("Set Variable", {"NEWINSTANCE", "TRUE"}) + S("Transform Instance", {}) +
                            S("Apply Changes", {"P", "R", "TRUE", "FALSE"}));
    renewed.go();
    // With NEWINSTANCE TRUE the product code is replaced, PRODUCTCODE follows it, and Apply
    // Changes queries the state of the new code.
    EXPECT_EQ(renewed.setup.payload.productCode, "{00000001-AAAA-BBBB-CCCC-DDDDDDDDDDDD}");
    EXPECT_EQ(renewed.var("PRODUCTCODE"), renewed.setup.payload.productCode);
    EXPECT_TRUE(renewed.session.edits.instanceTransform);
    EXPECT_TRUE(renewed.api.called("QueryProductState:{00000001-AAAA-BBBB-CCCC-DDDDDDDDDDDD}"));

    InstallerScript patchBeside(S("Set Variable", {"NEWINSTANCE", "TRUE"}) + S("Transform Instance", {}));
    // A .msp beside the package in the working folder leaves the instance transform off even with
    // NEWINSTANCE TRUE.
    patchBeside.host.files.push_back(R"(C:\Temp\kel1\setup.msp)");
    patchBeside.go();
    EXPECT_FALSE(patchBeside.session.edits.instanceTransform);
}

TEST(ImmediateCommands, FileTreePassesRemoveNestedEmptyFolders) {
    // a\b\c\f.txt with nested folders: the file goes in the first pass and one folder level in
    // each pass after it, deepest first, until a pass changes nothing.
    std::vector<std::string> tree = {R"(T\a\b\c\f.txt)", R"(T\a\b\c)", R"(T\a\b)", R"(T\a)", R"(T\keep.lock)"};
    int lists = 0;
    // Any path without a dot is treated as a folder here.
    auto isFolder = [](const std::string& p) { return p.find('.') == std::string::npos; };
    // The match needs the trailing backslash, so T\a counts as a parent of T\a\b but would not be
    // a parent of T\ab.
    auto hasChildren = [&](const std::string& folder) {
        for (const auto& p : tree)
            if (p.size() > folder.size() && p.compare(0, folder.size() + 1, folder + "\\") == 0) return true;
        return false;
    };
    // RemoveFileTree receives three callbacks: list the tree, delete a file, and remove a folder.
    // Deleting the lock file is refused, so it and T stay. The passes end once a listing shows no
    // change.
    commands::RemoveFileTree({[&] { ++lists; return tree; },
                              [&](const std::string& p) {
                                  if (!isFolder(p) && p.find("lock") == std::string::npos) std::erase(tree, p);
                              },
                              [&](const std::string& p) {
                                  if (isFolder(p) && !hasChildren(p)) std::erase(tree, p);
                              }});
    EXPECT_EQ(tree, std::vector<std::string>{R"(T\keep.lock)"});
    EXPECT_EQ(lists, 5);   // the first list and one after each of the four passes (the last changes nothing)
}

TEST(ImmediateCommands, AddLineToText) {
    // Each added line is CRLF-terminated; with an empty text the result is just that line.
    EXPECT_EQ(commands::AddLineToText("", "only", true), "only\r\n");
    EXPECT_EQ(commands::AddLineToText("a\r\nb\r\n", "c", false), "a\r\nb\r\nc\r\n");
    // With true the line is prepended. Bare LF breaks become CRLF and the last line gains its
    // missing terminator: "a\nb" becomes "z\r\na\r\nb\r\n".
    EXPECT_EQ(commands::AddLineToText("a\nb", "z", true), "z\r\na\r\nb\r\n");
}
