// The server-side commands through the interpreter with a fake server and fake programs: what
// shares and access changes are asked for, the .NET tools' command lines and their fallback to
// the older framework, the deferred .NET and ODBC statements' properties, and the IIS commands
// against a fake metabase.
#include <gtest/gtest.h>

#include "msi/installer_session.h"
#include "msi_fakes.h"
#include "program_fakes.h"
#include "script/commands/server_rules.h"
#include "script_harness.h"
#include "server_fakes.h"

using namespace velmora;
using namespace velmora::testing;
using namespace velmora::commands::server;
using platform::SecurityObjectKind;

namespace {

// Builds one statement in the script's text form: the command name on its own line, an optional "
// header: " line, then one "  | " line per parameter. For example, S("Delete Share", {"Logs"})
// gives "Delete Share\n  | Logs\n". An empty header adds no line at all.
std::string S(const std::string& name, const std::vector<std::string>& params, const std::string& header = "") {
    std::string out = name + "\n";
    if (!header.empty()) out += "  header: " + header + "\n";
    for (const auto& p : params) out += "  | " + p + "\n";
    return out;
}

// Fixes the Windows folder at C:\Windows\, so every .NET tool path expected below begins with
// C:\Windows\Microsoft.NET\Framework\.
class WindowsFolder : public FakeSystem {
public:
    std::string windowsFolder() const override { return "C:\\Windows\\"; }
};

// A script run wired to a fake server, fake programs and the fixed Windows folder. By default it
// runs with "/s". Tests set up the fakes first and then call go().
struct ServerRun : ScriptRun {
    FakeServer server;
    FakePrograms programs;
    WindowsFolder windows;
    PendingProperties pending;
    msi::InstallerSession* installer = nullptr;
    explicit ServerRun(const std::string& script, std::vector<std::string> arguments = {"/s"})
        : ScriptRun(script, std::move(arguments)) {
        // Sets the fake programs' run time to zero, so each waited-for run returns at once.
        programs.runTime = std::chrono::milliseconds(0);
    }
    // Connects the fakes only when the run starts, so fields set after construction still count,
    // such as installer in the Remove Assemblies test. The interpreter is local, so its pending
    // properties are copied out before it is destroyed.
    ScriptOutcome go() {
        machine = &windows;
        ScriptRun::server = &server;
        ScriptRun::programs = &programs;
        ScriptRun::installer = installer;
        Interpreter interpreter(setup, vars, services(), "C:\\Temp\\kel1\\setup.msi");
        outcome = interpreter.RunScript();
        pending = interpreter.Pending();
        return outcome;
    }
    // Returns the first platform message, or an empty string if the run reported none.
    std::string error() const { return platform.messages.empty() ? "" : platform.messages[0]; }
    // Formats each recorded program start as "file [parameters] in folder", then " hidden" and "
    // wait" when those flags are set. The .NET expectations are written in this form.
    std::vector<std::string> shellRuns() const {
        std::vector<std::string> out;
        for (const auto& r : programs.runs)
            out.push_back(r.file + " [" + r.parameters + "] in " + r.folder + (r.hidden ? " hidden" : "") +
                          (r.wait ? " wait" : ""));
        return out;
    }
    // Lists the pending properties as name=value. Entries whose value is exactly "FALSE" are
    // skipped, so only the set properties are compared. Values are read by the same index as
    // names.
    std::vector<std::string> queued() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < pending.names.size(); ++i)
            if (pending.values[i] != "FALSE") out.push_back(pending.names[i] + "=" + pending.values[i]);
        return out;
    }
};

// Set Access Control's sixteen parameters from the object, the account and the flags.
std::vector<std::string> accessParameters(const std::string& object, const std::string& account, const std::string& flags) {
    // Builds sixteen parameters: the object, then fifteen more. Slot 4 of the fifteen is the
    // account; the others read flags in order, skipping over the account. The flags string
    // therefore needs fourteen characters, and at() throws if it is shorter. For "10001110001100",
    // slots 0 to 3 read characters 0 to 3, slot 4 is the account, and slots 5 to 14 read
    // characters 4 to 13.
    std::vector<std::string> p{object};
    for (std::size_t i = 0; i < 15; ++i) {
        if (i == 4) p.push_back(account);
        else p.push_back(flags.at(i < 4 ? i : i - 1) == '1' ? "TRUE" : "FALSE");
    }
    return p;
}

} // namespace

// Hive aliases are matched without regard to case and renamed to the security layer's root names.
// An unknown root is only upper-cased, and the rest of the path is kept as given.
TEST(ServerRules, RegistryNamesOfTheSecurityLayer) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(HKLM\Software\Velmora)", R"(MACHINE\Software\Velmora)"},
        {R"(HKEY_LOCAL_MACHINE\Software)", R"(MACHINE\Software)"},
        {R"(hkey_current_user\Env)", R"(CURRENT_USER\Env)"},
        {R"(HKCU\Env)", R"(CURRENT_USER\Env)"},
        {R"(User\x)", R"(CURRENT_USER\x)"},
        {R"(HKU\.DEFAULT)", R"(USERS\.DEFAULT)"},
        {R"(HKCR\.txt)", R"(CLASSES_ROOT\.txt)"},
        {R"(Classes\.txt)", R"(CLASSES_ROOT\.txt)"},
        {R"(HKCC\System)", R"(CONFIG\System)"},
        {R"(Current_Config\System)", R"(CONFIG\System)"},
        {R"(Machine)", R"(MACHINE)"},
        {R"(other\Path\Kept)", R"(OTHER\Path\Kept)"},
    };
    // Streaming the input makes a failure name the case that broke.
    for (const auto& [in, want] : cases) EXPECT_EQ(securityRegistryName(in), want) << in;
}

TEST(ServerRules, AccessChangePlans) {
    // No kind chosen: nothing to change.
    EXPECT_FALSE(accessChange({}, "C:\\x", ""));

    // Both kinds are set here, to show that the registry key is the one that takes effect.
    AccessFlags f;
    f.fileOrFolder = f.registryKey = true;   // the last kind chosen wins
    f.grant = f.everyone = f.grantRead = f.grantFull = true;
    auto change = accessChange(f, R"(HKLM\Software\V)", "");
    ASSERT_TRUE(change);
    EXPECT_EQ(change->kind, SecurityObjectKind::RegistryKey);
    EXPECT_EQ(change->object, R"(MACHINE\Software\V)");
    ASSERT_EQ(change->steps.size(), 2u);   // read, then full replacing it
    EXPECT_EQ(change->steps[0].entries, (std::vector<AccessEntrySpec>{{0x1200A9, 0x3}}));
    EXPECT_EQ(change->steps[1].entries, (std::vector<AccessEntrySpec>{{0x1F01FF, 0x3}}));
    // The step's account comes from the everyone flag.
    EXPECT_EQ(change->steps[1].account, Account::Everyone);

    // Accounts in their order; a printer's levels, full with a second entry for its jobs.
    AccessFlags p;
    // Three account flags at once give one step per account. They come in the fixed order current
    // user, authenticated users, named, and the named account's name is carried on the change.
    p.printer = p.grant = p.namedAccount = p.authenticatedUsers = p.currentUser = p.grantFull = true;
    change = accessChange(p, "Printer1", "DOMAIN\\ops");
    ASSERT_TRUE(change);
    ASSERT_EQ(change->steps.size(), 3u);
    EXPECT_EQ(change->steps[0].account, Account::CurrentUser);
    EXPECT_EQ(change->steps[1].account, Account::AuthenticatedUsers);
    EXPECT_EQ(change->steps[2].account, Account::Named);
    EXPECT_EQ(change->steps[2].entries, (std::vector<AccessEntrySpec>{{0xF000C, 0}, {0xF0010, 0x9}}));
    EXPECT_EQ(change->accountName, "DOMAIN\\ops");
    // With read instead of full, the printer gets a single entry instead of the two that full
    // control gives.
    p.grantFull = false;
    p.grantRead = true;
    EXPECT_EQ(accessChange(p, "Printer1", "")->steps[0].entries, (std::vector<AccessEntrySpec>{{0x20008, 0}}));

    // Resets: an empty list wins over no list; without either nothing is planned.
    AccessFlags r;
    // A share with both reset flags set, to show which one takes precedence.
    r.share = r.resetEmpty = r.resetNone = true;
    EXPECT_EQ(accessChange(r, "Data", "")->steps.at(0).kind, AccessStep::Kind::MakeEmpty);
    r.resetEmpty = false;
    EXPECT_EQ(accessChange(r, "Data", "")->steps.at(0).kind, AccessStep::Kind::RemoveList);
    r.resetNone = false;
    // A kind is still chosen, so a change is returned even though it has no steps; the dereference
    // relies on that.
    EXPECT_TRUE(accessChange(r, "Data", "")->steps.empty());
}

// The share commands record "create folder|name|remark|server" and "delete name|server". A missing
// server part becomes empty, and a trailing "|" means this machine.
TEST(ShareCommands, SplitTheirParametersAndPrepareThem) {
    // Doubled backslashes in the statement text come out single, as C:\Data\Pub shows. Variables
    // are expanded in both the folder and the name.
    ServerRun run(S("Set Variable", {"DIR", R"(C:\\Data)"}) + S("Create Share", {"$DIR$\\\\Pub|", "Pub$DIR$", "Remark"}) +
                  S("Create Share", {R"(C:\Logs|SERVER2)", "Logs", ""}) + S("Delete Share", {"Pub|SERVER2|x"}) +
                  S("Delete Share", {"Logs"}));
    ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.error();
    const std::vector<std::string> want = {
        R"(create C:\Data\Pub|PubC:\Data|Remark|)",   // "folder|" shares on this machine
        R"(create C:\Logs|Logs||SERVER2)",
        "delete Pub|SERVER2|x",
        "delete Logs|",
    };
    EXPECT_EQ(run.server.shares, want);
}

TEST(SetAccessControl, HandsThePlannedChangeToTheSecurityLayer) {
    // The $ROOT$ variable is expanded before the HKLM alias is renamed to MACHINE.
    ServerRun run(S("Set Variable", {"ROOT", "HKLM"}) + S("Set Variable", {"YES", "TRUE"}) +
                  S("Set Access Control", accessParameters(R"($ROOT$\Software\Velmora)", "ops", "1000" "11" "1" "00" "01100")) +
                  S("Set Access Control", accessParameters(R"(C:\x)", "", "1000" "11" "1" "00" "00000")));
    ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.error();
    ASSERT_EQ(run.server.changes.size(), 1u);   // the second chose no kind of object
    const AccessChange& c = run.server.changes[0];
    EXPECT_EQ(c.kind, SecurityObjectKind::RegistryKey);
    EXPECT_EQ(c.object, R"(MACHINE\Software\Velmora)");
    ASSERT_EQ(c.steps.size(), 2u);
    // The last of the two steps carries the full-control mask.
    EXPECT_EQ(c.steps.back().entries.at(0).mask, platform::kFullControl);
}

TEST(DotNetCommands, CommandLinesAndTheFallbackToTheOlderFramework) {
    // codes are the exit codes the fake programs return, one per run in order. want lists every
    // run expected, in order.
    struct Case {
        std::string statement;
        std::deque<std::int32_t> codes;
        std::vector<std::string> want;
    };
    const std::string ngen2 = R"(C:\Windows\Microsoft.NET\Framework\v2.0.50727\ngen.exe)";
    const std::string ngen1 = R"(C:\Windows\Microsoft.NET\Framework\v1.1.4322\ngen.exe)";
    const std::string util2 = R"(C:\Windows\Microsoft.NET\Framework\v2.0.50727\installutil.exe)";
    const std::string util1 = R"(C:\Windows\Microsoft.NET\Framework\v1.1.4322\installutil.exe)";
    const std::string regasm2 = R"(C:\Windows\Microsoft.NET\Framework\v2.0.50727\regasm.exe)";
    const std::string regasm1 = R"(C:\Windows\Microsoft.NET\Framework\v1.1.4322\regasm.exe)";
    // A nonzero or -1 exit from the 2.0 tool leads to the 1.1 tool. Whatever the 1.1 tool returns,
    // even 5 here, the script still completes. Each tool runs hidden and waited for, in the
    // assembly's folder.
    const Case cases[] = {
        // No "|": install; the 2.0 tool succeeds, so the 1.1 one is not run.
        {S("Generate Native Images", {R"($APP$\Lib.dll)"}), {0}, {ngen2 + R"( [install "C:\App\Lib.dll"] in C:\App\ hidden wait)"}}, 
        {S("Generate Native Images", {R"(C:\App\Lib.dll|FALSE)"}), {1, 0},
         {ngen2 + R"( [uninstall "C:\App\Lib.dll"] in C:\App\ hidden wait)", ngen1 + R"( [/delete "C:\App\Lib.dll"] in C:\App\ hidden wait)"}},
        {S("Run .NET Installer Class", {R"($APP$\Svc.dll)", "TRUE"}), {-1, 0},
         {util2 + R"( [ "C:\App\Svc.dll"] in C:\App\ hidden wait)", util1 + R"( [ "C:\App\Svc.dll"] in C:\App\ hidden wait)"}},
        {S("Run .NET Installer Class", {R"(C:\App\Svc.dll)", "$NO$"}), {0}, {util2 + R"( [/u "C:\App\Svc.dll"] in C:\App\ hidden wait)"}},
        // The 2.0 tool missing: the shell reports -1 and the 1.1 tool runs.
        {S("Register Assembly", {R"(C:\App\Com.dll)"}), {-1, 5},
         {regasm2 + R"( [ "C:\App\Com.dll" /silent] in C:\App\ hidden wait)", regasm1 + R"( [ "C:\App\Com.dll" /silent] in C:\App\ hidden wait)"}},
        {S("Register Assembly", {R"(C:\App\Com.dll|false)"}), {0}, {regasm2 + R"( [/unregister "C:\App\Com.dll" /silent] in C:\App\ hidden wait)"}},
    };
    // Each case is a fresh run with APP set to C:\App and NO set to FALSE. This shows that
    // variables are expanded in the path and in the TRUE/FALSE parameter, and that "false" in
    // lower case also uninstalls.
    for (const Case& c : cases) {
        ServerRun run(S("Set Variable", {"APP", R"(C:\App)"}) + S("Set Variable", {"NO", "FALSE"}) + c.statement);
        run.programs.exitCodes = c.codes;
        ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.error();
        EXPECT_EQ(run.shellRuns(), c.want) << c.statement;
    }
}

// Remove Assemblies reads the assemblies from the installer tables. It runs installutil /u with
// "Name,Version=…" in the framework's own folder, not the assembly's.
TEST(DotNetCommands, RemoveAssembliesTriesTheOlderInstallUtilWhenTheNewerFails) {
    const std::string util2 = R"(C:\Windows\Microsoft.NET\Framework\v2.0.50727\installutil.exe)";
    const std::string util1 = R"(C:\Windows\Microsoft.NET\Framework\v1.1.4322\installutil.exe)";
    const std::string in2 = R"( in C:\Windows\Microsoft.NET\Framework\v2.0.50727\ hidden wait)";
    const std::string in1 = R"( in C:\Windows\Microsoft.NET\Framework\v1.1.4322\ hidden wait)";
    struct Case {
        std::deque<std::int32_t> codes;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {{0}, {util2 + " [/u Sample.Core,Version=1.0.0.0]" + in2}},
        {{-1, 0}, {util2 + " [/u Sample.Core,Version=1.0.0.0]" + in2, util1 + " [/u Sample.Core,Version=1.0.0.0]" + in1}},
    };
    for (const Case& c : cases) {
        // The fake installer answers queries whose text matches a key exactly, double spaces
        // included. A query missing from the map has no rows.
        FakeInstallerApi api;
        FakeInstallerHost host;
        msi::InstallerSession session{api, host};
        api.tables["SELECT * FROM  `MsiAssembly`"] = {{std::string("CompA")}};
        const std::string names = "SELECT `Value` FROM  `MsiAssemblyName` WHERE `Component_`='CompA' AND `Name`=";
        api.tables[names + "'Name'"] = {{std::string("Sample.Core")}};
        api.tables[names + "'Version'"] = {{std::string("1.0.0.0")}};
        ServerRun run(S("Remove Assemblies", {}));
        // Set before go(), which is when the run connects the installer session.
        run.installer = &session;
        run.programs.exitCodes = c.codes;
        ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.error();
        EXPECT_EQ(run.shellRuns(), c.want);
    }
}

// Each deferred command exports "A" plus its header as TRUE, and selected parameters as "P" plus
// header plus "_1". The expected list shows that only the install commands export a folder,
// already expanded, such as C:\App\Bin from $APP$\\Bin.
TEST(DeferredServerCommands, ExportTheirParameters) {
    ServerRun run(S("Set Variable", {"APP", R"(C:\App)"}) +
                  S("Install Assembly", {"Sample.dll", "x", R"($APP$\\Bin)", "y"}, "A1A1A1A1") +
                  S("Install ODBC Driver", {"Driver", "d", "e", R"($APP$\Odbc)"}, "B2B2B2B2") +
                  S("Create ODBC DSN", {"Dsn", R"($APP$)"}, "C3C3C3C3"));
    ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.error();
    const std::vector<std::string> want = {"AA1A1A1A1=TRUE", R"(PA1A1A1A1_1=C:\App\Bin)", "AB2B2B2B2=TRUE",
                                           R"(PB2B2B2B2_1=C:\App\Odbc)", "AC3C3C3C3=TRUE"};
    EXPECT_EQ(run.queued(), want);
}

// Without command headers a deferred command cannot name its properties, so the whole script fails
// with the rebuild message. It runs without "/s" here.
TEST(DeferredServerCommands, WithoutAHeaderTheScriptFails) {
    ServerRun run(S("Create ODBC DSN", {"Dsn"}), {});
    // Clears the headers the harness normally provides.
    run.setup.payload.commandHeaders.clear();
    EXPECT_EQ(run.go(), ScriptOutcome::Failed);
    EXPECT_NE(run.error().find("Unable to obtain command headers. Please rebuild your project."), std::string::npos);
}

// "auto" picks the first free site number. Site 1 already exists, so the new site is 2. IISHOST is
// copied into the metabase's host.
TEST(IisCommands, CreateSiteTakesTheFirstFreeNumberAndSetsItUp) {
    ServerRun run(S("Set Variable", {"IISHOST", "web01"}) +
                  S("Create IIS Site", {"Shop", "auto", "10.0.0.1", "shop.test", "80", "443", "120", "TRUE", "TRUE",
                                        "TRUE", "FALSE", "FALSE", "TRUE", "500", "2"}));
    // The existing site must be added before go() so the numbering sees it.
    run.server.metabase.addSite(1, "Default Web Site");
    ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.error();
    EXPECT_EQ(run.server.metabase.host, "web01");
    FakeMetabaseNode* site = run.server.metabase.find(run.server.metabase.service, "IIsWebServer", "2");
    ASSERT_TRUE(site);
    // The TRUE/FALSE parameters are stored as "True" and "False". The log flags give LogType "1"
    // and DontLog "False". Bindings join address, port and host header with colons.
    const std::map<std::string, std::string> want = {
        {"ServerComment", "Shop"}, {"ServerBindings", "10.0.0.1:80:shop.test"}, {"SecureBindings", "10.0.0.1:443:shop.test"},
        {"ConnectionTimeout", "120"}, {"AllowKeepAlive", "True"}, {"LogType", "1"}, {"DontLog", "False"},
        {"MaxConnections", "500"}, {"ServerSize", "2"}};
    EXPECT_EQ(site->properties, want);
    // The order is create the site, enable the ASP extension, save the service, and finally save
    // the site.
    EXPECT_EQ(run.server.metabase.calls,
              (std::vector<std::string>{"W3SVC.Create(IIsWebServer,2)", "W3SVC.EnableWebServiceExtension(ASP)",
                                        "W3SVC.SetInfo()", "2.SetInfo()"}));
}

TEST(IisCommands, VirtualFolderPermissionsPoolsMimeTypesAndAspNet) {
    // The shop folder has protection 2 with pool ShopPool, execute permission 2 and version 0. The
    // second folder's empty name makes it Root, with protection 0, execute permission 1 and
    // version 2.
    ServerRun run(S("Create Virtual Folder", {"shop", R"(C:\Sites\Shop)", "FALSE", "TRUE", "FALSE", "TRUE", "FALSE", "TRUE",
                                              "2|ShopPool", "2|0", "TRUE", "index.htm", "", "TRUE", "FALSE", "TRUE",
                                              ".log=text/plain,.dat", "1"}) +
                  S("Create Virtual Folder", {"", R"(C:\Sites\Root)", "FALSE", "TRUE", "FALSE", "FALSE", "TRUE", "FALSE",
                                              "0|", "1|2", "FALSE", "", "Footer.htm", "TRUE", "FALSE", "FALSE", "", "1"}));
    FakeMetabase& m = run.server.metabase;
    // The virtual folders go under site 1, and the pool needs an AppPools node; both must exist
    // before the run.
    FakeMetabaseNode& site = m.addSite(1, "Default Web Site");
    m.addNode(m.service, "IISApplicationPools", "AppPools");
    ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.error();
    FakeMetabaseNode* shop = m.find(site, "IIsWebVirtualDir", "Root/shop");
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->properties["Path"], R"(C:\Sites\Shop)");
    EXPECT_EQ(shop->properties["DontLog"], "True");
    EXPECT_EQ(shop->properties["AccessScript"], "True");    // execute permission 2: scripts and executables
    EXPECT_EQ(shop->properties["AccessExecute"], "True");
    EXPECT_EQ(shop->properties["AppPoolId"], "ShopPool");
    EXPECT_EQ(shop->properties["AppFriendlyName"], "ShopPool");
    EXPECT_EQ(shop->properties["EnableDocFooter"], "False");
    // A MIME entry without "=" is kept with an empty type, here .dat.
    EXPECT_EQ(shop->mimeMap, (std::vector<std::pair<std::string, std::string>>{{".log", "text/plain"}, {".dat", ""}}));
    FakeMetabaseNode* root = m.find(site, "IIsWebVirtualDir", "Root");
    ASSERT_TRUE(root);
    // Execute permission 1 gives scripts only, so AccessScript is True and AccessExecute is False.
    EXPECT_EQ(root->properties["AccessScript"], "True");
    EXPECT_EQ(root->properties["AccessExecute"], "False");
    EXPECT_EQ(root->properties["DefaultDocFooter"], "Footer.htm");
    // Protection 0 sets no pool on the folder.
    EXPECT_EQ(root->properties.count("AppPoolId"), 0u);
    // Protection 2 is the pooled application; the pool was created and saved; protection 0
    // made no application.
    EXPECT_NE(std::find(m.calls.begin(), m.calls.end(), "Root/shop.AppCreate2(2)"), m.calls.end());
    EXPECT_NE(std::find(m.calls.begin(), m.calls.end(), "ShopPool.SetInfo()"), m.calls.end());
    // Only the shop folder created an application, so exactly one AppCreate2 call was made.
    EXPECT_EQ(std::count_if(m.calls.begin(), m.calls.end(), [](const std::string& c) { return c.find("AppCreate2") != std::string::npos; }), 1);
    // Version "0" registers nothing; version 2 registers the 2.0 script maps for the root.
    EXPECT_EQ(run.shellRuns(), (std::vector<std::string>{
                                   R"(C:\Windows\Microsoft.NET\Framework\v2.0.50727\aspnet_regiis.exe [-s "w3svc/1/Root"] in )"
                                   R"(C:\Windows\Microsoft.NET\Framework\v2.0.50727\ hidden wait)"}));
}

TEST(IisCommands, ControlListIndexAndProperties) {
    // Control IIS Site takes a site number and an action. Site 9 does not exist. "$INDEX$" as the
    // output name still writes INDEX. "missing" names a folder that does not exist, and "two" is
    // not a site number; both write "!ERROR!".
    ServerRun run(S("Control IIS Site", {"1", "3"}) + S("Control IIS Site", {"2", "2"}) + S("Control IIS Site", {"9", "0"}) +
                  S("Get IIS Site List", {"LIST"}) + S("Get IIS Site Index", {"Shop", "$INDEX$"}) +
                  S("Get IIS Site Index", {"Nobody", "NONE"}) +
                  S("Set IIS Property", {"TRUE", "", "2", "", "ServerComment", "Shop Two"}) +
                  S("Get IIS Property", {"TRUE", "", "2", "", "ServerComment", "COMMENT"}) +
                  S("Get IIS Property", {"FALSE", "", "2", "missing", "Path", "FOLDERPATH"}) +
                  S("Get IIS Property", {"TRUE", "", "two", "", "Path", "NOTNUMBER"}) +
                  S("Delete IIS Site", {"abc"}) + S("IIS Anonymous User", {"ANON"}) + S("Delete IIS Site", {"1"}));
    FakeMetabase& m = run.server.metabase;
    m.service.properties["AnonymousUserName"] = "IUSR_TEST";
    // The third argument is the site's initial state in the fake. Site 1's state made continue
    // start it first, and site 2's made pause start it first.
    m.addSite(1, "Default Web Site", 2);
    m.addSite(2, "Shop", 4);
    ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.error();
    // Continue on a running site starts it first; pause on a stopped one too; an unknown site
    // is not controlled.
    const std::vector<std::string> control(m.calls.begin(), m.calls.begin() + 4);
    EXPECT_EQ(control, (std::vector<std::string>{"1.Start()", "1.Continue()", "2.Start()", "2.Pause()"}));
    EXPECT_EQ(run.var("LIST"), "Default Web Site$NEWLINE$Shop");
    EXPECT_EQ(run.var("INDEX"), "2");
    EXPECT_EQ(run.var("NONE"), "0");
    EXPECT_EQ(run.var("COMMENT"), "Shop Two");
    EXPECT_EQ(run.var("FOLDERPATH"), "!ERROR!");
    EXPECT_EQ(run.var("NOTNUMBER"), "!ERROR!");
    // A temporary site 3 gave the inherited account and was deleted again; site 1 went last.
    EXPECT_EQ(run.var("ANON"), "IUSR_TEST");
    // Deleting "abc" made no call. The anonymous-user query created site 3, the first free number,
    // saved it, read the inherited account and deleted it.
    EXPECT_EQ(std::vector<std::string>(m.calls.end() - 4, m.calls.end()),
              (std::vector<std::string>{"W3SVC.Create(IIsWebServer,3)", "3.SetInfo()", "W3SVC.Delete(IIsWebServer,3)",
                                        "W3SVC.Delete(IIsWebServer,1)"}));
    // Site 1 is deleted and the temporary site is removed, which leaves only site 2.
    EXPECT_EQ(m.service.children.size(), 1u);
}

TEST(IisCommands, ListsOfNoSitesAndFailedEnumerations) {
    // With no sites the list variable is overwritten with an empty string, not left at "old".
    ServerRun empty(S("Set Variable", {"LIST", "old"}) + S("Get IIS Site List", {"LIST"}));
    ASSERT_EQ(empty.go(), ScriptOutcome::Completed) << empty.error();
    EXPECT_EQ(empty.var("LIST"), "");

    ServerRun partial(S("Get IIS Site List", {"LIST"}));
    partial.server.metabase.addSite(1, "One");
    partial.server.metabase.addSite(2, "Two");
    // Enumeration fails after the first site. The statement keeps what it had collected and the
    // script still completes.
    partial.server.metabase.enumerationFailsAfter = 1;
    ASSERT_EQ(partial.go(), ScriptOutcome::Completed);
    EXPECT_EQ(partial.var("LIST"), "One");   // what was collected before the failure

    // With the metabase unreachable, a property query gives "!ERROR!" and the anonymous user is
    // empty. Neither ends the script.
    ServerRun unreachable(S("Get IIS Property", {"TRUE", "", "1", "", "Path", "P"}) + S("IIS Anonymous User", {"ANON"}));
    unreachable.server.metabase.reachable = false;
    ASSERT_EQ(unreachable.go(), ScriptOutcome::Completed);
    EXPECT_EQ(unreachable.var("P"), "!ERROR!");
    EXPECT_EQ(unreachable.var("ANON"), "");
}

TEST(IisCommands, ALibraryThatCannotBeWrittenFailsOnlyTheQueries) {
    // The changing commands catch it and go on; the list query lets it end the script.
    ServerRun run(S("Create IIS Site", {"Shop", "1", "", "", "80", "", "0", "FALSE", "FALSE", "FALSE", "FALSE", "TRUE",
                                        "FALSE", "0", "0"}) +
                  S("Get IIS Property", {"TRUE", "", "1", "", "Path", "P"}) + S("Set Variable", {"BEFORE", "ran"}) +
                  S("Get IIS Site List", {"LIST"}) + S("Set Variable", {"AFTER", "ran"}),
                  {});
    run.server.libraryUnwritable = true;
    EXPECT_EQ(run.go(), ScriptOutcome::Failed);
    EXPECT_EQ(run.var("P"), "!ERROR!");
    EXPECT_EQ(run.var("BEFORE"), "ran");
    EXPECT_EQ(run.var("AFTER"), "");
    EXPECT_NE(run.error().find("ahadmin_wrapper.dll"), std::string::npos);
    // The support folder recorded for the unwritable library is the run's temporary folder.
    EXPECT_EQ(run.server.supportDirs.at(0), "C:\\Temp\\kel1\\");   // the support folder's SUPPORTDIR
}

TEST(IisCommands, SystemSettingsAsksTheImplementationForTheAnonymousAccount) {
    // Question 59 asks the IIS implementation that applies, at the run's IIS host (not copied
    // from IISHOST: only the IIS commands copy it).
    ServerRun run(S("Set Variable", {"IISHOST", "web01"}) + S("Get System Settings", {"ANON", "59"}) +
                  S("IIS Anonymous User", {"AFTER"}));
    FakeMetabase& m = run.server.metabase;
    m.service.properties["AnonymousUserName"] = "IUSR_WEB";
    m.addSite(1, "Default Web Site");
    ASSERT_EQ(run.go(), ScriptOutcome::Completed) << run.error();
    EXPECT_EQ(run.var("ANON"), "IUSR_WEB");
    // Site 1 exists, so the temporary site for reading the account is 2. It is deleted again,
    // leaving one child.
    EXPECT_EQ(m.calls.at(0), "W3SVC.Create(IIsWebServer,2)");   // the temporary site, then removed
    EXPECT_EQ(m.service.children.size(), 1u);
    EXPECT_EQ(run.server.supportDirs.at(0), "C:\\Temp\\kel1\\");
    EXPECT_EQ(m.host, "web01");   // the IIS command afterwards copied IISHOST

    ServerRun unreachable(S("Get System Settings", {"ANON", "59"}));
    unreachable.server.metabase.reachable = false;
    ASSERT_EQ(unreachable.go(), ScriptOutcome::Completed);
    EXPECT_EQ(unreachable.var("ANON"), "");
    // The unreachable run never set IISHOST and never ran an IIS command, so the host stays
    // "localhost".
    EXPECT_EQ(unreachable.server.metabase.host, "localhost");

    // A library that cannot be written fails the statement.
    ServerRun unwritable(S("Get System Settings", {"ANON", "59"}) + S("Set Variable", {"AFTER", "ran"}), {});
    unwritable.server.libraryUnwritable = true;
    EXPECT_EQ(unwritable.go(), ScriptOutcome::Failed);
    EXPECT_EQ(unwritable.var("AFTER"), "");
    EXPECT_NE(unwritable.error().find("ahadmin_wrapper.dll"), std::string::npos);
}
