// The server-side commands in a setup run under wine64. Wine has no IIS and no .NET Framework
// tools: the IIS commands meet a system without IIS (every query gives its failure answer and
// the script goes on), and the .NET commands start stand-in tools put where the framework keeps
// its own, which record their command lines and end with the exit codes the test chose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "builder/file_io.h"
#include "core/text.h"
#include "wine_setup.h"

using namespace velmora;
using namespace velmora::testing;
namespace fs = std::filesystem;

namespace {

std::string S(const std::string& name, const std::vector<std::string>& params) { return statementText(name, params); }

std::string prefixWindowsFolder() {
    const char* env = std::getenv("WINEPREFIX");
    const std::string prefix = env && *env ? env : std::string(VELMORA_SOURCE_DIR) + "/build/wineprefix";
    return prefix + "/drive_c/windows/";
}

// The stand-in tool as the framework tools of both versions; what was there before comes back
// when the test ends.
class FakeFrameworkTools {
public:
    FakeFrameworkTools() {
        const std::string tool = std::string(VELMORA_WIN64_DIR) + "/tests/velmora-fake-tool.exe";
        for (const char* version : {"v2.0.50727", "v1.1.4322"}) {
            const fs::path folder = prefixWindowsFolder() + "Microsoft.NET/Framework/" + version;
            if (!fs::exists(folder)) {
                fs::create_directories(folder);
                madeFolders_.push_back(folder);
            }
            for (const char* name : {"ngen.exe", "installutil.exe", "regasm.exe"}) {
                const fs::path file = folder / name;
                if (fs::exists(file)) {
                    fs::rename(file, file.string() + ".velmora-saved");
                    saved_.push_back(file);
                }
                fs::copy_file(tool, file);
                placed_.push_back(file);
            }
        }
    }
    ~FakeFrameworkTools() {
        for (const auto& file : placed_) fs::remove(file);
        for (const auto& file : saved_) fs::rename(file.string() + ".velmora-saved", file);
        for (const auto& folder : madeFolders_) fs::remove_all(folder);
    }

private:
    std::vector<fs::path> placed_, saved_, madeFolders_;
};

} // namespace

TEST(ServerCommands, DotNetToolsAndIisQueriesInARealRun) {
    WineSetup setup("server");
    writeText(setup.path("package.msi"), "package");
    writeText(setup.path("guarded.txt"), "x");
    const FakeFrameworkTools tools;
    // The 2.0 regasm fails, so the 1.1 one is tried; the other 2.0 tools succeed.
    writeText(setup.path("v2.0.50727-regasm.exe.exit"), "3");
    const std::string dir = setup.windowsPath("");
    std::string script =
        S("Set Access Control", {dir + "guarded.txt", "TRUE", "FALSE", "FALSE", "FALSE", "", "TRUE", "TRUE", "TRUE", "FALSE",
                                 "FALSE", "TRUE", "FALSE", "FALSE", "FALSE", "FALSE"}) +
        S("Generate Native Images", {dir + "Lib.dll"}) + S("Register Assembly", {dir + "Com.dll"}) +
        S("Run .NET Installer Class", {dir + "Svc.dll", "FALSE"}) + S("Get IIS Site List", {"LIST"}) +
        S("Get IIS Site Index", {"Shop", "INDEX"}) + S("Get IIS Property", {"TRUE", "", "1", "", "ServerComment", "PROP"}) +
        S("IIS Anonymous User", {"ANON"}) + S("Get System Settings", {"SETTING59", "59"}) +
        S("Create IIS Site", {"Shop", "auto", "", "", "80", "", "30", "TRUE", "TRUE", "FALSE", "FALSE", "TRUE", "FALSE",
                              "0", "1"}) +
        S("Control IIS Site", {"1", "0"}) + S("Set Variable", {"AFTER", "ran"});
    for (const char* name : {"LIST", "INDEX", "PROP", "ANON", "SETTING59", "AFTER"})
        script += S("Write to Text File", {dir + "answers.txt", std::string(name) + "=$" + name + "$", "FALSE"});
    setup.build("[product]\ntitle: Server\nproduct-code: {5A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}\n"
                "[build]\npackage: package.msi\n[script]\n" + script);
    ASSERT_EQ(setup.run({"/s"}, {{"VELMORA_FAKE_TOOL_LOG", dir}}), 0);

    const auto got = readAnswers(setup.path("answers.txt"));
    const std::map<std::string, std::string> want = {
        {"LIST", ""}, {"INDEX", "0"}, {"PROP", "!ERROR!"}, {"ANON", ""}, {"SETTING59", ""}, {"AFTER", "ran"}};
    EXPECT_EQ(got, want);

    // The tools ran hidden in the assembly's folder (the current folder has no trailing backslash).
    const std::string folder = dir.substr(0, dir.size() - 1);
    const std::string calls = builder::readFile(setup.path("tool-calls.log"));
    const std::string expected = "v2.0.50727\\ngen.exe in " + folder + ": install \"" + dir + "Lib.dll\"\n" +
                                 "v2.0.50727\\regasm.exe in " + folder + ":  \"" + dir + "Com.dll\" /silent\n" +
                                 "v1.1.4322\\regasm.exe in " + folder + ":  \"" + dir + "Com.dll\" /silent\n" +
                                 "v2.0.50727\\installutil.exe in " + folder + ": /u \"" + dir + "Svc.dll\"\n";
    EXPECT_EQ(calls, expected);
}

// Set Access Control on a registry key as a script runs it: the engine's own registry view
// (the 32-bit one in "Win32" mode), then a program reading the key's list back through the
// system between the statements (Wine keeps a key's list only while its server runs, so the
// list is read within the same run).
TEST(ServerCommands, AccessControlOnARegistryKeyChangesTheKeysList) {
    WineSetup setup("server_acl");
    writeText(setup.path("package.msi"), "package");
    fs::copy_file(std::string(VELMORA_WIN64_DIR) + "/tests/velmora-test-program.exe", setup.path("test-program.exe"));
    const std::string key = "Software\\Velmora\\AclCommand";
    runInPrefix({"reg", "delete", "HKCU\\" + key, "/f"});
    ASSERT_EQ(runInPrefix({"reg", "add", "HKCU\\" + key, "/f"}), 0);
    const std::string dir = setup.windowsPath("");
    // Flags P2-P5 and P7-P16 as a string of 0/1, around the account name P6.
    const auto access = [&](const std::string& object, const std::string& account, const std::string& flags) {
        std::vector<std::string> p{object};
        for (std::size_t i = 0; i < flags.size(); ++i) {
            if (i == 4) p.push_back(account);
            p.push_back(flags[i] == '1' ? "TRUE" : "FALSE");
        }
        return S("Set Access Control", p);
    };
    const auto readBack = [&](int n) {
        return S("Run Program", {dir + "test-program.exe", "TRUE", "acl " + key + " " + dir + "acl" + std::to_string(n) + ".txt",
                                 "TRUE", "READ" + std::to_string(n)});
    };
    //                                                Ev Cu Au Na | Rd Fu Gr E0 N0 Fi Sh Rk Sv Pr
    const std::string script = access("HKCU\\" + key, "", "1000" "101" "00" "00100") + readBack(1) +
                               access("HKEY_CURRENT_USER\\" + key, "Administrators", "0001" "011" "00" "00100") + readBack(2) +
                               access("HKCU\\" + key, "", "0000" "000" "10" "00100") + readBack(3) +
                               access("HKCU\\" + key, "", "0000" "000" "01" "00100") + readBack(4) +
                               access("HKCU\\Software\\Velmora\\NoSuchKey", "", "1000" "101" "00" "00100") +
                               S("Write to Text File", {dir + "answers.txt", "LASTERROR=$LASTERROR$", "FALSE"}) +
                               S("Write to Text File", {dir + "answers.txt", "READ=$READ1$$READ2$$READ3$$READ4$", "FALSE"});
    setup.build("[product]\ntitle: Acl\nproduct-code: {8D4E5F60-7182-4C9D-AEBF-2A3B4C5D6E7F}\n"
                "[build]\npackage: package.msi\n[script]\n" + script);
    ASSERT_EQ(setup.run({"/s"}), 0);
    runInPrefix({"reg", "delete", "HKCU\\" + key, "/f"});

    const auto answers = readAnswers(setup.path("answers.txt"));
    EXPECT_EQ(answers.at("READ"), "0000");
    const auto entries = [&](int n) {
        std::vector<std::string> lines;
        std::istringstream in(builder::readFile(setup.path("acl" + std::to_string(n) + ".txt")));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();   // the program writes CR LF
            lines.push_back(line);
        }
        return lines;
    };
    const auto count = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::count(lines.begin(), lines.end(), line);
    };
    // Everyone read, inherited by sub-keys; then the Administrators full beside it.
    const auto first = entries(1);
    EXPECT_EQ(count(first, "S-1-1-0 1200A9 3"), 1) << ::testing::PrintToString(first);
    const auto second = entries(2);
    EXPECT_EQ(count(second, "S-1-1-0 1200A9 3"), 1) << ::testing::PrintToString(second);
    EXPECT_EQ(count(second, "S-1-5-32-544 1F01FF 3"), 1) << ::testing::PrintToString(second);
    // Reset to an empty list (no entries), then to no list.
    EXPECT_EQ(entries(3), std::vector<std::string>{});
    EXPECT_EQ(entries(4), std::vector<std::string>{"no list"});
    // A key that does not exist is reported, not passed over.
    EXPECT_NE(answers.at("LASTERROR").find("NoSuchKey"), std::string::npos) << answers.at("LASTERROR");
}

// A generated package with a service, service controls, an ODBC driver and data source and a
// private assembly, installed and removed again through Wine's msi.dll. Wine's service manager
// and ODBC installer are real, and so is the service (a test program that records how it was
// started); the driver's setup library is a stand-in that records the data sources it is asked
// to add.
TEST(ServerCommands, GeneratedPackageInstallsAndRemovesServicesOdbcAndAssemblies) {
    const std::string productCode = "{6B2C3D4E-5F60-4A7B-8C9D-0E1F2A3B4C5D}";
    WineSetup setup("server_package");
    fs::create_directories(setup.path("files"));
    fs::copy_file(std::string(VELMORA_WIN64_DIR) + "/tests/velmora-test-service.exe", setup.path("files/svc.exe"));
    writeText(setup.path("files/readme.txt"), "readme");
    writeText(setup.path("asm/Velmora.Lib.dll"), "assembly");
    fs::create_directories(setup.path("odbc"));
    fs::copy_file(std::string(VELMORA_WIN64_DIR) + "/tests/fake-odbc-setup.dll", setup.path("odbc/fake-odbc-setup.dll"));
    setup.build(R"([product]
title: Server Package
product-code: )" + productCode + R"(
revision-code: {7C3D4E5F-6071-4B8C-9DAE-1F2A3B4C5D6E}
[script]
Set Variable
  | SVC
  | VelmoraTestSvc
Set Variable
  | DEPENDENCIES
  | RpcSs~Tcpip~
Install Files
  header: 1111AAAA
  | files
  | Main
  | $TARGETDIR$
Install Service
  header: 2222BBBB
  executable: $TARGETDIR$\svc.exe
  service-name: $SVC$
  start-type: 3
  display-name: Display of $SVC$
  description: Runs for the test
  reboot-message:
  service-type: 16
  error-control: 1
  load-order-group:
  dependencies: $DEPENDENCIES$
  interactive: FALSE
  vital: TRUE
  account:
  password:
  arguments: --from $TARGETDIR$
Control Service
  header: 3333CCCC
  service-name: VelmoraOldSvc
  arguments:
  start-on-install: FALSE
  stop-on-install: TRUE
  delete-on-install: TRUE
  start-on-remove: FALSE
  stop-on-remove: FALSE
  delete-on-remove: FALSE
  wait: TRUE
Control Service
  header: 7777AAAA
  service-name: $SVC$
  arguments: started-by-control
  start-on-install: TRUE
  stop-on-install: FALSE
  delete-on-install: FALSE
  start-on-remove: FALSE
  stop-on-remove: TRUE
  delete-on-remove: FALSE
  wait: TRUE
Install ODBC Driver
  header: 4444DDDD
  | Velmora Test Driver
  | odbc/fake-odbc-setup.dll
  | 
  | $TARGETDIR$\odbc
  | APILevel=1;FileUsage=0
Create ODBC DSN
  header: 5555EEEE
  | VelmoraDsn
  | Velmora Test Driver
  | 
  | Database=velmora.db;Mode=test
Install Assembly
  header: 6666FFFF
  | asm/Velmora.Lib.dll
  | Velmora.Lib, Version=1.2.3.4, Culture=neutral
  | $TARGETDIR$\lib
  | FALSE
If
  variable: REMOVE
  operator: 0
  value: TRUE
  negate: FALSE
Apply Changes
  | 
  | RESULT
  | FALSE
  | TRUE
Else
Apply Changes
  | 
  | RESULT
  | TRUE
  | FALSE
End
Write to Text File
  | $EXEDIR$result.txt
  | RESULT=$RESULT$
  | FALSE
)");
    const std::string services = R"(HKLM\System\CurrentControlSet\Services\)";
    runInPrefix({"sc", "create", "VelmoraOldSvc", "binPath=", R"(C:\windows\system32\notepad.exe)"});
    ASSERT_NE(registryKeyText(setup, services + "VelmoraOldSvc"), "");
    const std::string target = setup.windowsPath("Target");
    const std::vector<std::pair<std::string, std::string>> env = {{"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"}};

    // Installation.
    ASSERT_EQ(setup.run({"/s", "TARGETDIR=" + target}, env), 0);
    EXPECT_EQ(readAnswers(setup.path("result.txt")).at("RESULT"), "COMPLETE");
    // The package received the statements' activation and exported properties.
    const auto table = [&](const char* name) {
        std::string text = installedPackageTable(setup, productCode, name);
        std::erase(text, '\r');
        return text;
    };
    const std::string properties = table("Property");
    const std::vector<std::string> rows = {"A2222BBBB\tTRUE", "P2222BBBB_1\tVelmoraTestSvc", "P2222BBBB_2\tDisplay of VelmoraTestSvc",
                                  "P2222BBBB_8\t--from " + target, "A3333CCCC\tTRUE", "P3333CCCC_1\tVelmoraOldSvc",
                                  "A4444DDDD\tTRUE", "P4444DDDD_1\t" + target + "\\odbc", "A5555EEEE\tTRUE",
                                  "A6666FFFF\tTRUE", "P6666FFFF_1\t" + target + "\\lib"};
    for (const std::string& row : rows)
        EXPECT_NE(properties.find(row + "\n"), std::string::npos) << row << "\n" << properties;
    // The service is registered with the exported texts and the fixed numbers; the old one is gone.
    const std::string service = registryKeyText(setup, services + "VelmoraTestSvc");
    EXPECT_NE(service.find("\"DisplayName\"=\"Display of VelmoraTestSvc\""), std::string::npos) << service;
    EXPECT_NE(service.find("\"Description\"=\"Runs for the test\""), std::string::npos) << service;
    EXPECT_NE(service.find("svc.exe --from " ), std::string::npos) << service;
    EXPECT_NE(service.find("\"Start\"=dword:00000003"), std::string::npos) << service;
    EXPECT_NE(service.find("\"Type\"=dword:00000010"), std::string::npos) << service;
    // The dependency list the script computed names two services, as a list fixed in the project would.
    EXPECT_NE(service.find("\"DependOnService\"=hex(7):52,00,70,00,63,00,53,00,73,00,00,00,54,00"), std::string::npos) << service;
    EXPECT_EQ(registryKeyText(setup, services + "VelmoraOldSvc"), "");
    // The second control started it with its exported arguments.
    EXPECT_EQ(builder::readFile(setup.path("Target/service-started.txt")),
              "command line: --from " + target + "; start: started-by-control\n");
    EXPECT_TRUE(fs::exists(setup.path("Target/svc.exe")));
    EXPECT_TRUE(fs::exists(setup.path("Target/readme.txt")));
    // The driver is registered with its library in the exported folder; its setup library was
    // asked to add the data source. Wine's installer hands neither the driver's nor the data
    // source's attribute rows on (Windows does), so they are read back from the package.
    std::string driver = registryKeyText(setup, R"(HKLM\Software\ODBC\ODBCINST.INI\Velmora Test Driver)");
    for (std::size_t at = 0; (at = driver.find("\\\\", at)) != std::string::npos; ++at) driver.erase(at, 1);   // .reg escapes
    EXPECT_NE(text::upper(driver).find("\"SETUP\"=\"" + text::upper(setup.windowsPath("Target\\odbc\\fake-odbc-setup.dll"))),
              std::string::npos)
        << driver;
    EXPECT_NE(table("ODBCAttribute").find("D4444DDDD\tAPILevel\t1\n"), std::string::npos);
    EXPECT_NE(table("ODBCSourceAttribute").find("O5555EEEE\tMode\ttest\n"), std::string::npos);
    const std::string calls = builder::readFile(setup.path("Target/odbc/odbc-calls.log"));
    EXPECT_NE(calls.find("|Velmora Test Driver|DSN=VelmoraDsn"), std::string::npos) << calls;
    // The private assembly lies in its exported folder.
    EXPECT_TRUE(fs::exists(setup.path("Target/lib/Velmora.Lib.dll")));

    // Removal, with the same properties given again by the script.
    fs::remove(setup.path("result.txt"));
    ASSERT_EQ(setup.run({"/s", "TARGETDIR=" + target, "REMOVE=TRUE"}, env), 0);
    EXPECT_EQ(readAnswers(setup.path("result.txt")).at("RESULT"), "COMPLETE");
    EXPECT_EQ(registryKeyText(setup, services + "VelmoraTestSvc"), "");
    EXPECT_EQ(registryKeyText(setup, R"(HKLM\Software\ODBC\ODBCINST.INI\Velmora Test Driver)"), "");
    EXPECT_FALSE(fs::exists(setup.path("Target/svc.exe")));
    EXPECT_FALSE(fs::exists(setup.path("Target/lib/Velmora.Lib.dll")));
    EXPECT_FALSE(fs::exists(setup.path("Target/odbc/fake-odbc-setup.dll")));
}
