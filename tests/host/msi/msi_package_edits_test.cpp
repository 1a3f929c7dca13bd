// Edits of the package before a run: the SQL given to the installer, the summary information,
// component rows, and the routines around a package.
#include <gtest/gtest.h>

#include <algorithm>

#include "msi/package_edits.h"
#include "msi/recorded_properties.h"
#include "msi_fakes.h"

using namespace velmora;
using namespace velmora::msi;
using velmora::testing::FakeInstallerApi;

namespace {

const char* kPackage = R"(C:\Temp\kel1\setup.msi)";

std::function<std::string()> counter() {
    return [n = 0]() mutable { return "{guid-" + std::to_string(++n) + "}"; };
}

} // namespace

TEST(PackageEdits, PendingPropertiesInsertThenUpdateUnchangedAndDiscarded) {
    FakeInstallerApi api;
    const std::string path = "C:\\O'Brien; Caf\xe9 ' OR '1'='1\\";   // quotes, a semicolon, Windows-1252
    PendingProperties pending;
    pending.QueuePendingProperty("A1234ABCD", "FALSE");
    pending.QueuePendingProperty("A1234ABCD", "TRUE");
    pending.QueuePendingProperty("P1234ABCD_1", "It's\r\nhere");
    pending.QueuePendingProperty("P1234ABCD_2", path);
    PackageEditState state;
    WritePendingProperties(api, kPackage, pending, state, counter());
    // The statements hold no values: names and values are the fields of a record, as queued
    // (the one-line form of a line break turned back into CR LF).
    const std::string insert = "INSERT INTO `Property` ( `Property` , `Value` ) VALUES ( ? , ? )";
    const std::string update = "UPDATE `Property` SET `Value` = ? WHERE `Property` = ?";
    using Run = std::pair<std::string, std::vector<std::string>>;
    const std::vector<Run> want = {
        {insert, {"A1234ABCD", "FALSE"}},           {update, {"FALSE", "A1234ABCD"}},
        {insert, {"A1234ABCD", "TRUE"}},            {update, {"TRUE", "A1234ABCD"}},
        {insert, {"P1234ABCD_1", "It's\r\nhere"}}, {update, {"It's\r\nhere", "P1234ABCD_1"}},
        {insert, {"P1234ABCD_2", path}},            {update, {path, "P1234ABCD_2"}},
    };
    EXPECT_EQ(api.executedWithValues, want);
    EXPECT_EQ(api.sql.size(), want.size());
    EXPECT_EQ(api.commits, 1);
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(api.openHandles, 0);
    EXPECT_TRUE(api.called(std::string("OpenDatabase:") + kPackage + ":2"));

    // Nothing pending: the package is not opened.
    FakeInstallerApi untouched;
    WritePendingProperties(untouched, kPackage, pending, state, counter());
    EXPECT_TRUE(untouched.calls.empty());
}

// Properties that carry a secret join the package's MsiHiddenProperties, after the names the
// package lists itself, each name once.
TEST(PackageEdits, HiddenPropertiesKeepThePackagesOwn) {
    const std::string select = "SELECT `Value` FROM `Property` WHERE `Property` = 'MsiHiddenProperties'";
    const std::string insert = "INSERT INTO `Property` ( `Property` , `Value` ) VALUES ( ? , ? )";
    struct Case {
        const char* listed;   // nullptr: the package has no list
        std::vector<std::string> names;
        const char* want;
    };
    const Case cases[] = {
        {nullptr, {"P1234ABCD_3", "DBPASSWORD"}, "P1234ABCD_3;DBPASSWORD"},
        {"AUTHORPWD;P1234ABCD_3", {"P1234ABCD_3", "P1234ABCD_4"}, "AUTHORPWD;P1234ABCD_3;P1234ABCD_4"},
        {"P1234ABCD_30", {"P1234ABCD_3"}, "P1234ABCD_30;P1234ABCD_3"},   // whole names compared
    };
    for (const Case& c : cases) {
        FakeInstallerApi api;
        if (c.listed) api.tables[select] = {{std::string(c.listed)}};
        HidePackageProperties(api, kPackage, c.names);
        ASSERT_FALSE(api.executedWithValues.empty());
        EXPECT_EQ(api.executedWithValues.front(), (std::pair<std::string, std::vector<std::string>>{insert, {"MsiHiddenProperties", c.want}}))
            << c.want;
        EXPECT_EQ(api.commits, 1);
        EXPECT_EQ(api.openHandles, 0);
    }
    FakeInstallerApi untouched;
    HidePackageProperties(untouched, kPackage, {});
    EXPECT_TRUE(untouched.calls.empty());
}

// A dependency list the script computed reaches the service's row as the package's own list:
// the installer formats the column once, so the property alone would name one service called
// "RpcSs$NULL$Tcpip".
TEST(PackageEdits, ComputedServiceDependenciesBecomeThePackagesList) {
    const std::pair<std::string, std::string> lists[] = {
        {"RpcSs$NULL$Tcpip", "RpcSs[~]Tcpip[~][~]"}, {"RpcSs$NULL$Tcpip$NULL$", "RpcSs[~]Tcpip[~][~]"},
        {"$NULL$+Group$NULL$$NULL$", "+Group[~][~]"}, {"$NULL$", ""}};
    for (const auto& [value, column] : lists) EXPECT_EQ(ServiceDependencyColumn(value, kNullToken), column) << value;
    EXPECT_EQ(ServiceDependencyColumn("RpcSs~Tcpip~", "~"), "RpcSs[~]Tcpip[~][~]");

    FakeInstallerApi api;
    PendingProperties pending;
    pending.QueuePendingProperty("P2222BBBB_5", "RpcSs$NULL$Tcpip");
    pending.QueuePendingProperty("P2222BBBB_2", "Plain");
    PackageEditState state;
    WritePendingProperties(api, kPackage, pending, state, counter());
    const std::string dependencies = "UPDATE `ServiceInstall` SET `Dependencies` = ? WHERE `Dependencies` = ?";
    const auto runs = std::count_if(api.executedWithValues.begin(), api.executedWithValues.end(),
                                    [&](const auto& run) { return run.first == dependencies; });
    EXPECT_EQ(runs, 1);
    EXPECT_NE(std::find(api.executedWithValues.begin(), api.executedWithValues.end(),
                        std::pair<std::string, std::vector<std::string>>{dependencies, {"RpcSs[~]Tcpip[~][~]", "[P2222BBBB_5]"}}),
              api.executedWithValues.end());
}

TEST(PackageEdits, NewInstanceRenewsIdsOnceAndWritesCodesAtEveryRun) {
    FakeInstallerApi api;
    api.tables["SELECT `ComponentId` FROM `Component`"] = {{std::string("{OLD-1}")}, {std::string("{OLD-2}")}};
    PackageEditState state;
    state.instanceTransform = true;
    state.productCode = "{NEW-PRODUCT}";
    state.revisionCode = "{NEW-REVISION}";
    PendingProperties pending;
    pending.QueuePendingProperty("MSINTEMP", R"(C:\Temp\)");
    pending.QueuePendingProperty("A1", "TRUE");
    WritePendingProperties(api, kPackage, pending, state, counter());
    const auto& rows = api.tables["SELECT `ComponentId` FROM `Component`"];
    EXPECT_EQ(std::get<std::string>(rows[0][0]), "{GUID-1}");
    EXPECT_EQ(std::get<std::string>(rows[1][0]), "{GUID-2}");
    EXPECT_TRUE(state.componentIdsRenewed);
    EXPECT_EQ(api.summaryText[kSummaryRevisionNumber], "{NEW-REVISION}");
    // The product code is written just before the last entry's insert.
    using Run = std::pair<std::string, std::vector<std::string>>;
    const std::vector<Run> tail(api.executedWithValues.end() - 3, api.executedWithValues.end());
    EXPECT_EQ(tail[0], Run("UPDATE `Property` SET `Value` = ? WHERE `Property` = ?", {"{NEW-PRODUCT}", "ProductCode"}));
    EXPECT_EQ(tail[1], Run("INSERT INTO `Property` ( `Property` , `Value` ) VALUES ( ? , ? )", {"A1", "TRUE"}));

    // The second run writes the codes again but keeps the component ids.
    pending.QueuePendingProperty("MSINTEMP", R"(C:\Temp\)");
    state.revisionCode = "{SECOND}";
    WritePendingProperties(api, kPackage, pending, state, counter());
    EXPECT_EQ(std::get<std::string>(api.tables["SELECT `ComponentId` FROM `Component`"][0][0]), "{GUID-1}");
    EXPECT_EQ(api.summaryText[kSummaryRevisionNumber], "{SECOND}");
    EXPECT_EQ(api.openHandles, 0);
}

TEST(PackageEdits, PlatformTemplateAndComponentBit) {
    struct Case { const char* templ; const char* mode; const char* want; int attributes[2]; };
    const Case cases[] = {
        {"Intel;1033", "x64", "x64;1033", {0x100, 0x104}},
        {"Intel;1033", "Win32", "Intel;1033", {0x100, 0x004}},     // matched: components untouched
        {"x64;1033", "Win32", "Intel;1033", {0x000, 0x104}},       // the bit is toggled, not cleared
        {"x64;1033", "x64", "x64;1033", {0x100, 0x004}},
        {"Intel64;1031,1033", "ia64", "Intel64;1031,1033", {0x100, 0x004}},
        {"Intel", "x64", "x64;Intel", {0x100, 0x104}},              // no ";": the whole text for both parts
        {"Intel;1033", "Other", ";1033", {0x100, 0x104}},
    };
    for (const auto& c : cases) {
        FakeInstallerApi api;
        api.summaryText[kSummaryTemplate] = c.templ;
        api.tables["SELECT `Attributes` FROM `Component`"] = {{0x100}, {0x004}};
        SetPackagePlatform(api, kPackage, c.mode);
        EXPECT_EQ(api.summaryText[kSummaryTemplate], c.want) << c.templ << " " << c.mode;
        const auto& rows = api.tables["SELECT `Attributes` FROM `Component`"];
        EXPECT_EQ(std::get<int>(rows[0][0]), c.attributes[0]) << c.templ << " " << c.mode;
        EXPECT_EQ(std::get<int>(rows[1][0]), c.attributes[1]) << c.templ << " " << c.mode;
        EXPECT_EQ(api.openHandles, 0);
    }
    FakeInstallerApi failing;
    failing.failOpen = true;
    SetPackagePlatform(failing, kPackage, "x64");
    EXPECT_TRUE(failing.summaryText.empty());
}

TEST(PackageEdits, WordCountAndTranslations) {
    FakeInstallerApi api;
    SetPackageWordCount(api, kPackage);
    EXPECT_EQ(api.summaryNumber[kSummaryWordCount], 8);
    EXPECT_TRUE(api.called("SummaryInfoPersist"));

    FakeInstallerApi shortcuts;
    TranslatePackageShortcuts(shortcuts, kPackage, TextList{"PAB_1", "Exampl~1|Example Viewer", "Shows it"});
    EXPECT_EQ(shortcuts.sql, (std::vector<std::string>{
                                 "UPDATE `Shortcut` SET `Name`='Exampl~1|Example Viewer' WHERE `Directory_`='PAB_1'",
                                 "UPDATE `Shortcut` SET `Description`='Shows it' WHERE `Directory_`='PAB_1'"}));
    FakeInstallerApi types;
    TranslatePackageFileTypes(types, kPackage, TextList{"Sample.Doc", "Beispiel.Dok", "Dokument"});
    EXPECT_EQ(types.sql, (std::vector<std::string>{
                             "UPDATE `ProgId` SET `Description`='Dokument' WHERE `ProgId`='Sample.Doc'",
                             "UPDATE `ProgId` SET `ProgId`='Beispiel.Dok' WHERE `ProgId`='Sample.Doc'"}));
}

TEST(PackageEdits, StaleTempPackagesOfTheProductOnly) {
    const std::vector<std::string> names = {
        R"(C:\Temp\{ABCD-1}\a.msi)", R"(C:\Temp\other.msi)", R"(C:\Temp\x{ABCD-1}y.msi)", R"(C:\Temp\{abcd-1}.msi)"};
    EXPECT_EQ(StaleTempPackageValues(names, "{abcd-1}"),
              (std::vector<std::string>{R"(C:\Temp\x{ABCD-1}y.msi)", R"(C:\Temp\{ABCD-1}\a.msi)"}));
}

TEST(PackageEdits, AssemblyRemoval) {
    const std::string assemblies = "SELECT * FROM  `MsiAssembly`";
    auto query = [](const char* component, const char* name) {
        return std::string("SELECT `Value` FROM  `MsiAssemblyName` WHERE `Component_`='") + component + "' AND `Name`='" +
               name + "'";
    };
    FakeInstallerApi api;
    api.tables[assemblies] = {{std::string("CompA")}, {std::string("CompB")}};
    api.tables[query("CompA", "Name")] = {{std::string("Sample.Core")}};
    api.tables[query("CompA", "Version")] = {{std::string("1.0.0.0")}};
    api.tables[query("CompB", "Name")] = {{std::string("Sample.Ui")}};
    api.tables[query("CompB", "Version")] = {{std::string("2.0.0.0")}};
    std::vector<std::string> runs;
    auto run = [&](const std::string& tool, const std::string& params) {
        runs.push_back(tool + " " + params);
        return static_cast<int>(runs.size()) + 10;
    };
    EXPECT_EQ(RemovePackageAssemblies(api, kPackage, "installutil.exe", run), 12);
    EXPECT_EQ(runs, (std::vector<std::string>{"installutil.exe /u Sample.Core,Version=1.0.0.0",
                                               "installutil.exe /u Sample.Ui,Version=2.0.0.0"}));
    EXPECT_TRUE(api.called(std::string("OpenDatabase:") + kPackage + ":0"));

    // A missing Version row: the lists differ and nothing runs.
    api.tables[query("CompB", "Version")].clear();
    runs.clear();
    EXPECT_EQ(RemovePackageAssemblies(api, kPackage, "installutil.exe", run), 0);
    EXPECT_TRUE(runs.empty());
    // No MsiAssembly table.
    FakeInstallerApi empty;
    EXPECT_EQ(RemovePackageAssemblies(empty, kPackage, "installutil.exe", run), 0);
    EXPECT_TRUE(runs.empty());
}

// The files an installed revision has and the new package dropped are removed through a
// component of the same feature, in the same folder; the rest stays the new package's own.
TEST(DroppedFiles, RemovedThroughAComponentOfTheirFeature) {
    const std::vector<PackageFile> installed = {
        {"FKEEP", "keep.txt", "P1_1", "F1"},
        {"FOLD", "OLD~1.TXT|old file.txt", "P1_1", "F1"},
        {"FGONE", "gone.txt", "P2_1", "F2"},      // its whole statement left the project
        {"FMOVED", "moved.txt", "P9_1", "F1"},    // its folder is not in the new package
    };
    const std::vector<PackageFile> current = {{"FKEEP", "keep.txt", "P1_1", "F1"}, {"FNEW", "new.txt", "P1_1", "F1"}};
    const auto removals = DroppedFileRemovals(installed, current, {{"F1", "CFKEEP"}, {"F1", "C1"}}, {"TARGETDIR", "P1_1"});
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].key, "XFOLD");
    EXPECT_EQ(removals[0].component, "CFKEEP");
    EXPECT_EQ(removals[0].fileName, "old file.txt");
    EXPECT_EQ(removals[0].directory, "P1_1");
    // The same package again (a repair) removes nothing.
    EXPECT_TRUE(DroppedFileRemovals(current, current, {{"F1", "C1"}}, {"P1_1"}).empty());
}

// A maintenance run hands the installer the folders of statements that ran before and not now
// (their last recorded values); what this run queued itself stays as queued.
TEST(PendingProperties, RecordedValuesFillInWhatThisRunDidNotQueue) {
    PendingProperties pending;
    pending.QueuePendingProperty("AH1", "FALSE");
    pending.QueuePendingProperty("PH2_1", R"(D:\Now\)");
    QueueRecordedProperties(pending, TextList{"AH1", "TRUE", "PH1_1", R"(D:\Old\)", "PH2_1", R"(D:\Before\)", "PH1_1", R"(D:\Later\)"});
    EXPECT_EQ(pending.names.toVector(), (std::vector<std::string>{"AH1", "PH2_1", "PH1_1"}));
    EXPECT_EQ(pending.values.toVector(), (std::vector<std::string>{"FALSE", R"(D:\Now\)", R"(D:\Later\)"}));
}
