// Media under wine64: a build whose files live in media (build kind 2) copies its offline
// media into the installation cache and extracts a web block's encrypted archive lying beside
// the setup, sorting the files into the layout of the media file triples; an archive that
// cannot be opened ends, after the retry dialog is refused, with the extraction message and the
// run-time failure exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <fstream>
#include <functional>
#include <thread>

#include "payload/payload.h"
#include "builder/media_writer.h"
#include "builder/file_io.h"
#include "builder/setup_writer.h"
#include "gui_driver.h"
#include "loopback_server.h"
#include "media/media_password.h"
#include "wine_setup.h"

using namespace velmora;
using namespace velmora::testing;
namespace fs = std::filesystem;

namespace {

const std::string kRevision = "{5E1D2C3B-0A09-4877-8665-544332211000}";
constexpr const char* kOfflineHeader = "0000A001";
constexpr const char* kExtrasHeader = "0000A002";

// Two Install Files statements, one per media; the web block's archive is encrypted.
std::string project(const std::string& extraSections = "", const std::string& mirrors = "http://127.0.0.1:9/extras.7zip") {
    return "[product]\ntitle: Media Sample\nproduct-code: {5E1D2C3B-1111-4877-8665-544332211000}\nrevision-code: " +
           kRevision + "\nbuild-kind: 2\n[build]\npackage: package.msi\n[archive-passwords]\nextras = s3cret pass\n" +
           extraSections +
           "[script]\n"
           "Install Files\n  header: " + std::string(kOfflineHeader) + "\n  media: OFFLINE\\\n  | files/main\n  | \n  | $TARGETDIR$\n"
           "Web Media Block\n  | extras\n  | " + mirrors + "\n"
           "Install Files\n  header: " + std::string(kExtrasHeader) + "\n  media: extras\\\n  | files/extras\n  | \n  | $TARGETDIR$\n"
           "Terminate with Exit Code\n  | 7\n";
}

WineSetup mediaSetup(const std::string& name, const std::string& extraSections = "", const std::string& mirrors = "http://127.0.0.1:9/extras.7zip") {
    WineSetup setup(name);
    writeText(setup.path("package.msi"), "package");
    writeText(setup.path("files/main/readme.txt"), "offline file");
    writeText(setup.path("files/main/sub.dat"), std::string(100000, 'x'));
    writeText(setup.path("files/extras/tool.txt"), "web block file");
    // Data that does not compress, so the block's archive is large enough to break half-way
    // and resume 2048 bytes before the break.
    std::string noise(300000, '\0');
    std::uint32_t x = 12345;
    for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    writeText(setup.path("files/extras/noise.bin"), noise);
    setup.build(project(extraSections, mirrors));
    return setup;
}

std::string cacheFile(const WineSetup& setup, const std::string& media, const std::string& header,
                      const std::string& sourceFolder, const std::string& name) {
    const std::string id = builder::folderId(fs::absolute(setup.path(sourceFolder)).string());
    return setup.path("cache/" + kRevision + "/" + media + "/" + header + "/" + id + "/" + name);
}

TEST(Media, OfflineMediaAndALocalWebBlockArePlacedInTheCache) {
    const WineSetup setup = mediaSetup("media_offline_and_local_block");
    ASSERT_TRUE(fs::exists(setup.path("extras.7zip")));
    EXPECT_EQ(setup.run({"/s", "OVERRIDECACHE=" + setup.windowsPath("cache")}), 7);

    EXPECT_EQ(builder::readFile(cacheFile(setup, "OFFLINE", kOfflineHeader, "files/main", "readme.txt")), "offline file");
    EXPECT_EQ(fs::file_size(cacheFile(setup, "OFFLINE", kOfflineHeader, "files/main", "sub.dat")), 100000u);
    EXPECT_EQ(builder::readFile(cacheFile(setup, "extras", kExtrasHeader, "files/extras", "tool.txt")), "web block file");
    EXPECT_TRUE(fs::exists(setup.path("cache/" + kRevision + "/OFFLINE/" + kRevision)));
    EXPECT_TRUE(fs::exists(setup.path("cache/" + kRevision + "/extras/" + kRevision)));
    // The setup keeps its media: the archive beside it and the offline folder.
    EXPECT_TRUE(fs::exists(setup.path("extras.7zip")));
    EXPECT_TRUE(fs::exists(setup.path("data/offline")));
}

// The sample project with the package the builder generates in place of the stand-in,
// installing or removing as asked; the block's files go into a folder of their own.
std::string generatedPackageProject() {
    std::string text = project();
    text.replace(text.find("package: package.msi\n"), 21, "");
    text.replace(text.find("$TARGETDIR$\nTerminate"), 21,
                 "$TARGETDIR$\\extras\n"
                 "If\n  | REMOVE\n  | 0\n  | TRUE\n  | FALSE\n"
                 "Apply Changes\n  | \n  | RESULT\n  | FALSE\n  | TRUE\nElse\nApply Changes\n  | \n  | RESULT\n  | TRUE\n  | FALSE\nEnd\n"
                 "Write to Text File\n  | $EXEDIR$result.txt\n  | RESULT=$RESULT$\n  | FALSE\nTerminate");
    return text;
}

// A media build whose package the builder generates: the package installs the Install Files
// statements' files from the media in the data folder, carries none of their bytes itself, and
// removes them again.
TEST(Media, GeneratedPackageInstallsTheFilesFromTheMedia) {
    WineSetup setup = mediaSetup("media_package");
    setup.build(generatedPackageProject());
    const std::vector<std::pair<std::string, std::string>> installed = {
        {"files/main/readme.txt", "Target/readme.txt"},
        {"files/main/sub.dat", "Target/sub.dat"},
        {"files/extras/tool.txt", "Target/extras/tool.txt"},
        {"files/extras/noise.bin", "Target/extras/noise.bin"},
    };
    std::uintmax_t bytes = 0;
    for (const auto& [source, target] : installed) bytes += fs::file_size(setup.path(source));
    EXPECT_LT(fs::file_size(setup.path("setup.msi")), bytes / 4);   // the package holds none of them

    const std::vector<std::string> args = {"/s", "TARGETDIR=" + setup.windowsPath("Target"),
                                           "OVERRIDECACHE=" + setup.windowsPath("cache")};
    const std::vector<std::pair<std::string, std::string>> env = {{"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"}};
    const auto result = [&] { return readAnswers(setup.path("result.txt")).at("RESULT"); };
    ASSERT_EQ(setup.run(args, env), 7);
    EXPECT_EQ(result(), "COMPLETE");
    const auto mediaCopy = [&](const std::string& source) {
        const bool offline = source.find("/main/") != std::string::npos;
        const std::string folder = fs::path(source).parent_path().string();
        return cacheFile(setup, offline ? "OFFLINE" : "extras", offline ? kOfflineHeader : kExtrasHeader, folder,
                         fs::path(source).filename().string());
    };
    for (const auto& [source, target] : installed)
        EXPECT_EQ(builder::readFile(setup.path(target)), builder::readFile(mediaCopy(source))) << target;

    // A repair finds its sources in the installation cache: the setup's own media are gone.
    fs::remove_all(setup.path("data/offline"));
    fs::remove(setup.path("extras.7zip"));
    fs::remove(setup.path("Target/readme.txt"));
    fs::remove(setup.path("Target/extras/noise.bin"));
    fs::remove(setup.path("result.txt"));
    ASSERT_EQ(setup.run(args, env), 7);
    EXPECT_EQ(result(), "COMPLETE");
    EXPECT_EQ(builder::readFile(setup.path("Target/readme.txt")), "offline file");
    EXPECT_EQ(fs::file_size(setup.path("Target/extras/noise.bin")), 300000u);

    std::vector<std::string> removal = args;
    removal.insert(removal.end(), {"REMOVE=TRUE", "MODIFY=FALSE"});
    fs::remove(setup.path("result.txt"));
    ASSERT_EQ(setup.run(removal, env), 7);
    EXPECT_EQ(result(), "COMPLETE");
    for (const auto& [source, target] : installed) EXPECT_FALSE(fs::exists(setup.path(target))) << target;
}

// Runs the setup with windows, answers its retry dialog (caption, the choice selected at start,
// the other one) with Cancel and the failure's message box with OK; returns the exit code.
int cancelRetry(const WineSetup& setup, const std::string& caption, const std::string& selected, const std::string& other,
                const std::string& message) {
    auto exit = std::async(std::launch::async,
                           [&setup] { return setup.run({"OVERRIDECACHE=" + setup.windowsPath("cache")}, {}, 120); });
    const GuiDriver retry(caption);
    EXPECT_TRUE(retry.wait(other));
    EXPECT_TRUE(retry.get(selected).checked);
    EXPECT_FALSE(retry.get(other).checked);
    EXPECT_TRUE(retry.click("Cancel"));
    const GuiDriver box("Media Sample - Velmora Wizard");
    EXPECT_TRUE(box.wait(message));
    EXPECT_TRUE(box.click("OK"));
    return exit.get();
}

TEST(Media, UnopenableArchiveEndsWithTheExtractionMessageOnceTheUserCancels) {
    GuiDriver::ensureDisplay();
    // The payload's password for the block comes first and is not the archive's.
    const WineSetup setup =
        mediaSetup("media_wrong_password", "[media-passwords]\nextras = " + *scrambleMediaPassword("wrong") + "\n");
    EXPECT_EQ(cancelRetry(setup, "Retry Extraction?", "Download a fresh copy of the installation data.",
                          "Try to extract the existing download data again.",
                          "Unable to extract installation data downloaded from the web"),
              11);
    // The offline media were complete before the block failed; the block left nothing.
    EXPECT_TRUE(fs::exists(setup.path("cache/" + kRevision + "/OFFLINE/" + kRevision)));
    EXPECT_FALSE(fs::exists(setup.path("cache/" + kRevision + "/extras")));
}

TEST(WebMedia, ResumeDialogOfTheDownloadServiceAndCancel) {
    GuiDriver::ensureDisplay();
    // Nothing listens on the only mirror: the service's download fails and its dialog asks.
    const WineSetup setup = mediaSetup("media_resume_dialog");
    fs::remove(setup.path("extras.7zip"));
    EXPECT_EQ(cancelRetry(setup, "Retry Download?", "Try to resume the broken download?",
                          "Download a new copy of the data instead?", "Unable to download installation data from the web"),
              11);
    EXPECT_FALSE(fs::exists(setup.path("cache/" + kRevision + "/extras")));
}

TEST(Media, ExtractSevenZipArchiveReportsSuccessOrTheLibrarysText) {
    WineSetup setup("media_extract_command");
    writeText(setup.path("package.msi"), "package");
    writeText(setup.path("src/docs/a.txt"), "packed");
    ASSERT_EQ(builder::runProgram({"7zz", "a", "-t7z", "-bso0", "-bsp0", "-pkey", setup.path("docs.7z"), setup.path("src/docs")}), 0);
    const std::string extract = "Extract 7Zip Archive\n  | $EXEDIR$docs.7z\n  | $EXEDIR$out\\deep\n  | RESULT\n  | key\n  | TRUE\n  | TRUE\n"
                                "Extract 7Zip Archive\n  | $EXEDIR$docs.7z\n  | $EXEDIR$out2\n  | WRONG\n  | nope\n  | TRUE\n  | TRUE\n"
                                "Write to Text File\n  | $EXEDIR$result.txt\n  | $RESULT$|$WRONG$\n  | FALSE\n";
    setup.build("[product]\ntitle: Extract\n[build]\npackage: package.msi\n[script]\n" + extract);
    EXPECT_EQ(setup.run({"/s"}), 0);
    EXPECT_EQ(builder::readFile(setup.path("out/deep/docs/a.txt")), "packed");
    // A wrong password (headers not encrypted): the listing opens, the extraction fails with
    // the library's code.
    EXPECT_EQ(builder::readFile(setup.path("result.txt")), "SUCCESS|#1006\r\n");
    EXPECT_FALSE(fs::exists(setup.path("out2/docs/a.txt")));
}

TEST(Media, RunLightModeSetupRunsAPayloadWithoutAnEngineAndPutsItBack) {
    WineSetup setup("media_light_mode");
    writeText(setup.path("package.msi"), "package");
    builder::BuildOptions light;
    light.outDir = setup.path("light");
    light.lightMode = true;
    builder::writeSetup(builder::parseProject("[product]\ntitle: Light\n[build]\npackage: package.msi\n[script]\n"
                                              "Terminate with Exit Code\n  | 23\n",
                                              setup.dir()),
                        light);
    const std::string payload = builder::readFile(setup.path("light/setup.exe"));
    ASSERT_NE(payload.substr(0, 2), "MZ");   // the payload alone, no engine in front
    ASSERT_FALSE(fs::exists(setup.path("light/kel.lib")));

    setup.build("[product]\ntitle: Runs Light\n[build]\npackage: package.msi\n[script]\n"
                "Run Light Mode Setup\n  | $EXEDIR$light\\setup.exe\n  | RESULT\n  | /s\n  | TRUE\n"
                "Run Light Mode Setup\n  | $EXEDIR$light\\none.exe\n  | MISSING\n  | /s\n  | TRUE\n"
                "Write to Text File\n  | $EXEDIR$result.txt\n  | $RESULT$|$MISSING$\n  | FALSE\n");
    EXPECT_EQ(setup.run({"/s"}), 0);
    EXPECT_EQ(builder::readFile(setup.path("result.txt")), "23|-1\r\n");
    // The light-mode file is what it was; nothing of the run is left beside it.
    EXPECT_EQ(builder::readFile(setup.path("light/setup.exe")), payload);
    EXPECT_FALSE(fs::exists(setup.path("light/setup.exe.nox")));
    EXPECT_FALSE(fs::exists(setup.path("light/setup.exe.to")));
    EXPECT_FALSE(fs::exists(setup.path("light/kel.lib")));
}

std::string mirrors(const std::vector<std::string>& addresses) {
    std::string out;
    for (const auto& a : addresses) out += (out.empty() ? "" : "$NEWLINE$") + a;
    return out;
}

// The block's archive is taken from beside the setup into the server's folder.
void publishArchive(const WineSetup& setup) {
    fs::create_directories(setup.path("www"));
    fs::rename(setup.path("extras.7zip"), setup.path("www/extras.7zip"));
}

void expectBlockInstalled(const WineSetup& setup) {
    EXPECT_EQ(builder::readFile(cacheFile(setup, "extras", kExtrasHeader, "files/extras", "tool.txt")), "web block file");
    EXPECT_TRUE(fs::exists(setup.path("cache/" + kRevision + "/extras/" + kRevision)));
    EXPECT_FALSE(fs::exists(setup.path("cache/" + kRevision + "/extras.7zip")));   // the download is gone
}

TEST(WebMedia, FetchedFromARealServerPastADeadMirror) {
    const int port = freeLoopbackPort();
    const std::string dead = "http://127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/extras.7zip";
    const WineSetup setup = mediaSetup("media_web_server", "", mirrors({dead, "http://127.0.0.1:" + std::to_string(port) + "/extras.7zip"}));
    publishArchive(setup);
    writeText(setup.path("lighttpd.conf"), "server.document-root = \"" + fs::absolute(setup.path("www")).string() +
                                               "\"\nserver.port = " + std::to_string(port) +
                                               "\nserver.bind = \"127.0.0.1\"\nserver.errorlog = \"" +
                                               fs::absolute(setup.path("lighttpd.log")).string() + "\"\n");
    const ServerProcess server({"lighttpd", "-D", "-f", setup.path("lighttpd.conf")});
    ASSERT_TRUE(waitForPort(port));
    EXPECT_EQ(setup.run({"/s", "OVERRIDECACHE=" + setup.windowsPath("cache")}), 7);
    expectBlockInstalled(setup);
}

// The fault server with a tampered mirror, one that breaks off half-way and a good one; the log
// of its requests is returned once the setup has installed the block.
std::string installPastFaultyMirrors(const std::string& name, const std::string& lastMirrorCredentials,
                                     const std::vector<std::pair<std::string, std::string>>& environment, std::uint64_t& size) {
    const int port = freeLoopbackPort();
    const std::string base = "http://" + lastMirrorCredentials + "127.0.0.1:" + std::to_string(port);
    const std::string plain = "http://127.0.0.1:" + std::to_string(port);
    const WineSetup setup =
        mediaSetup(name, "", mirrors({plain + "/bad/extras.7zip", plain + "/cut/extras.7zip", base + "/ok/extras.7zip"}));
    publishArchive(setup);
    const std::string log = setup.path("requests.log");
    const ServerProcess server({"python3", VELMORA_SOURCE_DIR "/tests/integration/media_server.py", setup.path("www"),
                         std::to_string(port), log});
    EXPECT_TRUE(waitForPort(port));
    size = fs::file_size(setup.path("www/extras.7zip"));
    EXPECT_EQ(setup.run({"/s", "OVERRIDECACHE=" + setup.windowsPath("cache")}, environment), 7);
    expectBlockInstalled(setup);
    return builder::readFile(log);
}

TEST(WebMedia, SystemDownloadServiceSkipsATamperedAndABrokenMirror) {
    std::uint64_t size = 0;
    const std::string requests = installPastFaultyMirrors("media_web_service", "user:secret@", {}, size);
    // urlmon fetched every mirror (no HEAD request: the HTTP client was not used); the tampered
    // copy failed its digest, the broken one was never extracted, the good one came whole.
    EXPECT_EQ(requests.find("HEAD "), std::string::npos) << requests;
    EXPECT_NE(requests.find("GET /bad/extras.7zip -"), std::string::npos) << requests;
    EXPECT_NE(requests.find("GET /cut/extras.7zip -"), std::string::npos) << requests;
    EXPECT_NE(requests.find("GET /ok/extras.7zip -"), std::string::npos) << requests;
}

TEST(WebMedia, WithoutTheServiceTheHttpClientResumesABrokenTransfer) {
    // urlmon switched off for the run: the service counts as missing and the HTTP client takes over.
    std::uint64_t size = 0;
    const std::string requests =
        installPastFaultyMirrors("media_web_faults", "", {{"WINEDLLOVERRIDES", "urlmon=d;mscoree,mshtml="}}, size);
    // The tampered copy came whole and was thrown away; the cut one left half, which the next
    // mirror continued 2048 bytes before its end.
    EXPECT_NE(requests.find("GET /bad/extras.7zip -"), std::string::npos) << requests;
    EXPECT_NE(requests.find("GET /cut/extras.7zip -"), std::string::npos) << requests;
    EXPECT_NE(requests.find("GET /ok/extras.7zip bytes=" + std::to_string(size / 2 - 2048) + "-"), std::string::npos)
        << requests;
}

// Runs the setup silently and answers the failure's message box, which silent runs show too;
// returns the exit code and what the box said.
std::pair<int, std::string> silentFailure(const WineSetup& setup, const std::vector<std::pair<std::string, std::string>>& environment) {
    GuiDriver::ensureDisplay();
    auto exit = std::async(std::launch::async, [&] {
        return setup.run({"/s", "OVERRIDECACHE=" + setup.windowsPath("cache")}, environment, 120);
    });
    const GuiDriver box("Media Sample - Velmora Wizard");
    EXPECT_TRUE(box.wait("OK", 90));
    const std::string listing = box.run({"list"}).second;
    EXPECT_TRUE(box.click("OK"));
    return {exit.get(), listing};
}

const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> kDownloaders = {
    {"urlmon", {}},
    {"winhttp", {{"WINEDLLOVERRIDES", "urlmon=d;mscoree,mshtml="}}},
};

// A silent run whose every mirror fails gives up without a dialog, through the media failure.
TEST(WebMedia, SilentRunGivesUpWhenEveryMirrorFails) {
    for (const auto& [name, environment] : kDownloaders) {
        SCOPED_TRACE(name);
        const WineSetup setup = mediaSetup("media_silent_give_up_" + name, "",
                                           mirrors({"http://127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/extras.7zip",
                                                    "http://127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/extras.7zip"}));
        fs::remove(setup.path("extras.7zip"));
        const auto [exitCode, box] = silentFailure(setup, environment);
        EXPECT_EQ(exitCode, 11);
        EXPECT_NE(box.find("Unable to download installation data from the web"), std::string::npos) << box;
        EXPECT_FALSE(fs::exists(setup.path("cache/" + kRevision + "/extras")));
    }
}

// The setup's payload as an older builder wrote it: no digest and no size for the web block,
// so only the answers' status and the announced length keep a wrong body out.
void dropRecordedDigestAndSize(const WineSetup& setup) {
    const std::string image = builder::readFile(setup.path("setup.exe"));
    SetupPayload payload = builder::readSetupPayload(setup.path("setup.exe"));
    payload.webMediaDigests = TextList{};
    payload.webMediaSizes = TextList{};
    builder::writeFile(setup.path("setup.exe"), image.substr(0, peStubSize(image)) + writePayload(payload));
}

using Environment = std::vector<std::pair<std::string, std::string>>;

// A silent run of a setup whose mirrors are the given paths on the fault server (an entry
// that is not a path is an address of its own); the block must come installed. check reads the
// server's log while the server still runs.
void installFromFaultServer(const std::string& name, const std::vector<std::string>& mirrorPaths, const Environment& environment,
                            const std::function<void(const WineSetup&)>& prepare,
                            const std::function<void(const WineSetup&, const std::string& log)>& check) {
    const int port = freeLoopbackPort();
    std::vector<std::string> addresses;
    for (const std::string& m : mirrorPaths)
        addresses.push_back(m.front() == '/' ? "http://127.0.0.1:" + std::to_string(port) + m : m);
    const WineSetup setup = mediaSetup(name, "", mirrors(addresses));
    prepare(setup);
    publishArchive(setup);
    const std::string log = writeText(setup.path("requests.log"), "");
    const ServerProcess server({"python3", VELMORA_SOURCE_DIR "/tests/integration/media_server.py", setup.path("www"),
                                std::to_string(port), log});
    ASSERT_TRUE(waitForPort(port));
    EXPECT_EQ(setup.run({"/s", "OVERRIDECACHE=" + setup.windowsPath("cache")}, environment), 7);
    expectBlockInstalled(setup);
    check(setup, log);
}

// Mirrors [a dead port, a 404 with an empty body, a 206 whose range starts elsewhere, a good
// one]: each downloader moves on past every bad answer and installs from the good mirror, also
// for a setup whose payload records no digest or size for the block (nothing else would catch
// the empty 404 body or the misplaced range). The HTTP client, which asks HEAD first, may leave
// the 404 mirror at its HEAD; the system service asks it with GET.
TEST(WebMedia, BothDownloadersSkipADeadMirrorA404AndAWrongRange) {
    for (const auto& [downloader, environment] : kDownloaders) {
        SCOPED_TRACE(downloader);
        const std::string dead = "http://127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/extras.7zip";
        installFromFaultServer(
            "media_bad_answers_" + downloader, {dead, "/notfound/extras.7zip", "/badrange/extras.7zip", "/ok/extras.7zip"},
            environment, dropRecordedDigestAndSize, [](const WineSetup&, const std::string& log) {
                const std::string requests = builder::readFile(log);
                for (const char* asked : {" /notfound/extras.7zip", "GET /badrange/extras.7zip", "GET /ok/extras.7zip -"})
                    EXPECT_NE(requests.find(asked), std::string::npos) << asked << "\n" << requests;
            });
    }
}

// A server whose HEAD announces 1,000 bytes and whose GET streams without end: the downloader
// stops the body once it passes the announced length (the HTTP client) or the archive's size
// the payload records (the system service, which asks no HEAD), and installs from the next
// mirror. The server stops at 256 MiB on its own, so a downloader that never stops fails here
// rather than filling the disk.
void endlessBodyIsCutOff(const std::string& downloader, const std::vector<std::pair<std::string, std::string>>& environment) {
    installFromFaultServer(
        "media_endless_" + downloader, {"/endless/extras.7zip", "/ok/extras.7zip"}, environment, [](const WineSetup&) {},
        [&downloader](const WineSetup& setup, const std::string& log) {
            // The server notes what it sent once the client has stopped reading (five seconds
            // at most after a stalled write).
            std::string requests;
            for (int i = 0; i < 200 && (requests = builder::readFile(log)).find("SENT ") == std::string::npos; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::size_t at = requests.find("SENT /endless/extras.7zip ");
            ASSERT_NE(at, std::string::npos) << requests;
            const std::uint64_t sent = std::stoull(requests.substr(at + 26));
            std::printf("[ endless ] %s: the server sent %llu bytes before the client stopped; archive %llu bytes\n",
                        downloader.c_str(), static_cast<unsigned long long>(sent),
                        static_cast<unsigned long long>(fs::file_size(setup.path("www/extras.7zip"))));
            // What a downloader reads ahead and the loopback's socket buffers hold, not 256 MiB.
            EXPECT_LT(sent, 32u * 1024 * 1024);
        });
}

TEST(WebMedia, AnEndlessBodyIsCutOffAndTheNextMirrorServes) { endlessBodyIsCutOff("winhttp", kDownloaders[1].second); }

// Disabled: the system download service aborts its binding once the data passes the recorded
// size, and under wine64 that stopped it at 6 MiB in one run but not in another, where Wine's
// urlmon had read all 256 MiB before the callback's abort took effect; open.
TEST(WebMedia, DISABLED_TheSystemServiceCutsOffAnEndlessBody) { endlessBodyIsCutOff("urlmon", kDownloaders[0].second); }

// A certificate authority made for the run, and server certificates it (or an authority nobody
// trusts) signs, in PEM for the server and DER for the prefix's store.
class TestCertificates {
public:
    explicit TestCertificates(std::string dir) : dir_(std::move(dir)) {
        fs::create_directories(dir_);
        ok_ = authority("ca") && authority("stranger");
    }
    bool ok() const { return ok_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // NAME.pem and NAME.key for the host name, signed by the authority.
    bool serverCertificate(const std::string& name, const std::string& host, const std::string& authority) const {
        const std::string names = host == "127.0.0.1" ? "DNS:" + host + ",IP:" + host : "DNS:" + host;
        writeText(path(name + ".ext"), "subjectAltName=" + names + "\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n");
        return openssl(newKey(name, {"-out", path(name + ".csr"), "-subj", "/CN=" + host})) &&
               openssl({"x509", "-req", "-in", path(name + ".csr"), "-CA", path(authority + ".pem"), "-CAkey",
                        path(authority + ".key"), "-set_serial", std::to_string(++serial_), "-days", "2", "-extfile",
                        path(name + ".ext"), "-out", path(name + ".pem")});
    }

private:
    static bool openssl(std::vector<std::string> args) {
        args.insert(args.begin(), "openssl");
        return builder::runProgram(args) == 0;
    }
    // A request for a new P-256 key written to NAME.key (EC keys are made at once and quietly).
    std::vector<std::string> newKey(const std::string& name, std::vector<std::string> rest) const {
        std::vector<std::string> args = {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                                         path(name + ".key")};
        args.insert(args.end(), rest.begin(), rest.end());
        return args;
    }
    bool authority(const std::string& name) const {
        return openssl(newKey(name, {"-x509", "-out", path(name + ".pem"), "-days", "2", "-subj", "/CN=Velmora Test CA " + name,
                                     "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                                     "keyUsage=critical,keyCertSign,cRLSign"})) &&
               openssl({"x509", "-in", path(name + ".pem"), "-outform", "DER", "-out", path(name + ".der")});
    }
    std::string dir_;
    bool ok_ = false;
    mutable int serial_ = 1;
};

// The authority in the test prefix's ROOT store while the object lives.
class TrustedRoot {
public:
    explicit TrustedRoot(std::string der) : der_(std::move(der)) { added_ = trustTool("add") == 0; }
    ~TrustedRoot() {
        if (added_) {
            EXPECT_EQ(trustTool("remove"), 0);
        }
    }
    bool added() const { return added_; }
private:
    int trustTool(const std::string& action) const {
        return runInPrefix({std::string(VELMORA_WIN64_DIR) + "/tests/velmora-trust-root.exe", action, der_});
    }
    std::string der_;
    bool added_ = false;
};

// HTTPS from the fault server: with the run's authority trusted both downloaders fetch and
// install the block; a certificate for another host name or from an authority the prefix does
// not trust ends the download before any request is sent, and the setup fails as after a dead
// mirror: certificate checks are never switched off.
TEST(WebMedia, HttpsChecksTheServerCertificateOnBothDownloaders) {
    WineSetup base("media_https");
    const TestCertificates certificates(base.path("tls"));
    ASSERT_TRUE(certificates.ok());
    ASSERT_TRUE(certificates.serverCertificate("good", "127.0.0.1", "ca"));
    ASSERT_TRUE(certificates.serverCertificate("wrong_host", "wrong.example", "ca"));
    ASSERT_TRUE(certificates.serverCertificate("untrusted", "127.0.0.1", "stranger"));
    const TrustedRoot trust(base.windowsPath("tls/ca.der"));
    ASSERT_TRUE(trust.added());

    for (const std::string certificate : {"good", "wrong_host", "untrusted"}) {
        for (const auto& [downloader, environment] : kDownloaders) {
            SCOPED_TRACE(certificate + " " + downloader);
            const int port = freeLoopbackPort();
            const WineSetup setup = mediaSetup("media_https_" + certificate + "_" + downloader, "",
                                               "https://127.0.0.1:" + std::to_string(port) + "/ok/extras.7zip");
            publishArchive(setup);
            const std::string log = setup.path("requests.log");
            writeText(log, "");
            const ServerProcess server({"python3", VELMORA_SOURCE_DIR "/tests/integration/media_server.py", setup.path("www"),
                                 std::to_string(port), log, certificates.path(certificate + ".pem"),
                                 certificates.path(certificate + ".key")});
            ASSERT_TRUE(waitForPort(port));
            if (certificate == "good") {
                EXPECT_EQ(setup.run({"/s", "OVERRIDECACHE=" + setup.windowsPath("cache")}, environment), 7);
                expectBlockInstalled(setup);
                EXPECT_NE(builder::readFile(log).find("GET /ok/extras.7zip"), std::string::npos) << builder::readFile(log);
                continue;
            }
            const auto [exitCode, box] = silentFailure(setup, environment);
            EXPECT_EQ(exitCode, 11);
            EXPECT_NE(box.find("Unable to download installation data from the web"), std::string::npos) << box;
            EXPECT_FALSE(fs::exists(setup.path("cache/" + kRevision + "/extras")));
            // The handshake was refused: not one request reached the server.
            EXPECT_EQ(builder::readFile(log), "");
        }
    }
}

// Cancel on the progress page while the server holds the transfer half-way: the worker is
// given up, the setup ends through the media failure, and the data folder holds no media
// folder, no presence marker and nothing extracted; at most the partial archive is left for a
// later resume.
TEST(WebMedia, CancelDuringADownloadLeavesNoMediaInTheDataFolder) {
    GuiDriver::ensureDisplay();
    for (const auto& [downloader, environment] : kDownloaders) {
        SCOPED_TRACE(downloader);
        const int port = freeLoopbackPort();
        WineSetup setup = mediaSetup("media_cancel_download_" + downloader);
        std::string text = project("", "http://127.0.0.1:" + std::to_string(port) + "/stall/extras.7zip");
        text.replace(text.find("[build]\n"), 8, "[build]\npages: " + std::string(VELMORA_SOURCE_DIR) + "/pages/standard\n");
        text.replace(text.find("[script]\n"), 9, "[script]\nDisplay Dialog\n  | progress\n  | PAGE\n  | FALSE\n");
        setup.build(text);
        publishArchive(setup);
        const std::string log = writeText(setup.path("requests.log"), "");
        const ServerProcess server({"python3", VELMORA_SOURCE_DIR "/tests/integration/media_server.py", setup.path("www"),
                             std::to_string(port), log});
        ASSERT_TRUE(waitForPort(port));
        auto exit = std::async(std::launch::async, [&setup, &environment] {
            return setup.run({"OVERRIDECACHE=" + setup.windowsPath("cache")}, environment, 120);
        });
        // The page is cancelled once the server has sent half of the body and holds the rest.
        for (int i = 0; i < 600 && builder::readFile(log).find("GET /stall/") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_NE(builder::readFile(log).find("GET /stall/"), std::string::npos);
        const GuiDriver page("Media Sample Setup"), question("Media Sample - Velmora Wizard");
        ASSERT_TRUE(page.click("Cancel"));
        ASSERT_TRUE(question.wait("Are you sure you want to cancel?"));
        ASSERT_TRUE(question.click("Yes"));
        ASSERT_TRUE(question.wait("OK", 60));
        const std::string box = question.run({"list"}).second;
        EXPECT_NE(box.find("Unable to download installation data from the web"), std::string::npos) << box;
        EXPECT_TRUE(question.click("OK"));
        EXPECT_EQ(exit.get(), 11);

        const std::string data = setup.path("cache/" + kRevision);
        EXPECT_TRUE(fs::exists(data + "/OFFLINE/" + kRevision));   // the media before the block are complete
        for (const auto& entry : fs::directory_iterator(data))
            EXPECT_TRUE(entry.path().filename() == "OFFLINE" || entry.path().filename() == "extras.7zip") << entry.path();
        // A partial archive kept for resuming holds no more than the server sent.
        if (fs::exists(data + "/extras.7zip")) {
            EXPECT_LE(fs::file_size(data + "/extras.7zip"), fs::file_size(setup.path("www/extras.7zip")) / 2);
        }
    }
}

// Media found in the installation cache are used only when the engine placed them. Anyone may
// make a folder under the machine's data folder before the setup runs: one holding presence
// markers and planted files where the media's files go is secured and its media made again, so
// the package installs the setup's own files.
TEST(Media, PlantedCacheFolderOfTheMachineIsNotInstalledFrom) {
    WineSetup setup = mediaSetup("media_planted_cache");
    setup.build(generatedPackageProject());
    const std::string driveC = WineSetup::wineTempDir().substr(0, WineSetup::wineTempDir().find("/drive_c/") + 8);
    const fs::path cache = fs::path(driveC) / "ProgramData" / kRevision;
    fs::remove_all(cache);
    const auto plant = [&](const std::string& media, const std::string& header, const std::string& source, const std::string& name) {
        const std::string id = builder::folderId(fs::absolute(setup.path(source)).string());
        writeText((cache / media / header / id / name).string(), "planted");
        writeText((cache / media / kRevision).string(), "");
    };
    plant("OFFLINE", kOfflineHeader, "files/main", "readme.txt");
    plant("extras", kExtrasHeader, "files/extras", "tool.txt");
    fs::permissions(cache, fs::perms::all);

    const std::vector<std::string> args = {"/s", "TARGETDIR=" + setup.windowsPath("Target")};
    const std::vector<std::pair<std::string, std::string>> env = {{"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"}};
    ASSERT_EQ(setup.run(args, env), 7);
    EXPECT_EQ(readAnswers(setup.path("result.txt")).at("RESULT"), "COMPLETE");
    EXPECT_EQ(builder::readFile(setup.path("Target/readme.txt")), "offline file");
    EXPECT_EQ(builder::readFile(setup.path("Target/extras/tool.txt")), "web block file");
    // The markers now record what the engine placed.
    EXPECT_EQ(builder::readFile((cache / "OFFLINE" / kRevision).string()).rfind("velmora media sha256 1\r\n", 0), 0u);

    std::vector<std::string> removal = args;
    removal.insert(removal.end(), {"REMOVE=TRUE", "MODIFY=FALSE"});
    EXPECT_EQ(setup.run(removal, env), 7);
    fs::remove_all(cache);
}

// An archive beside the setup that is not the block's own (an extra planted.exe in it, with or
// without the block's password) is never extracted: the setup ends with the extraction
// message, and nothing of it reaches the cache.
TEST(Media, SubstitutedArchiveBesideTheSetupIsNeverExtracted) {
    const struct {
        const char* name;
        std::vector<std::string> options;
    } substitutes[] = {
        {"unencrypted", {}},
        {"encrypted", {"-ps3cret pass", "-mhe=on"}},
    };
    for (const auto& substitute : substitutes) {
        SCOPED_TRACE(substitute.name);
        const WineSetup setup = mediaSetup(std::string("media_substituted_") + substitute.name);
        const std::string id = builder::folderId(fs::absolute(setup.path("files/extras")).string());
        writeText(setup.path("substitute/extras/" + id + "/tool.txt"), "web block file");
        writeText(setup.path("substitute/extras/" + id + "/planted.exe"), "MZ planted");
        fs::remove(setup.path("extras.7zip"));
        std::vector<std::string> pack{"7zz", "a", "-t7z", "-bso0", "-bsp0"};
        pack.insert(pack.end(), substitute.options.begin(), substitute.options.end());
        pack.insert(pack.end(), {setup.path("extras.7zip"), setup.path("substitute/extras")});
        ASSERT_EQ(builder::runProgram(pack), 0);

        const auto [exitCode, box] = silentFailure(setup, {});
        EXPECT_EQ(exitCode, 11);
        EXPECT_NE(box.find("Unable to extract installation data downloaded from the web"), std::string::npos) << box;
        EXPECT_FALSE(fs::exists(setup.path("cache/" + kRevision + "/extras")));
        for (const auto& entry : fs::recursive_directory_iterator(setup.path("cache")))
            EXPECT_NE(entry.path().filename(), "planted.exe") << entry.path();
    }
}

} // namespace

// A link planted where the web media's staging folder once was (%TEMP%\qorv\extras\<link>):
// the extraction works in a staging folder of its own and never enters a link, so the link's
// target keeps its files and none of them reaches the cache.
TEST(Media, ALinkPlantedUnderTheStagingFolderIsNeverFollowed) {
    const WineSetup setup = mediaSetup("media_staging_link");
    const std::string victim = setup.path("victim");
    writeText(victim + "/precious.txt", "keep me");
    const std::string planted = WineSetup::wineTempDir() + "/qorv/extras";
    fs::create_directories(planted);
    fs::create_directory_symlink(victim, planted + "/planted");

    EXPECT_EQ(setup.run({"/s", "OVERRIDECACHE=" + setup.windowsPath("cache")}), 7);
    EXPECT_EQ(builder::readFile(victim + "/precious.txt"), "keep me");
    EXPECT_EQ(builder::readFile(cacheFile(setup, "extras", kExtrasHeader, "files/extras", "tool.txt")), "web block file");
    for (const auto& entry : fs::recursive_directory_iterator(setup.path("cache")))
        EXPECT_NE(entry.path().filename(), "precious.txt") << entry.path();
    fs::remove_all(WineSetup::wineTempDir() + "/qorv");
}
