// The start-up sequence natively: the real sequence over the native file system in a scratch
// folder (Windows paths' backslashes mapped to slashes), with fakes for kel.lib, message boxes
// and the script's services. Markers are observed through the test hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "bootstrap/startup_sequence.h"
#include "builder/project.h"
#include "cache_fakes.h"
#include "forms/form_stream.h"
#include "form_fixtures.h"
#include "msi_fakes.h"
#include "pe_image.h"
#include "slash_file_system.h"

using namespace velmora;
using namespace velmora::testing;
namespace fs = std::filesystem;

namespace {

// What happened to the start-up windows, in order.
class FakeStartupWindows final : public StartupWindows {
public:
    // Events go into the vector owned by FakeStartupSystem, so they outlive this window. The
    // destructor's "closed" shows when the sequence lets the windows go.
    explicit FakeStartupWindows(std::vector<std::string>& events) : events_(events) {}
    ~FakeStartupWindows() override { events_.push_back("closed"); }
    void SetPreloadRange(int count) override { events_.push_back("range " + std::to_string(count)); }
    void AdvancePreload() override { events_.push_back("advance"); }
    // Tests look for "message owned by 42" to prove a message was given this window as owner.
    std::intptr_t Owner() const override { return 42; }

private:
    std::vector<std::string>& events_;
};

// Copied into each FakeUnpacker when the library is loaded, so later changes do not reach an
// unpacker that already exists.
struct KelBehaviour {
    bool loads = true;
    bool extracts = true;
    bool appendedDataFails = false;
};

class FakeUnpacker final : public ArchiveUnpacker {
public:
    explicit FakeUnpacker(KelBehaviour behaviour) : behaviour_(behaviour) {}
    // On success it writes a form holding one TPoolTemplate object named Welcome, plus an empty
    // welcome.dfm.kelf beside it. The file names are joined to outputFolder by plain
    // concatenation.
    ArchiveExtractResult extract(const ArchiveExtractRequest& request) const override {
        if (!behaviour_.extracts) return {false, "#3"};
        const std::vector<std::uint8_t> page = forms::WriteComponentResource(test::object("TPoolTemplate", "Welcome"));
        std::ofstream(SlashFileSystem::native(request.outputFolder + "welcome.dfm"), std::ios::binary)
            .write(reinterpret_cast<const char*>(page.data()), static_cast<std::streamsize>(page.size()));
        std::ofstream(SlashFileSystem::native(request.outputFolder + "welcome.dfm.kelf"));
        return {true, ""};
    }
    std::string appendedData() const override {
        // Lets a test make the text appended to the library unreadable.
        if (behaviour_.appendedDataFails) throw PayloadReadError("Invalid executable image");
        return {};
    }

private:
    KelBehaviour behaviour_;
};

class FakeStartupSystem final : public StartupSystem {
public:
    explicit FakeStartupSystem(std::string root) : root_(std::move(root)) {}

    void RestrictToFirstProcessor() override {}
    // With unnamedFolder, ExePath is empty while ExePathForMessage still gives the path, so a
    // refusal message can still name the folder.
    std::string ExePath() override { return unnamedFolder ? std::string() : ExePathForMessage(); }
    std::string ExePathForMessage() override { return root_ + "setup.exe"; }
    std::string TempFolder() override { return unnamedTemp ? std::string() : root_ + "temp\\"; }
    // The executable path is quoted, then the arguments follow after a space; with empty arguments
    // the line ends in that space.
    std::string RawCommandLine() override { return "\"" + ExePathForMessage() + "\" " + arguments; }
    // The title is ignored; text and owner are recorded so tests can check both what was shown and
    // which window owned it.
    void ShowErrorMessage(const std::string& text, const std::string&, std::intptr_t owner) override {
        messages.push_back(text);
        windowEvents.push_back("message owned by " + std::to_string(owner));
    }
    std::unique_ptr<StartupWindows> ShowStartupWindows(const std::string& splashPicture) override {
        windowEvents.push_back("shown, splash \"" + splashPicture + "\"");
        return std::make_unique<FakeStartupWindows>(windowEvents);
    }
    FileSystem& Files() override { return files_; }
    // The folder is recorded before any throw, so libraryFolders shows every load attempt, failed
    // ones included.
    std::unique_ptr<ArchiveUnpacker> LoadArchiveLibrary(const std::string& folder) override {
        libraryFolders.push_back(folder);
        if (!kel.loads) throw std::runtime_error("kel.lib not found");
        return std::make_unique<FakeUnpacker>(kel);
    }
    // The "script services" event marks where the script starts in windowEvents, so tests can
    // check the windows closed before it. installerApi points at a member, so this system must
    // outlive the parts.
    ScriptSystemParts CreateScriptSystemParts(const ScriptPartSources&) override {
        windowEvents.push_back("script services");
        ScriptSystemParts s;
        s.system = std::make_unique<NtSystem>();
        s.platform = std::make_unique<FakePlatform>();
        s.dialogs = std::make_unique<SilentDialogEngine>();
        s.registry = std::make_unique<MemoryCacheSystem>();
        s.products = std::make_unique<FakeProducts>();
        s.installerHost = std::make_unique<FakeInstallerHost>();
        s.installerApi = &installer_;
        return s;
    }

    // Silent by default, so most runs show no windows or messages.
    std::string arguments = "/s";
    bool unnamedFolder = false;   // no ANSI text names the engine's folder
    bool unnamedTemp = false;     // nor the temporary folder
    std::vector<std::string> libraryFolders;
    KelBehaviour kel;
    std::vector<std::string> messages;
    std::vector<std::string> windowEvents;

private:
    std::string root_;
    SlashFileSystem files_;
    FakeInstallerApi installer_;
};

class StartupSequenceTest : public ::testing::Test {
public:
    // The folder name joins the test name and process id so separate processes do not share it.
    // remove_all first clears anything a crashed run left behind. The default script only sets
    // DONE to TRUE, and setup.res and setup.msi hold placeholder bytes.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / (std::string("velmora_startup_") + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "temp");
        writeSetup("Set Variable\n  | DONE\n  | TRUE\n");
        write("setup.res", "archive");
        write("setup.msi", "package");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& name, const std::string& bytes) { std::ofstream(dir_ / name, std::ios::binary) << bytes; }
    // The payload is built from a minimal project and appended after the image and its filler
    // bytes, giving setup.exe an appended payload.
    void writeSetup(const std::string& script) {
        const SetupPayload payload = builder::parseProject("[product]\ntitle: Test\n[script]\n" + script).payload;
        write("setup.exe", peImage(240, {{0x400, 0x200}}) + std::string(0x200, 'x') + writePayload(payload));
    }
    std::string root() const { return dir_.string() + "/"; }
    // Names directly under temp; an empty list means the run removed every support folder and
    // file.
    std::vector<std::string> supportFolders() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_ / "temp")) names.push_back(entry.path().filename().string());
        return names;
    }
    // Runs the sequence; the markers it wrote, with support-folder contents noted at <RunScript>.
    int run(FakeStartupSystem& system, std::function<void(std::string_view)> extra = {}) {
        // Cleared per run, since one test may run the sequence several times.
        markers.clear();
        StartupTestHooks hooks;
        hooks.atMarker = [&](std::string_view marker) {
            markers.emplace_back(marker);
            // The exact indented marker is matched; at that moment the package should already sit
            // in temp/kel1.
            if (marker == "  <RunScript>") packageCopied = fs::exists(dir_ / "temp" / "kel1" / "setup.msi");
            // extra runs after the marker is recorded, so a marker whose hook throws still appears
            // in markers.
            if (extra) extra(marker);
        };
        return runSetup(system, hooks);
    }

    fs::path dir_;
    std::vector<std::string> markers;
    bool packageCopied = false;
};

} // namespace

TEST_F(StartupSequenceTest, ARunGoesThroughEveryStepAndRemovesItsSupportFolder) {
    FakeStartupSystem system(root());
    EXPECT_EQ(run(system), 0);
    // Indentation gives the nesting: the splash steps sit inside SetupSplash, and the cleanup
    // markers follow RunScript.
    const std::vector<std::string> want = {
        "<Velmora>", "  <SetupSplash>", "    <StubSize>", "    </StubSize>", "    <StubData>", "    </StubData>",
        "    <GlobalLists>", "    </GlobalLists>", "    <SupportDir>", "    </SupportDir>", "    <ExtractArchive>",
        "    </ExtractArchive>", "    <ExtractResource>", "    </ExtractResource>", "    <ResourcePath>",
        "    </ResourcePath>", "    <Dialogs>", "    </Dialogs>", "  </SetupSplash>", "  <RunScript>", "  </RunScript>",
        "  <Free>", "  </Free>", "  <CachedSupportDir>", "  </CachedSupportDir>", "</Velmora>"};
    EXPECT_EQ(markers, want);
    EXPECT_TRUE(packageCopied);
    // The package was there at RunScript, so this also shows the cleanup removed it.
    EXPECT_TRUE(supportFolders().empty());   // kel1 removed, kel.tmp and lang.loc gone
    EXPECT_TRUE(system.messages.empty());
}

TEST_F(StartupSequenceTest, StartupFailuresEndWithTheirCodeAndMessage) {
    struct Case {
        const char* what;
        std::function<void(StartupSequenceTest&, FakeStartupSystem&)> arrange;
        int code;
        const char* lastMarker;
        const char* message;
    };
    const Case cases[] = {
        {"no payload", [](auto& t, auto&) { t.write("setup.exe", peImage(240, {{0x400, 0x200}}) + std::string(0x200, 'x')); },
         kExitNoPayload, "    <StubSize>", "For internal use only"},
        {"no resource archive", [](auto& t, auto&) { fs::remove(t.dir_ / "setup.res"); }, kExitNoResourceArchive,
         "    <ExtractArchive>", "Setup resource not found"},
        {"kel.lib missing", [](auto&, auto& s) { s.kel.loads = false; }, kExitResourceExtractionFailed,
         "    <ExtractArchive>", "Setup resource decompression failure"},
        {"extraction fails", [](auto&, auto& s) { s.kel.extracts = false; }, kExitResourceExtractionFailed,
         "    <ExtractArchive>", "Setup resource decompression failure"},
        {"no package", [](auto& t, auto&) { fs::remove(t.dir_ / "setup.msi"); }, kExitNoPackage, "    <ExtractResource>",
         "Setup database not found"},
        {"script does not compile", [](auto& t, auto&) { t.writeSetup("End\n"); }, kExitScriptDoesNotCompile,
         "  <RunScript>", nullptr},
    };
    // Each case runs silent and non-silent. A message is expected only when not silent and the
    // case has one; a script that does not compile shows none in either mode.
    for (const Case& c : cases) {
        for (const bool silent : {true, false}) {
            // SetUp again rebuilds the scratch folder, since arrange deletes or rewrites files for
            // a single case.
            SetUp();
            FakeStartupSystem system(root());
            system.arguments = silent ? "/s" : "";
            c.arrange(*this, system);
            EXPECT_EQ(run(system), c.code) << c.what;
            ASSERT_FALSE(markers.empty()) << c.what;
            EXPECT_EQ(markers.back(), c.lastMarker) << c.what;
            const std::vector<std::string> shown = silent || !c.message ? std::vector<std::string>{}
                                                                        : std::vector<std::string>{c.message};
            EXPECT_EQ(system.messages, shown) << c.what << (silent ? " silent" : "");
        }
    }
}

TEST_F(StartupSequenceTest, AFailureInAStepExits11AndStillCleansUp) {
    FakeStartupSystem system(root());
    system.arguments = "";
    // Throwing from the hook fails the Dialogs step itself.
    const int code = run(system, [](std::string_view marker) {
        if (marker == "    <Dialogs>") throw std::runtime_error("the pages could not be loaded");
    });
    EXPECT_EQ(code, kExitRuntimeFailure);
    // The tail jumps from Dialogs straight to CachedSupportDir, so the rest of the splash, the
    // script and Free are skipped while cleanup still runs.
    const std::vector<std::string> tail = {"    <Dialogs>", "  <CachedSupportDir>", "  </CachedSupportDir>", "</Velmora>"};
    ASSERT_GE(markers.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(markers.end() - tail.size(), markers.end()), tail);
    EXPECT_TRUE(supportFolders().empty());
    // Not silent, so the runtime error is shown, prefixed with the step's failure text.
    EXPECT_EQ(system.messages, std::vector<std::string>{"Runtime error in install: the pages could not be loaded"});
}

TEST_F(StartupSequenceTest, AnUnreadableArchiveLibraryFileDoesNotStopTheSetup) {
    // The language file appended to kel.lib cannot be read: the setup runs in its own language.
    FakeStartupSystem system(root());
    // appendedData throws PayloadReadError, yet the run still reaches </Velmora> with exit 0.
    system.kel.appendedDataFails = true;
    EXPECT_EQ(run(system), 0);
    EXPECT_EQ(markers.back(), "</Velmora>");
    EXPECT_TRUE(supportFolders().empty());
}

TEST_F(StartupSequenceTest, StartupWindowsFollowThePreloadAndCloseBeforeTheScript) {
    // Two active pages and one commented out: the bar counts the two and advances once per page.
    const std::string page = "Display Dialog\n  dialog: welcome\n  result-variable: R\n  modal: TRUE\n";
    // Three Display Dialog commands, the middle one commented, so the preload range is 2.
    writeSetup(page + "Display Dialog\n  commented\n  dialog: welcome\n  result-variable: R\n  modal: TRUE\n" + page);
    for (const bool splash : {false, true}) {
        // setup.bmp is written only for the second pass; the expected splash path is the folder
        // plus setup.bmp, and an empty string without it.
        if (splash) write("setup.bmp", "BM");
        FakeStartupSystem system(root());
        system.arguments = "";
        EXPECT_EQ(run(system), 0);
        const std::string shown = splash ? "shown, splash \"" + root() + "setup.bmp\"" : "shown, splash \"\"";
        // "closed" comes before "script services": the windows are released before the script's
        // services are made.
        const std::vector<std::string> want = {shown, "range 2", "advance", "advance", "closed", "script services"};
        EXPECT_EQ(system.windowEvents, want) << "splash " << splash;
    }
}

TEST_F(StartupSequenceTest, SilentAndUpdateRunsShowNoStartupWindows) {
    // Both silent and update runs skip the windows entirely, leaving only the script services
    // event.
    for (const char* arguments : {"/s", "/update"}) {
        FakeStartupSystem system(root());
        system.arguments = arguments;
        EXPECT_EQ(run(system), 0) << arguments;
        EXPECT_EQ(system.windowEvents, std::vector<std::string>{"script services"}) << arguments;
    }
}

TEST_F(StartupSequenceTest, AStartupFailureIsOwnedByTheInitializationWindowThatStillStands) {
    fs::remove(dir_ / "setup.msi");
    FakeStartupSystem system(root());
    system.arguments = "";
    EXPECT_EQ(run(system), kExitNoPackage);
    // The message comes before "closed", so the window still stood when the error was shown and
    // owned it.
    const std::vector<std::string> want = {"shown, splash \"\"", "message owned by 42", "closed"};
    EXPECT_EQ(system.windowEvents, want);
}

// Folders no usable ANSI text names: the run is refused by name, and nothing is looked for or
// made in the current folder (where an empty path would lead).
TEST_F(StartupSequenceTest, FoldersWithoutAnAnsiNameAreRefusedNeverTakenAsTheCurrentFolder) {
    // An empty ExePath must stop the run before the stub is read. No library load is tried, and
    // the message names the folder from ExePathForMessage.
    FakeStartupSystem unnamedFolder(root());
    unnamedFolder.arguments = "";
    unnamedFolder.unnamedFolder = true;
    EXPECT_EQ(run(unnamedFolder), kExitRuntimeFailure);
    EXPECT_TRUE(unnamedFolder.libraryFolders.empty());   // kel.lib not loaded from the current folder
    ASSERT_EQ(unnamedFolder.messages.size(), 1u);
    EXPECT_NE(unnamedFolder.messages[0].find("Setup cannot run from \"" + root() + "\""), std::string::npos)
        << unnamedFolder.messages[0];
    // The StubSize step never completes.
    EXPECT_EQ(std::count(markers.begin(), markers.end(), "    </StubSize>"), 0);

    // An empty TempFolder must stop the run before a support folder is made. The hook flags it if
    // the SupportDir step ever completes.
    FakeStartupSystem unnamedTemp(root());
    unnamedTemp.arguments = "";
    unnamedTemp.unnamedTemp = true;
    bool madeInCurrentFolder = false;
    EXPECT_EQ(run(unnamedTemp, [&](std::string_view marker) {
                  if (marker == "    </SupportDir>") madeInCurrentFolder = true;
              }),
              kExitRuntimeFailure);
    EXPECT_FALSE(madeInCurrentFolder);
    ASSERT_EQ(unnamedTemp.messages.size(), 1u);
    EXPECT_NE(unnamedTemp.messages[0].find("The temporary folder has no path"), std::string::npos) << unnamedTemp.messages[0];
}
