// The installer's property string, fragment by fragment, and the folder texts it is made of.
#include <gtest/gtest.h>

#include "msi/property_string.h"

using namespace velmora;
using namespace velmora::msi;

namespace {

// Every test starts from this input: a first installation (productState -1), per-machine because
// allUsers is exactly "TRUE", both switches off, and folders without blanks, so no value is
// quoted.
PropertyStringInput firstInstall() {
    PropertyStringInput in;
    in.install = true;
    in.allUsers = "TRUE";
    in.disableRollback = "FALSE";
    in.disableRestartManager = "FALSE";
    in.productState = -1;
    in.location = R"(C:\Program Files\Sample)";
    in.dataFolder = R"(C:\Setup\data\)";
    in.installerFolder = R"(C:\Temp\kel1\)";
    // The media package path is derived here from the data folder, giving "\Setup\" for
    // "C:\Setup\data\"; a case that changes dataFolder must set mediaPackagePath again itself.
    in.mediaPackagePath = MediaPackagePath(in.dataFolder);
    return in;
}

} // namespace

// The expected strings are kept exactly, repeats included: every fragment carries its own trailing
// blank, and the removal string names ALLUSERS and REMOVE twice each.
TEST(PropertyString, TheTwoExampleRunsByteForByte) {
    EXPECT_EQ(BuildPropertyString(firstInstall()),
              R"(ADDLOCAL=ALL ALLUSERS=1 ARPSYSTEMCOMPONENT=1 ARPNOREMOVE=1 ARPNOMODIFY=1 ARPNOREPAIR=1 )"
              R"(ARPINSTALLLOCATION="C:\Program Files\Sample" SRCDIR=C:\Setup\data\ )"
              R"(SOURCELIST=C:\Setup\data\;C:\Temp\kel1\ MEDIAPACKAGEPATH=\Setup\ REBOOT=R )");

    // Only the run kind and the product state change, so the folder fragments are the same as in
    // the installation string above.
    PropertyStringInput removal = firstInstall();
    removal.install = false;
    removal.productState = 5;
    EXPECT_EQ(BuildPropertyString(removal),
              R"(REMOVE=ALL ALLUSERS=1 ALLUSERS=1 REMOVE=ALL SRCDIR=C:\Setup\data\ )"
              R"(SOURCELIST=C:\Setup\data\;C:\Temp\kel1\ MEDIAPACKAGEPATH=\Setup\ REBOOT=R )");
}

// Each case changes a copy of the baseline through a captureless lambda, which converts to the
// function pointer held in change, and then checks a prefix and one fragment.
TEST(PropertyString, FragmentsByRunKind) {
    struct Case {
        const char* what;
        void (*change)(PropertyStringInput&);
        const char* start;      // the string must start with this
        const char* contains;   // and contain this
    };
    const Case cases[] = {
        {"installed product is repaired", [](PropertyStringInput& in) { in.productState = 5; },
         "REINSTALL=ALL REINSTALLMODE=vomus ALLUSERS=1 ARPSYSTEMCOMPONENT=1", ""},
        {"advertised product is installed fully", [](PropertyStringInput& in) { in.productState = 5; in.advertisedBefore = true; },
         "ADDLOCAL=ALL ADVERTISE=\"\" ALLUSERS=1 ", ""},
        {"advertising again an advertised product repairs it",
         [](PropertyStringInput& in) { in.productState = 5; in.advertisedBefore = true; in.advertise = true; },
         "REINSTALL=ALL REINSTALLMODE=vomus ", ""},
        {"advertise run", [](PropertyStringInput& in) { in.advertise = true; in.install = false; },
         "ADVERTISE=ALL ALLUSERS=1 ARPSYSTEMCOMPONENT=1", ""},
        {"per-user: ALLUSERS exactly TRUE only", [](PropertyStringInput& in) { in.allUsers = "true"; },
         "ADDLOCAL=ALL ALLUSERS=\"\" ARPSYSTEMCOMPONENT=1", ""},
        {"rollback and restart manager switched off",
         [](PropertyStringInput& in) { in.disableRollback = "TRUE"; in.disableRestartManager = "TRUE"; },
         "ADDLOCAL=ALL ALLUSERS=1 DISABLEROLLBACK=1 MSIRESTARTMANAGERCONTROL=Disable ARPSYSTEMCOMPONENT=1", ""},
        {"switches are exact: lower-case true does not count", [](PropertyStringInput& in) { in.disableRollback = "true"; },
         "ADDLOCAL=ALL ALLUSERS=1 ARPSYSTEMCOMPONENT=1", ""},
        {"data folder with a blank quotes the three folder values",
         [](PropertyStringInput& in) { in.dataFolder = R"(C:\My Setup\data\)"; in.mediaPackagePath = R"(\My Setup\)"; in.sourceBlank = true; },
         "ADDLOCAL=ALL",
         R"(SRCDIR="C:\My Setup\data\" SOURCELIST="C:\My Setup\data\;C:\Temp\kel1\" MEDIAPACKAGEPATH="\My Setup\" REBOOT=R )"},
        {"package folder with a blank quotes only the source list", [](PropertyStringInput& in) { in.installerFolderBlank = true; },
         "ADDLOCAL=ALL",
         R"(SRCDIR=C:\Setup\data\ SOURCELIST="C:\Setup\data\;C:\Temp\kel1\" MEDIAPACKAGEPATH=\Setup\ REBOOT=R )"},
        {"per-user removal repeats the empty ALLUSERS", [](PropertyStringInput& in) { in.install = false; in.allUsers = "FALSE"; },
         "REMOVE=ALL ALLUSERS=\"\" ALLUSERS=\"\" REMOVE=ALL SRCDIR=", ""},
    };
    // An empty contains always passes, because find("") returns 0, so those cases check only the
    // string's start.
    for (const auto& c : cases) {
        PropertyStringInput in = firstInstall();
        c.change(in);
        const std::string p = BuildPropertyString(in);
        // rfind with position 0 can only match at index 0, so this is a starts-with test.
        EXPECT_EQ(p.rfind(c.start, 0), 0u) << c.what << "\n" << p;
        EXPECT_NE(p.find(c.contains), std::string::npos) << c.what << "\n" << p;
        EXPECT_EQ(p.back(), ' ') << c.what;
    }
}

// A patch run drops the ARP, SOURCELIST, MEDIAPACKAGEPATH and REBOOT fragments; SRCDIR and
// SRCDIREX both come from sourceFolder, not from dataFolder.
TEST(PropertyString, PatchRun) {
    PropertyStringInput in = firstInstall();
    in.patch = true;
    in.install = false;
    in.sourceFolder = R"(C:\Cache\Rev\)";
    EXPECT_EQ(BuildPropertyString(in), R"(ADDLOCAL=ALL ALLUSERS=1 SRCDIR=C:\Cache\Rev\ SRCDIREX=C:\Cache\Rev\ )");
    // With sourceBlank set, both source values are quoted, and DISABLEROLLBACK=1 comes right after
    // ALLUSERS, as in an installation run.
    in.sourceBlank = true;
    in.disableRollback = "TRUE";
    EXPECT_EQ(BuildPropertyString(in),
              R"(ADDLOCAL=ALL ALLUSERS=1 DISABLEROLLBACK=1 SRCDIR="C:\Cache\Rev\" SRCDIREX="C:\Cache\Rev\" )");
}

// Here removal is returned as ordered name and value pairs rather than one string; ALLUSERS and
// REMOVE appear once each, and the folder values are quoted as sourceBlank asks.
TEST(PropertyString, RemovalOnThe9xPlatformSetsPackageProperties) {
    PropertyStringInput in = firstInstall();
    in.install = false;
    in.ntPlatform = false;
    in.sourceBlank = true;
    const std::vector<std::pair<std::string, std::string>> want = {
        {"ALLUSERS", "1"},
        {"REMOVE", "ALL"},
        {"SRCDIR", R"("C:\Setup\data\")"},
        {"SOURCELIST", R"("C:\Setup\data\;C:\Temp\kel1\")"},
        {"MEDIAPACKAGEPATH", R"("\Setup\")"},
        {"REBOOT", "R"},
    };
    EXPECT_EQ(RemovalPackageProperties(in), want);
}

TEST(PropertyString, MediaPackagePath) {
    // The drive, or the \\server\share prefix, and the last folder are removed; a missing trailing
    // backslash gives the same result, and a data folder directly under the root gives "\".
    const std::pair<const char*, const char*> cases[] = {
        {R"(C:\Setup\data\)", R"(\Setup\)"},
        {R"(C:\data\)", R"(\)"},
        {R"(D:\Deep\Er\data\)", R"(\Deep\Er\)"},
        {R"(\\server\share\Setup\data\)", R"(\Setup\)"},
        {R"(C:\Setup\data)", R"(\Setup\)"},
    };
    for (const auto& [data, want] : cases) EXPECT_EQ(MediaPackagePath(data), want) << data;
}

// A generated package's statement features: the statements that ran are the features to have,
// the others the features to remove from an installed product (a deselected component's
// statements do not run).
TEST(PropertyString, StatementFeaturesChooseWhatIsInstalledAndRemoved) {
    struct Case {
        const char* what;
        int productState;
        // install, remove and reinstall go into FeatureLists in that order.
        std::vector<std::string> install, remove, reinstall;
        const char* start;
    };
    const Case cases[] = {
        {"first installation: only the features of the statements that ran", -1, {"F1", "F2"}, {"F3"}, {},
         "ADDLOCAL=F1,F2 ALLUSERS=1 "},
        {"modify: one added, one deselected, the installed one reinstalled", 5, {"F1", "F3"}, {"F2"}, {"F1"},
         "ADDLOCAL=F1,F3 REMOVE=F2 REINSTALL=F1 REINSTALLMODE=vomus ALLUSERS=1 "},
        {"every statement deselected: nothing reinstalled, the run's own package used", 5, {}, {"F1", "F2"}, {},
         "REMOVE=F1,F2 REINSTALLMODE=vomus ALLUSERS=1 "},
        {"a component added to a product installed without it: added from the run's own package", 5, {"F1", "F2"}, {}, {"F1"},
         "ADDLOCAL=F1,F2 REINSTALL=F1 REINSTALLMODE=vomus ALLUSERS=1 "},
        {"first installation with nothing selected names no feature", -1, {}, {"F1"}, {}, "ALLUSERS=1 "},
    };
    // With feature lists given, the names are joined by commas, and no fragment may fall back to
    // =ALL, which the check below enforces for every case.
    for (const auto& c : cases) {
        PropertyStringInput in = firstInstall();
        in.productState = c.productState;
        in.features = FeatureLists{c.install, c.remove, c.reinstall};
        const std::string p = BuildPropertyString(in);
        EXPECT_EQ(p.rfind(c.start, 0), 0u) << c.what << "\n" << p;
        EXPECT_EQ(p.find("=ALL "), std::string::npos) << c.what << "\n" << p;
    }
}

TEST(FeatureSelection, StatementStatesAndThePackagesFeatures) {
    SetupPayload payload;
    // Each statement at index k pairs with the state at index k: index 0 gives TRUE, 2 gives FALSE
    // and 3 gives TRUE, while index 1 (SKIP) and index 4 have no header, so they give no feature.
    payload.statementNames = TextList{"Install Files", "Set Variable", "Write Registry", "Write Registry", "Create Folder"};
    // Header, statement index: the last statement has no header.
    payload.commandHeaders = TextList{"AAAA0001", "0", "AAAA0003", "2", "AAAA0004", "3"};
    const TextList states{"TRUE", "SKIP", "FALSE", "TRUE", "FALSE"};
    // A feature's id is "F" followed by the statement's header, and the pairs come out in the
    // order of the headers list.
    const auto features = statementFeatureStates(payload, states);
    EXPECT_EQ(features, (std::vector<std::pair<std::string, bool>>{{"FAAAA0001", true}, {"FAAAA0003", false}, {"FAAAA0004", true}}));
    // Only features the package has are named; a package of the author's own has none of them.
    const FeatureLists lists = selectedFeatures(features, {"FAAAA0001", "FAAAA0003", "FAAAA0004", "Complete"},
                                                [](const std::string& f) { return f != "FAAAA0004"; });
    // The wanted features are FAAAA0001 and FAAAA0004, and "Complete", which no statement
    // produces, is never named.
    EXPECT_EQ(lists.install, (std::vector<std::string>{"FAAAA0001", "FAAAA0004"}));
    // FAAAA0003's statement was FALSE, so it is removed.
    EXPECT_EQ(lists.remove, std::vector<std::string>{"FAAAA0003"});
    // Only an installed wanted feature is reinstalled: a new one is added, not reinstalled.
    EXPECT_EQ(lists.reinstall, std::vector<std::string>{"FAAAA0001"});
    // When the package's feature list holds only "Complete", none of the statement features match,
    // so all three lists stay empty.
    EXPECT_TRUE(selectedFeatures(features, {"Complete"}).empty());
}
