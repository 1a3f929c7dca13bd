// The start-up sequence of real setups under wine64: exit codes, the trace log, the support folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "builder/project.h"
#include "builder/setup_writer.h"
#include "wine_setup.h"

using namespace velmora;
using namespace velmora::testing;
namespace fs = std::filesystem;

namespace {

// A minimal project whose script sets one variable; the start-up tests depend only on its sequence
// of markers, not on what the script does.
const char* const kProject = R"([product]
title: Start-up Sample
product-code: {6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}
revision-code: {0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}
version: 1.0
default-language: English

[build]
package: package.msi

[script]
Set Variable
  | DONE
  | TRUE
)";

// The trace lines expected at the start of every complete run, in order, with their indentation
// showing the nesting.
const std::vector<std::string> kStartMarkers = {
    "<Velmora>",          "  <SetupSplash>",      "    <StubSize>",      "    </StubSize>",
    "    <StubData>",     "    </StubData>",      "    <GlobalLists>",   "    </GlobalLists>",
    "    <SupportDir>",   "    </SupportDir>",    "    <ExtractArchive>", "    </ExtractArchive>",
    "    <ExtractResource>", "    </ExtractResource>", "    <ResourcePath>", "    </ResourcePath>",
    "    <Dialogs>",      "    </Dialogs>",       "  </SetupSplash>",    "  <RunScript>",
};
// The trace lines expected at the end of a complete run, after the script, when the support folder
// is freed.
const std::vector<std::string> kEndMarkers = {
    "  </RunScript>", "  <Free>", "  </Free>", "  <CachedSupportDir>", "  </CachedSupportDir>", "</Velmora>",
};

// The setup is returned by value, so each call gets a fresh folder with its kel folders cleared by
// the constructor.
WineSetup builtSetup(const std::string& name, const std::string& project = kProject) {
    WineSetup setup(name);
    writeText(setup.path("package.msi"), "not inspected by the start-up");
    setup.build(project);
    return setup;
}

} // namespace

TEST(Startup, SilentRunWritesEveryMarkerAndRemovesItsFolder) {
    WineSetup setup = builtSetup("silent_run");
    chmod(setup.path("setup.msi").c_str(), 0444);   // the copy must still be removable
    EXPECT_EQ(setup.run({"/s", "/l=" + setup.windowsPath("trace.log")}), 0);
    const auto lines = readTraceLog(setup.path("trace.log"));
    // Guards the slicing below, which would read past the ends of a shorter log.
    ASSERT_GE(lines.size(), kStartMarkers.size() + kEndMarkers.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + kStartMarkers.size()), kStartMarkers);
    EXPECT_EQ(std::vector<std::string>(lines.end() - kEndMarkers.size(), lines.end()), kEndMarkers);
    // An empty list means the run removed the support folder it made.
    EXPECT_TRUE(WineSetup::kelEntries().empty());
}

TEST(Startup, EarlyExitCodes) {
    // remove names the built file deleted before the run, and lastMarker names the trace line
    // where start-up stops.
    struct Case { const char* name; const char* remove; int code; bool folderLeft; const char* lastMarker; };
    const Case cases[] = {
        {"no_resource", "setup.res", 14, true, "    <ExtractArchive>"},
        {"no_package", "setup.msi", 16, true, "    <ExtractResource>"},
    };
    for (const auto& c : cases) {
        WineSetup setup = builtSetup(c.name);
        fs::remove(setup.path(c.remove));
        EXPECT_EQ(setup.run({"/qn", "/l=" + setup.windowsPath("trace.log")}, {}, 60), c.code) << c.name;
        // The stopping marker shows which step failed: a missing setup.res stops inside
        // <ExtractArchive>, and a missing setup.msi stops inside <ExtractResource>.
        EXPECT_EQ(readTraceLog(setup.path("trace.log")).back(), c.lastMarker) << c.name;
        // These failures leave the support folder behind; it is kel1 because the constructor
        // cleared every kel entry.
        EXPECT_EQ(WineSetup::kelEntries(), std::vector<std::string>{"kel1"}) << c.name;
    }
}

TEST(Startup, StubWithoutPayloadExits13) {
    WineSetup setup = builtSetup("no_payload");
    // Overwriting setup.exe with the bare stub leaves it with no payload to read.
    fs::copy_file(WineSetup::stubPath(), setup.path("setup.exe"), fs::copy_options::overwrite_existing);
    EXPECT_EQ(setup.run({"/s", "/l=" + setup.windowsPath("trace.log")}, {}, 60), 13);
    // Start-up stops while sizing the stub, before any support folder is made.
    EXPECT_EQ(readTraceLog(setup.path("trace.log")).back(), "    <StubSize>");
    EXPECT_TRUE(WineSetup::kelEntries().empty());
}

// kel1 and kel2 exist as folders and kel4 exists as a file, so the first free number is 3. After
// kel3 is turned into a file as well, the next run has to go up to kel5.
TEST(Startup, SupportFolderSkipsExistingFoldersAndStrayFiles) {
    WineSetup setup = builtSetup("support_folder");
    const std::string temp = WineSetup::wineTempDir();
    fs::create_directories(temp + "/kel1");
    fs::create_directories(temp + "/kel2");
    writeText(temp + "/kel4", "a file, not a folder");
    fs::remove(setup.path("setup.msi"));   // stop after the folder is made, leaving it for a look
    EXPECT_EQ(setup.run({"/s"}, {}, 60), 16);
    // The new folder kel3 joins the three entries made beforehand, and none of them is removed
    // because the run stops at 16.
    EXPECT_EQ(WineSetup::kelEntries(), (std::vector<std::string>{"kel1", "kel2", "kel3", "kel4"}));
    EXPECT_TRUE(fs::is_directory(temp + "/kel3"));

    // A file in the way of the next number is passed over rather than failing the run.
    fs::remove_all(temp + "/kel3");
    writeText(temp + "/kel3", "another stray file");
    EXPECT_EQ(setup.run({"/s"}, {}, 60), 16);
    // kel3 and kel4 are both files now, so 5 is the lowest number left for a folder.
    EXPECT_TRUE(fs::is_directory(temp + "/kel5"));
    EXPECT_TRUE(fs::is_regular_file(temp + "/kel3"));
    // Leaves the Temp folder free of kel entries for the tests that follow.
    WineSetup::clearKelFolders();
}

TEST(Startup, FailureAfterThePayloadExits11AndStillCleansUp) {
    // The shipped stub reads no test variable: the same environment runs the setup normally.
    WineSetup shipped = builtSetup("injected_failure_ignored");
    // An exit code of 0 shows that neither VELMORA_FAULT_AT nor VELMORA_CANCEL_AT changed the
    // shipped stub's run.
    EXPECT_EQ(shipped.run({"/s"}, {{"VELMORA_FAULT_AT", "Dialogs"}, {"VELMORA_CANCEL_AT", "start"}}), 0);

    WineSetup setup("injected_failure");
    writeText(setup.path("package.msi"), "not inspected by the start-up");
    // The test stub is the one built to honour VELMORA_FAULT_AT.
    setup.build(kProject, WineSetup::testStubPath());
    EXPECT_EQ(setup.run({"/s", "/l=" + setup.windowsPath("trace.log")}, {{"VELMORA_FAULT_AT", "Dialogs"}}), 11);
    const auto lines = readTraceLog(setup.path("trace.log"));
    // After the fault, the trace goes straight from <Dialogs> to freeing the cached support
    // folder, with no <RunScript> or <Free> in between.
    const std::vector<std::string> tail = {"    <Dialogs>", "  <CachedSupportDir>", "  </CachedSupportDir>", "</Velmora>"};
    ASSERT_GE(lines.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - tail.size(), lines.end()), tail);
    EXPECT_TRUE(WineSetup::kelEntries().empty());
}

TEST(Startup, DumpOfBuiltSetupEqualsItsProject) {
    // Both stubs: the 64-bit image has a larger optional header than the 32-bit one.
    for (int bits : {64, 32}) {
        WineSetup setup("dump_" + std::to_string(bits));
        writeText(setup.path("package.msi"), "package");
        const builder::Project project = builder::parseProject(kProject);
        // The parsed project is written back out, so the comparison does not depend on how
        // kProject is laid out.
        const std::string canonical = builder::writeProject(project.payload);
        // The [build] section is added only for building, so the comparison shows that the payload
        // holds the canonical text without it.
        setup.build(canonical + "\n[build]\npackage: package.msi\n", WineSetup::stubPath(bits));
        EXPECT_EQ(builder::writeProject(builder::readSetupPayload(setup.path("setup.exe"))), canonical) << bits;
    }
}
