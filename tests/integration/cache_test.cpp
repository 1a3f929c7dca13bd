// The installation cache and the maintenance start under wine64: feature selections through a
// real file, the cache moved by OVERRIDECACHE, the recorded cache location of another revision,
// and the start of a setup whose product Windows Installer reports installed (same revision:
// maintenance; other revision: upgrade). Results come back as bits of the exit code.
#include <gtest/gtest.h>

#include <filesystem>

#include "builder/file_io.h"
#include "components/state_file.h"
#include "wine_setup.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

// The product code goes into every project and every built package; InstalledProduct removes the
// package by it, and kIdentKey ends with it.
const std::string kProduct = "{C4C3E2D1-0B0A-4999-8888-777766665555}";
const std::string kRevision = "{A1B2C3D4-0000-4111-8222-333344445555}";
// Differs from kRevision, so a package or recorded cache folder with this revision is one the
// engine must treat as another revision of the same product.
const std::string kOtherRevision = "{A1B2C3D4-9999-4111-8222-333344445555}";
// Tests write a cache folder as the default value of this key, and remove the key when they end so
// one test's record does not reach the next.
const std::string kIdentKey = "HKCU\\Software\\Ostrand\\Velmora\\Ident.Cache\\" + kProduct;

// Writes one statement in positional form: the name line, then one "  | " line per parameter, so
// S("End") gives just "End\n".
std::string S(const std::string& name, std::vector<std::string> params = {}) {
    std::string out = name + "\n";
    for (const auto& p : params) out += "  | " + p + "\n";
    return out;
}
// Adds bit to CODE when the condition holds (operator 4: equal ignoring letter case).
std::string bitWhen(const std::string& variable, const std::string& value, int bit, const std::string& op = "4") {
    // Each call in a test uses its own power of two, so the exit code is the sum of the checks
    // that held: bits 1, 2, 4 and 8 all holding give 15.
    return S("If", {variable, op, value, "FALSE"}) + S("Mathematics", {"$CODE$", std::to_string(bit), "0", "CODE"}) + S("End");
}
// A script that computes CODE from its checks and ends with it; SERIAL is declared for the
// checks by a kept assignment that never runs.
std::string script(const std::string& body) {
    // CODE must start at 0 before the body's checks add to it; the statement after Terminate with
    // Exit Code is never reached.
    return S("Set Variable", {"CODE", "0"}) + body + S("Terminate with Exit Code", {"$CODE$"}) +
           S("Set Variable", {"SERIAL$QORV$QORV$TRUE", "never"});
}

// The component sizes 100 and 2000 add up to the 2100 that the selections test expects in SPACE;
// the [build] package name is why each test writes or builds package.msi in its setup folder.
std::string project(const std::string& body, const std::string& revision = kRevision) {
    return "[product]\ntitle: Cache Sample\nproduct-code: " + kProduct + "\nrevision-code: " + revision +
           "\n[component-sizes]\nQORV-PREDEF-COMPONENT = 100\nTOOLS = 2000\n"
           "[build]\npackage: package.msi\n[script]\n" + script(body);
}

// timeout ends the Wine run after 240 seconds and kills it 5 seconds later if it is still running,
// so a hung setup fails the test instead of stalling it.
int wine(const std::vector<std::string>& args) {
    std::vector<std::string> command = {"timeout", "-k", "5", "240", VELMORA_WINE_RUN};
    command.insert(command.end(), args.begin(), args.end());
    return builder::runProgram(command, {});
}

// A saved state: Tools deselected, SERIAL kept.
std::string savedState(const std::string& serial) {
    // The first list names the components and the second gives their states in the same order, so
    // Tools is deselected; the last list pairs each size name with its size.
    SavedState state;
    state.components = {TextList{"QORV-PREDEF-COMPONENT", "Tools"}, TextList{"TRUE", "FALSE"}, {}, {}, {},
                        TextList{"QORV-PREDEF-COMPONENT", "100", "TOOLS", "2000"}};
    // The maintenance and override tests compare TARGETDIR with this folder to show that the
    // engine read this state.
    state.targetDir = "C:\\Saved Target\\";
    state.allUsers = "TRUE";
    state.startMenu = "Cache Sample";
    state.dataFolder = "";
    state.persistentVariables = {{"SERIAL", serial}};
    state.platformMode = "Win32";
    state.overrideCache = NameValue{"OVERRIDECACHE", ""};
    return FormatStateText(state);
}

// A Windows Installer package of the product with the given package code, built with wixl.
void buildPackage(const WineSetup& setup, const std::string& name, const std::string& packageCode) {
    // The product Id is kProduct, so the installed package is the product that the project names.
    writeText(setup.path(name + ".wxs"), R"(<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id=")" + kProduct + R"(" Name="Cache Sample" Language="1033" Version="1.0.0" Manufacturer="Velmora Tests"
           UpgradeCode="{C4C3E2D1-1111-4999-8888-777766665555}">
    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Component Id="Main" Guid="{C4C3E2D1-2222-4999-8888-777766665555}">
        <RegistryValue Root="HKLM" Key="Software\VelmoraTests\CacheSample" Name="Installed" Value="1" Type="integer" KeyPath="yes"/>
      </Component>
    </Directory>
    <Feature Id="All" Level="1"><ComponentRef Id="Main"/></Feature>
  </Product>
</Wix>
)");
    // An ASSERT failure here returns from this helper only; the calling test goes on with a
    // missing or partial package.
    ASSERT_EQ(builder::runProgram({"wixl", "-o", setup.path(name), setup.path(name + ".wxs")}, {}), 0);
    // wixl makes up the package code; the revision is what the engine compares.
    ASSERT_EQ(builder::runProgram({"msibuild", setup.path(name), "-s", "Cache Sample", "Velmora Tests", "Intel;1033", packageCode}, {}), 0);
}

// Installs a package for the length of a test; removes it and the Ident.Cache key at the end.
class InstalledProduct {
public:
    // A failed install is recorded as a test failure, but the object is still made, so the
    // destructor still runs its cleanup.
    InstalledProduct(const WineSetup& setup, const std::string& package) {
        EXPECT_EQ(wine({"msiexec", "/i", setup.windowsPath(package), "/qn"}), 0);
    }
    // Runs when the test's scope ends, even after a failed assertion. It uninstalls by product
    // code and deletes the Ident.Cache record, and ignores both exit codes.
    ~InstalledProduct() {
        wine({"msiexec", "/x", kProduct, "/qn"});
        wine({"reg", "delete", kIdentKey, "/f"});
    }
};

void recordCacheFolder(const std::string& folder) {
    // /ve writes the key's default value, and /f replaces an earlier value without asking.
    ASSERT_EQ(wine({"reg", "add", kIdentKey, "/ve", "/d", folder, "/f"}), 0);
}

} // namespace

TEST(InstallationCache, FeatureSelectionsRoundTripThroughAFile) {
    WineSetup setup("cache_selections");
    writeText(setup.path("package.msi"), "package");
    const std::string file = setup.windowsPath("choices.dat");
    // Saves the selections and SERIAL, changes them, then loads the file. Each later check passes
    // only if loading brought back the saved values.
    setup.build(project(S("Define Component", {"Tools", "TRUE", "Tools"}) + S("Define Component", {"Docs", "FALSE", "Docs"}) +
                        S("Set Variable", {"SERIAL$QORV$QORV$TRUE", "first$NEWLINE$line"}) +
                        S("Save Feature Selections", {file}) +
                        S("Set Component State", {"Tools", "FALSE"}) + S("Set Component State", {"Docs", "TRUE"}) +
                        S("Set Variable", {"SERIAL", "changed"}) + S("Load Feature Selections", {file}) +
                        S("Get Component State", {"Tools", "TOOLS_ON"}) + S("Get Component State", {"Docs", "DOCS_ON"}) +
                        S("Set Variable", {"EXPECTED", "first$NEWLINE$line"}) +
                        bitWhen("TOOLS_ON", "TRUE", 1) + bitWhen("DOCS_ON", "FALSE", 2) + bitWhen("SERIAL", "$EXPECTED$", 4, "0") +
                        S("Get Component Space", {"", "SPACE"}) + bitWhen("SPACE", "2100", 8, "0")));
    // 15 means all four checks held: Tools selected, Docs deselected, SERIAL restored and SPACE
    // equal to 2100.
    EXPECT_EQ(setup.run({"/s"}), 15);
    const std::string saved = builder::readFile(setup.path("choices.dat"));
    // rfind at position 0 tests for a prefix: the file must start with the component names and
    // then their states, each list ended by a "$" line.
    EXPECT_EQ(saved.rfind("QORV-PREDEF-COMPONENT\r\nTools\r\nDocs\r\n$\r\nTRUE\r\nTRUE\r\nFALSE\r\n$\r\n", 0), 0u) << saved;
    EXPECT_NE(saved.find("\r\nSERIAL\r\nfirst$NEWLINE$line\r\nQORV64WOW\r\nWin32\r\n"), std::string::npos) << saved;
}

TEST(InstallationCache, OverrideOnTheCommandLineMovesTheCache) {
    WineSetup setup("cache_override");
    writeText(setup.path("package.msi"), "package");
    const std::string root = setup.windowsPath("moved");
    // A state left under the new root by an earlier run: the setup starts from it and updates it.
    writeText(setup.path("moved/" + kRevision + "/setup.dat"), savedState("from the moved cache"));
    setup.build(project(bitWhen("ENGINECACHE", root + "\\" + kRevision + "\\", 1) +
                        bitWhen("OVERRIDECACHE", root + "\\", 2) + bitWhen("SERIAL", "from the moved cache", 4) +
                        bitWhen("TARGETDIR", "C:\\Saved Target\\", 8) +
                        S("Set Variable", {"SERIAL$QORV$QORV$TRUE", "updated"})));
    // 15: the cache is the revision's folder under the given root, OVERRIDECACHE keeps the root
    // with a trailing backslash, and both SERIAL and TARGETDIR come from the saved state.
    EXPECT_EQ(setup.run({"/s", "OVERRIDECACHE=" + root}), 15);
    const std::string saved = builder::readFile(setup.path("moved/" + kRevision + "/setup.dat"));
    // The run's own assignment of SERIAL was written back into the moved cache's state file.
    EXPECT_NE(saved.find("\r\nSERIAL\r\nupdated\r\nQORV64WOW\r\n"), std::string::npos) << saved;
}

TEST(InstallationCache, RecordedLocationOfAnotherRevisionIsIgnored) {
    WineSetup setup("cache_ident");
    writeText(setup.path("package.msi"), "package");
    const std::string recorded = setup.windowsPath("recorded");
    // Bit 1 compares ENGINECACHE with the recorded root under operator 3. Bit 2 checks for the
    // exact folder of this revision.
    setup.build(project(bitWhen("ENGINECACHE", recorded, 1, "3") +
                        bitWhen("ENGINECACHE", recorded + "\\" + kRevision + "\\", 2)));
    recordCacheFolder(recorded + "\\" + kOtherRevision + "\\");
    // 0: with another revision's folder recorded, neither check holds.
    EXPECT_EQ(setup.run({"/s"}), 0);
    recordCacheFolder(recorded + "\\" + kRevision + "\\");
    // 3: once this revision's folder is recorded, both checks hold.
    EXPECT_EQ(setup.run({"/s"}), 3);
    // Deleted by hand, because no InstalledProduct owns this record.
    wine({"reg", "delete", kIdentKey, "/f"});
}

TEST(InstallationCache, InstalledProductStartsMaintenanceWithTheSavedState) {
    WineSetup setup("cache_maintenance");
    buildPackage(setup, "package.msi", kRevision);
    const std::string cacheRoot = setup.windowsPath("cache");
    writeText(setup.path("cache/" + kRevision + "/setup.dat"), savedState("kept"));
    setup.build(project(S("Define Component", {"Tools", "TRUE", "Tools"}) + S("Get Component State", {"Tools", "TOOLS_ON"}) +
                        bitWhen("MAINTENANCE", "TRUE", 1) + bitWhen("NEEDSUPGRADE", "FALSE", 2) +
                        bitWhen("TOOLS_ON", "FALSE", 4) + bitWhen("SERIAL", "kept", 8) +
                        bitWhen("TARGETDIR", "C:\\Saved Target\\", 16) + bitWhen("NEWINSTANCE", "TRUE", 32)));
    // Installed and recorded before the run; the object lives until the test ends, so the product
    // stays installed while the setup runs.
    InstalledProduct installed(setup, "package.msi");
    recordCacheFolder(cacheRoot + "\\" + kRevision + "\\");
    // 63 sets all six bits, 1 to 32: maintenance without upgrade, Tools deselected, and SERIAL and
    // TARGETDIR from the saved state.
    EXPECT_EQ(setup.run({"/s"}), 63);
}

TEST(InstallationCache, OtherRevisionInstalledStartsAnUpgrade) {
    WineSetup setup("cache_upgrade");
    buildPackage(setup, "older.msi", kOtherRevision);
    writeText(setup.path("package.msi"), "package");
    setup.build(project(bitWhen("MAINTENANCE", "FALSE", 1) + bitWhen("NEEDSUPGRADE", "TRUE", 2) +
                        bitWhen("NEWINSTANCE", "TRUE", 4)));
    InstalledProduct installed(setup, "older.msi");
    // 7: no maintenance, an upgrade needed, and a new instance.
    EXPECT_EQ(setup.run({"/s"}), 7);
}
