// One installer run through RunInstaller and the worker, with a fake installer and host: the
// property file, the log block, the calls and their order, result codes, busy retries, cancel,
// failures that are not installer results, removal on 9x and patches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>

#include "core/trace_log.h"
#include "msi/install_thread.h"
#include "msi/property_file.h"
#include "msi_fakes.h"
#include "state/variables.h"
#include "state/worker_channel.h"
#include "script_harness.h"

using namespace velmora;
using namespace velmora::msi;
using velmora::testing::FakeInstallerApi;
using velmora::testing::FakeInstallerHost;

namespace {

// Sleeps record the progress text shown while the installer is busy.
class RecordingHost : public FakeInstallerHost {
public:
    explicit RecordingHost(TVariableManager& v) : vars(v) {}
    void Sleep(unsigned ms) override {
        FakeInstallerHost::Sleep(ms);
        busyTexts.push_back(vars.FetchValue("QORV_thProgressText") + "@" + vars.FetchValue("QORV_thProgress"));
        if (cancelAfterSleeps && sleeps.size() == cancelAfterSleeps) vars.StoreValue("QORV_thCancelled", "TRUE");
    }
    TVariableManager& vars;
    std::vector<std::string> busyTexts;
    std::size_t cancelAfterSleeps = 0;
};

struct WorkerRun {
    TVariableManager vars;
    FakeInstallerApi api;
    RecordingHost host{vars};
    InstallerSession session{api, host};
    TraceLog log;
    PendingProperties pending;
    velmora::testing::FakePlatform platform;
    CancelQuestion question;
    RunInstallerArgs args;
    std::string tempDir = R"(C:\Temp\)";

    WorkerRun() {
        vars.StoreValue("ALLUSERS", "TRUE");
        vars.StoreValue("QORV_DISABLE_ROLLBACK", "FALSE");
        vars.StoreValue("TITLE", "Sample");
        vars.StoreValue("SILENT", "true");
        vars.StoreValue("TARGETDIR", R"(C:\Program Files\Sample)");
        args.package = R"(C:\Temp\kel1\setup.msi)";
        args.workingPath = R"(C:\Temp\kel1\Progress.dfm)";
        args.location = R"(C:\Program Files\Sample)";
        args.productCode = "{PRODUCT}";
        args.properties = CommaText(TextList{"A1234ABCD", "TRUE", "P1234ABCD_1", R"($TARGETDIR$\\Bin)"});
        args.variables = vars.VariableSnapshot();
        args.dataFolder = R"(C:\Setup\data\)";
        args.platformMode = "Win32";
        host.folders.push_back(R"(C:\Temp\kel1\)");
        pending.QueuePendingProperty("MSINTEMP", tempDir);
    }
    InstallerRunOutcome run() {
        InstallWorkerContext ctx{session, vars, log, pending, tempDir, "Sample Setup", question};
        return RunInstaller(ctx, platform, args, true, 99);
    }
    std::string propertyFile() const { return host.everWritten.at(tempDir + "{PRODUCT}"); }
};

std::string readUtf16(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    const std::string bytes = s.str();
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) out += bytes[i];
    return out;
}

} // namespace

TEST(InstallThread, FirstInstallRunsThePackageWithItsPropertyString) {
    WorkerRun r;
    const InstallerRunOutcome outcome = r.run();
    EXPECT_EQ(outcome.result, kRunComplete);
    EXPECT_EQ(outcome.errorText, "");
    ASSERT_EQ(r.api.commandLines.size(), 1u);
    EXPECT_EQ(r.api.commandLines[0],
              R"(ADDLOCAL=ALL ALLUSERS=1 ARPSYSTEMCOMPONENT=1 ARPNOREMOVE=1 ARPNOMODIFY=1 ARPNOREPAIR=1 )"
              R"(ARPINSTALLLOCATION="C:\Program Files\Sample" SRCDIR=C:\Setup\data\ )"
              R"(SOURCELIST=C:\Setup\data\;C:\Temp\kel1\ MEDIAPACKAGEPATH=\Setup\ REBOOT=R )");
    // Order of the installer calls around the run.
    std::vector<std::string> order;
    for (const auto& c : r.api.calls)
        if (c.rfind("QueryProductState", 0) == 0 || c.rfind("SetInternalUI", 0) == 0 || c.rfind("SetExternalUI", 0) == 0 ||
            c.rfind("InstallProduct", 0) == 0)
            order.push_back(c);
    // The product's state is asked twice: for the files an installed revision would leave behind
    // (none here), then for the property string.
    EXPECT_EQ(order, (std::vector<std::string>{"QueryProductState:{PRODUCT}", "QueryProductState:{PRODUCT}",
                                               "SetInternalUI:258", "SetExternalUI:32735",
                                               R"(InstallProduct:C:\Temp\kel1\setup.msi)"}));
    EXPECT_FALSE(r.api.called("EnableLog"));   // no log file
    // The pending properties went into the package and are gone.
    EXPECT_TRUE(r.pending.empty());
    using Run = std::pair<std::string, std::vector<std::string>>;
    const Run update("UPDATE `Property` SET `Value` = ? WHERE `Property` = ?", {R"(C:\Temp\)", "MSINTEMP"});
    EXPECT_NE(std::find(r.api.executedWithValues.begin(), r.api.executedWithValues.end(), update),
              r.api.executedWithValues.end());
    EXPECT_EQ(r.api.summaryNumber[15], 8);
    // Property file written, then removed; folders and variables as the run left them.
    EXPECT_TRUE(r.host.written.empty());
    EXPECT_EQ(r.host.cleanedProducts, std::vector<std::string>{"{PRODUCT}"});
    EXPECT_EQ(r.host.currentFolders, (std::vector<std::string>{R"(C:\Start\)", R"(C:\Temp\kel1\)", R"(C:\Start\)"}));
    EXPECT_EQ(r.vars.FetchValue("QORV_thFinished"), "TRUE");
    EXPECT_EQ(r.vars.FetchValue("QORV_thProgressText"), "Windows Installer");
    EXPECT_EQ(r.vars.FetchValue("QORV_thProgress"), "100");
    EXPECT_TRUE(r.session.request.silent);   // from SILENT in any letter case
    EXPECT_EQ(r.session.request.title, "Sample");
    EXPECT_EQ(r.api.openHandles, 0);
}

TEST(InstallThread, PropertyFileRecordsInOrder) {
    WorkerRun r;
    r.run();
    const std::string text = r.propertyFile();
    const std::string head = "SourceDir\r\nC:\\Setup\\data\\\r\n$ex\r\nMEDIAPACKAGEPATH\r\n\\Setup\\\r\n$ex\r\n"
                             "A1234ABCD\r\nTRUE\r\n$ex\r\nP1234ABCD_1\r\nC:\\Program Files\\Sample\\Bin\r\n$ex\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // Variables follow, reserved installer properties left out.
    EXPECT_NE(text.find("TITLE\r\nSample\r\n$ex\r\n"), std::string::npos);
    EXPECT_EQ(text.find("ALLUSERS\r\n"), std::string::npos);

    // Patch runs name the source folder twice instead.
    PropertyFileInput patch;
    patch.patch = true;
    patch.dataFolder = R"(C:\Data\)";
    patch.sourceFolder = R"(C:\Cache\)";
    patch.variables = TextList{"NOTE", "a\r\nb", "REBOOT", "Force"};
    TVariableManager vars;
    EXPECT_EQ(PropertyFileText(patch, vars),
              "SourceDir\r\nC:\\Cache\\\r\n$ex\r\nSRCDIREX\r\nC:\\Cache\\\r\n$ex\r\nNOTE\r\na$NEWLINE$b\r\n$ex\r\n");
}

TEST(InstallThread, LogBlockThenTheInstallersOwnLog) {
    WorkerRun r;
    const std::string path = (std::filesystem::temp_directory_path() / "velmora_msi_log_test.log").string();
    std::remove(path.c_str());
    r.log = TraceLog(path);
    r.log.WriteTraceMarker("    <qorv>");
    r.args.logFile = path;
    r.run();
    const std::string text = readUtf16(path);
    const std::string want = "    <qorv>\r\n=== Sample Setup: Applying Changes @11/12/2026 10:11:12 ===\r\n\r\n*** Variables ***\r\n";
    EXPECT_EQ(text.substr(0, want.size()), want);
    for (const char* part : {"\r\n\r\n*** Properties ***\r\nA1234ABCD,TRUE,P1234ABCD_1,", "*** MSI Database ***\r\nC:\\Temp\\kel1\\setup.msi\r\n\r\n",
                             "*** GUID ***\r\n{PRODUCT}\r\n\r\n", "*** Data Directory ***\r\nC:\\Setup\\data\\\r\n\r\n",
                             "*** Media Directory ***\r\n\\Setup\\\r\n\r\n", "*** MSI Directory ***\r\nC:\\Temp\\kel1\\\r\n\r\n\r\n"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_TRUE(r.api.called("EnableLog:16351:" + path + ":3"));
    std::remove(path.c_str());
}

// The log block shows no password: variables named as secrets are masked, and a property that
// carries one of their values is masked too. Flags named like passwords keep their truth values.
TEST(InstallThread, LogBlockMasksSecrets) {
    WorkerRun r;
    const std::string path = (std::filesystem::temp_directory_path() / "velmora_msi_secrets_test.log").string();
    std::remove(path.c_str());
    r.log = TraceLog(path);
    r.log.secrets().setSecretNames(TextList{"DBSECRET"});
    const std::pair<const char*, const char*> variables[] = {
        {"DBPASSWORD", "Db-Pa55"}, {"sql_pwd", "Sql-Pwd-1"}, {"ADMINPASSWD", "Adm1n"}, {"DBSECRET", "Listed-42"},
        {"SHOWPASSWORD", "TRUE"}, {"EMPTYPASSWORD", ""},
    };
    for (const auto& [name, value] : variables) r.vars.StoreValue(name, value);
    r.args.variables = r.vars.VariableSnapshot();
    r.args.properties = CommaText(TextList{"A1234ABCD", "TRUE", "P1234ABCD_3", "user=sa;pw=Listed-42"});
    r.pending.QueuePendingProperty("P1234ABCD_3", "user=sa;pw=Listed-42");
    r.args.logFile = path;
    r.run();
    // The installer is told to leave that property's value out of its own log.
    const std::pair<std::string, std::vector<std::string>> hidden = {
        "INSERT INTO `Property` ( `Property` , `Value` ) VALUES ( ? , ? )", {"MsiHiddenProperties", "P1234ABCD_3"}};
    EXPECT_NE(std::find(r.api.executedWithValues.begin(), r.api.executedWithValues.end(), hidden), r.api.executedWithValues.end());
    const std::string text = readUtf16(path);
    for (const char* secret : {"Db-Pa55", "Sql-Pwd-1", "Adm1n", "Listed-42"}) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    for (const char* shown : {"DBPASSWORD,********", "sql_pwd,********", "DBSECRET,********", "SHOWPASSWORD,TRUE",
                              "EMPTYPASSWORD,,", "TITLE,Sample", "P1234ABCD_3,user=sa;pw=********"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    // The property file the package's actions read keeps the real values.
    EXPECT_NE(r.propertyFile().find("Listed-42"), std::string::npos);
    std::remove(path.c_str());
}

TEST(InstallThread, ResultCodes) {
    struct Case { std::uint32_t code; const char* lastMessage; int result; const char* error; };
    const Case cases[] = {
        {0, "", kRunComplete, ""},
        {3010, "", kRunCompleteReboot, ""},
        {1641, "", kRunCompleteReboot, ""},
        {1603, "ignored", kRunFailed, "Fatal error during installation"},
        {1620, "", kRunFailed, "General setup failure"},
        {1620, "The package is broken.", kRunFailed, "The package is broken"},
        {1620, "Step 1. Then step 2.", kRunFailed, "Step 1. Then step 2."},
    };
    for (const auto& c : cases) {
        WorkerRun r;
        r.api.installResults = {c.code};
        if (*c.lastMessage) r.api.messages = {{kMessageError << 24, c.lastMessage}};
        const InstallerRunOutcome outcome = r.run();
        EXPECT_EQ(outcome.result, c.result) << c.code;
        EXPECT_EQ(outcome.errorText, c.error) << c.code;
        EXPECT_TRUE(r.host.written.empty());
    }
}

TEST(InstallThread, BusyInstallerIsRetriedWithDots) {
    WorkerRun r;
    r.api.installResults = {1618, 1618, 1618, 1618, 0};
    EXPECT_EQ(r.run().result, kRunComplete);
    EXPECT_EQ(r.api.commandLines.size(), 5u);
    EXPECT_EQ(r.host.sleeps, (std::vector<unsigned>{3141, 3141, 3141, 3141}));
    EXPECT_EQ(r.host.busyTexts, (std::vector<std::string>{"Windows Installer.@100", "Windows Installer..@100",
                                                           "Windows Installer...@100", "Windows Installer.@100"}));
}

TEST(InstallThread, CancelWins) {
    // Cancel while the installer is busy: the retry ends, the result is cancel, the error text stays.
    WorkerRun busy;
    busy.api.installResults = {1618, 1618, 1618};
    busy.host.cancelAfterSleeps = 1;
    const InstallerRunOutcome outcome = busy.run();
    EXPECT_EQ(outcome.result, kRunCancelled);
    EXPECT_EQ(outcome.errorText, "Another installation is already in progress");
    EXPECT_EQ(busy.api.commandLines.size(), 1u);

    // Cancel before the installer call: no call, the property file still goes.
    WorkerRun early;
    early.session.injectedCancel = msi::InjectedCancel::AtStart;
    EXPECT_EQ(early.run().result, kRunCancelled);
    EXPECT_FALSE(early.api.called("InstallProduct"));
    EXPECT_TRUE(early.host.everWritten.count(early.tempDir + "{PRODUCT}"));
    EXPECT_TRUE(early.host.written.empty());

    // Cancel at the first message: the handler answers 2 and the failed run counts as cancelled.
    WorkerRun during;
    during.session.injectedCancel = msi::InjectedCancel::AtFirstMessage;
    during.api.messages = {{kMessageActionStart << 24, "Action 1: A. Starting"}};
    during.api.installResults = {1602};
    EXPECT_EQ(during.run().result, kRunCancelled);
    EXPECT_EQ(during.api.answers, std::vector<int>{2});
}

TEST(InstallThread, TheNextMessageWaitsForTheCancelQuestionAndAYesCancelsAtIt) {
    // The question is open when the installer starts sending; the user answers Yes. Both messages
    // are answered "cancel", the first one included. What the run reports matches the machine: an
    // installer that rolled back gives CANCEL; one that answers success all the same has installed
    // the product, so the run reports its result (the entry and the cache follow) and the log notes
    // the late cancel.
    // Whether the product is there afterwards tells a completed run from a rollback the
    // installer still answered with success.
    struct Case { const char* what; std::uint32_t code; int stateAfter; int result; bool late; };
    const Case cases[] = {
        {"rolled back", 1602, -1, kRunCancelled, false},
        {"rolled back, success answered all the same", 0, -1, kRunCancelled, false},
        {"completed all the same", 0, 5, kRunComplete, true},
        {"completed with a restart all the same", 3010, 5, kRunCompleteReboot, true},
    };
    for (const auto& c : cases) {
        WorkerRun r;
        const std::string logPath = ::testing::TempDir() + "late_cancel.log";
        std::remove(logPath.c_str());
        r.log.setPath(logPath);
        r.api.messages = {{kMessageActionData << 24, "File: a.txt"}, {kMessageActionData << 24, "File: b.txt"}};
        r.api.installResults = {c.code};
        r.api.productStateAfterRun = c.stateAfter;
        std::promise<void> sending;
        r.api.beforeMessages = [&] { sending.set_value(); };
        std::optional<CancelQuestion::Asking> asking(std::in_place, r.question);
        auto run = std::async(std::launch::async, [&] { return r.run(); });
        sending.get_future().wait();
        WorkerChannel(r.vars).SetCancelled(true);   // Yes, handed on before the question closes
        asking.reset();
        const InstallerRunOutcome outcome = run.get();
        EXPECT_EQ(r.api.answers, (std::vector<int>{2, 2})) << c.what;
        EXPECT_EQ(outcome.result, c.result) << c.what;
        EXPECT_EQ(outcome.lateCancel, c.late) << c.what;
        EXPECT_EQ(readUtf16(logPath).find(kLateCancelNote) != std::string::npos, c.late) << c.what;
        std::remove(logPath.c_str());
    }
}

TEST(InstallThread, FailuresThatAreNotInstallerResultsEndTheRun) {
    WorkerRun r;
    r.tempDir = R"(C:\readonly\)";
    const InstallerRunOutcome outcome = r.run();
    EXPECT_EQ(outcome.result, kRunFailed);
    EXPECT_EQ(outcome.errorText, R"(Unable to write file C:\readonly\{PRODUCT})");
    EXPECT_EQ(r.vars.FetchValue("QORV_thFinished"), "TRUE");
    EXPECT_FALSE(r.api.called("InstallProduct"));

    class MissingFunction : public FakeInstallerApi {
        std::uint32_t InstallProduct(const std::string&, const std::string&) override {
            throw InstallerLibraryError("Function not found: msi.dll.MsiInstallProductA");
        }
    };
    WorkerRun m;
    MissingFunction api;
    InstallerSession session(api, m.host);
    InstallWorkerContext ctx{session, m.vars, m.log, m.pending, m.tempDir, "Sample Setup", m.question};
    const InstallerRunOutcome missing = RunInstaller(ctx, m.platform, m.args, true, 0);
    EXPECT_EQ(missing.result, kRunFailed);
    EXPECT_EQ(missing.errorText, "Function not found: msi.dll.MsiInstallProductA");
    EXPECT_TRUE(m.host.written.empty());
}

TEST(InstallThread, MessageHandlerIsRegisteredOnlyDuringTheRun) {
    // Whichever way the run ends, the handler registered before it is back afterwards: a message
    // the installer sends later reaches that one, never the run's handler, which is gone.
    class EarlierHandler : public InstallerMessageSink {
    public:
        int OnInstallerMessage(std::uint32_t, const std::string&) override { return ++seen, 7; }
        int seen = 0;
    };
    struct Case { const char* what; std::uint32_t code; bool throws; int result; };
    const Case cases[] = {
        {"success", 0, false, kRunComplete},
        {"failure", 1603, false, kRunFailed},
        {"exception", 0, true, kRunFailed},
    };
    for (const auto& c : cases) {
        WorkerRun r;
        EarlierHandler earlier;
        r.api.sink = &earlier;
        r.api.installResults = {c.code};
        r.api.installThrows = c.throws;
        r.api.messages = {{0x09000000, "File: readme.txt"}};   // action data, during the run
        EXPECT_EQ(r.run().result, c.result) << c.what;
        EXPECT_EQ(r.api.answers, std::vector<int>{1}) << c.what;   // the run's handler answered
        EXPECT_EQ(r.api.sink, &earlier) << c.what;
        EXPECT_EQ(std::count(r.api.calls.begin(), r.api.calls.end(), "RestoreExternalUI"), 1) << c.what;
        EXPECT_EQ(r.api.calls.back(), "RestoreExternalUI") << c.what;
        EXPECT_EQ(r.api.sendMessage(0x09000000, "late"), 7) << c.what;
        EXPECT_EQ(earlier.seen, 1) << c.what;
    }
}

TEST(InstallThread, BlankFlagsFromShortForms) {
    WorkerRun r;
    r.args.dataFolder = R"(C:\My Setup\data\)";
    r.host.folders.push_back(R"(C:\My Setup\data\)");
    r.host.shortForms[R"(C:\My Setup\data\)"] = R"(C:\MYSETU~1\data\)";
    r.host.shortForms[R"(C:\Temp\kel1\)"] = "";   // no short form: counts as a blank
    r.run();
    ASSERT_EQ(r.api.commandLines.size(), 1u);
    const std::string& p = r.api.commandLines[0];
    EXPECT_NE(p.find(R"(SRCDIR=C:\MYSETU~1\data\ SOURCELIST="C:\MYSETU~1\data\;C:\Temp\kel1\" MEDIAPACKAGEPATH=\MYSETU~1\ )"),
              std::string::npos)
        << p;
}

TEST(InstallThread, RemovalOnThe9xPlatformAndPatches) {
    WorkerRun r;
    r.host.nt = false;
    r.args.install = false;
    r.api.installResults = {3010};
    const InstallerRunOutcome outcome = r.run();
    EXPECT_TRUE(r.api.called("DoAction:INSTALL"));
    EXPECT_FALSE(r.api.called("InstallProduct"));
    EXPECT_EQ(r.api.packageProperties.front(), (std::pair<std::string, std::string>{"ALLUSERS", "1"}));
    EXPECT_EQ(outcome.result, kRunFailed);   // every non-zero result fails on this path

    WorkerRun reboot;
    reboot.host.nt = false;
    reboot.args.install = false;
    reboot.api.modes[kRunModeRebootAtEnd] = true;
    EXPECT_EQ(reboot.run().result, kRunCompleteReboot);

    WorkerRun patch;
    patch.args.patch = true;
    patch.args.install = false;
    patch.args.package = R"(C:\Temp\kel1\setup.msp)";
    patch.session.cachedSourceDir = R"(C:\Setup\data\)";
    patch.api.installResults = {1618};
    EXPECT_EQ(patch.run().result, kRunFailed);   // a patch is not retried
    EXPECT_EQ(patch.api.commandLines, (std::vector<std::string>{R"(ADDLOCAL=ALL ALLUSERS=1 SRCDIR=C:\Setup\data\ SRCDIREX=C:\Setup\data\ )"}));
    EXPECT_EQ(patch.api.sources, (std::vector<std::pair<std::string, std::string>>{{"", R"(C:\Setup\data\)"},
                                                                                   {"DOMAIN\\user", R"(C:\Setup\data\)"}}));
    EXPECT_FALSE(patch.pending.empty());   // a patch run leaves the pending properties queued
}
