// The media subsystem's rules run natively: password unscrambling, the placement of extracted
// files by the media file triples, and AcquireMedia's steps over the native file system with a
// fake archive library and host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <map>
#include <functional>
#include <memory>
#include <thread>

#include <sys/stat.h>

#include "core/errors.h"
#include "core/text.h"
#include "crypto/sha256.h"
#include "kel_test_support.h"
#include "media/acquire_media.h"
#include "media/archive_library.h"
#include "media/media_manifest.h"
#include "media/media_password.h"
#include "media/media_workers.h"
#include "media/system_download.h"
#include "media/web_block.h"
#include "media/web_download.h"
#include "slash_file_system.h"
#include "state/worker_channel.h"

using namespace velmora;
using namespace velmora::testing;
namespace fs = std::filesystem;

namespace {

constexpr const char* kRevision = "{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}";

TEST(MediaPassword, Unscrambles) {
    struct Case { const char* stored; std::optional<std::string> want; };
    const Case cases[] = {
        {"", std::string()},
        // "ab": digits 1 6 2 6 (low half first), each XOR its position.
        {"1705", std::string("ab")},
        {"170", std::nullopt},     // odd length
        {"1Z05", std::nullopt},    // not a hexadecimal digit once unmasked
    };
    for (const auto& c : cases) EXPECT_EQ(unscrambleMediaPassword(c.stored), c.want) << c.stored;
}

TEST(MediaPassword, ScrambledFormTravelsOnOneLineAndComesBack) {
    // Long passwords reach positions where the mask turns a digit into a line break: letters
    // switch case there, a digit cannot and the password is refused.
    const std::string passwords[] = {"secret", "P@ss w0rd!", std::string(100, '\xAA'), std::string(130, '\xCC')};
    for (const std::string& password : passwords) {
        const auto stored = scrambleMediaPassword(password);
        ASSERT_TRUE(stored) << password;
        EXPECT_EQ(stored->find_first_of("\r\n"), std::string::npos) << password;
        EXPECT_EQ(unscrambleMediaPassword(*stored), password);
    }
    // Character 29 has its low digit at position 58 = 0x3A: '0' XOR 0x3A is a line feed.
    EXPECT_FALSE(scrambleMediaPassword(std::string(29, 'x') + "0"));
}

TEST(WebBlock, AddressesPathAndPassword) {
    SetupPayload payload;
    payload.mediaPasswords = TextList{"offline", *scrambleMediaPassword("fallback"), "Extras", *scrambleMediaPassword("own")};
    const WebBlock extras = webBlockFor(payload, "C:\\Cache\\", "extras", "http://a/x\r\nhttp://b/x\n\r\nhttp://c/x");
    EXPECT_EQ(extras.addresses, (std::vector<std::string>{"http://a/x", "http://b/x", "http://c/x"}));
    EXPECT_EQ(extras.archivePath, "C:\\Cache\\extras.7zip");
    EXPECT_EQ(extras.password, "own");
    EXPECT_TRUE(extras.encrypted);
    EXPECT_EQ(webBlockFor(payload, "C:\\Cache\\", "Other", "").password, "fallback");
    // The offline media's password is no reason for the builder to encrypt a block.
    EXPECT_FALSE(webBlockFor(payload, "C:\\Cache\\", "Other", "").encrypted);
    EXPECT_TRUE(webBlockFor(payload, "C:\\Cache\\", "", "http://a/x").archivePath.empty());
}

TEST(WebBlock, RecordedSizeOfTheArchive) {
    SetupPayload payload;
    payload.webMediaSizes = TextList{"Extras", "123456", "Bad", "12x", "Negative", "-5"};
    struct Case { const char* name; std::optional<std::uint64_t> want; };
    const Case cases[] = {{"extras", 123456}, {"Bad", std::nullopt}, {"Negative", std::nullopt}, {"Other", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(webBlockFor(payload, "C:\\Cache\\", c.name, "").size, c.want) << c.name;
}

TEST(MediaProgress, Percentages) {
    struct Case { std::uint64_t done, total; int want; };
    const Case cases[] = {{0, 4, 1}, {3, 4, 76}, {4, 4, 100}, {0, 0, 100}, {5'000'000'000ULL, 10'000'000'000ULL, 51}};
    for (const auto& c : cases) EXPECT_EQ(mediaPercent(c.done, c.total), c.want) << c.done << "/" << c.total;
}

// The native file system, with copies that fail when a case asks.
class TestFiles final : public SlashFileSystem {
public:
    bool CopyOneFile(const std::string& from, const std::string& to) override {
        return !failCopies && SlashFileSystem::CopyOneFile(from, to);
    }
    bool failCopies = false;
};

// A scratch folder seen through Windows-style paths.
struct Scratch {
    kel_test::TempDir dir;
    TestFiles files;
    std::string path(const std::string& sub = "") const { return dir.path().string() + "\\" + sub; }
    void write(const std::string& sub, const std::string& data) const {
        kel_test::writeFile(SlashFileSystem::native(path(sub)), data);
    }
    std::string read(const std::string& sub) const { return kel_test::readFile(SlashFileSystem::native(path(sub))); }
    bool exists(const std::string& sub) const { return fs::exists(SlashFileSystem::native(path(sub))); }
};

TEST(SortExtractedFiles, TriplesPlaceFilesAndTheRestKeepsItsPlace) {
    Scratch s;
    s.write("staging\\block1\\0000000A\\a.txt", "A");
    s.write("staging\\block1\\0000000B\\b.txt", "B");
    s.write("staging\\block1\\notes\\readme.txt", "R");
    s.write("data\\BLOCK1\\H1\\0000000B\\b.txt", "old");   // an earlier copy is replaced
    const TextList triples{
        "BLOCK1", "0000000A\\a.txt", "BLOCK1\\H1\\0000000A\\",
        "OTHER",  "0000000A\\a.txt", "OTHER\\H9\\0000000A\\",   // another media's file
        "block1", "0000000A\\a.txt", "BLOCK1\\H2\\0000000A\\",  // the same file twice
        "Block1", "0000000B\\b.txt", "BLOCK1\\H1\\0000000B\\",
    };
    std::vector<std::pair<std::string, std::string>> moved;
    std::vector<std::string> placed;
    ASSERT_TRUE(sortExtractedFiles(s.files, triples, "block1", s.path("staging\\"), s.path("data\\"), moved, placed));
    EXPECT_EQ(s.read("data\\BLOCK1\\H1\\0000000A\\a.txt"), "A");
    EXPECT_EQ(s.read("data\\BLOCK1\\H2\\0000000A\\a.txt"), "A");
    EXPECT_EQ(s.read("data\\BLOCK1\\H1\\0000000B\\b.txt"), "B");
    EXPECT_FALSE(s.exists("data\\OTHER"));
    EXPECT_EQ(s.read("data\\block1\\notes\\readme.txt"), "R");
    EXPECT_FALSE(s.exists("staging\\block1"));
    EXPECT_EQ(moved.size(), 3u);
    EXPECT_EQ(placed, (std::vector<std::string>{s.path("data\\BLOCK1\\H1\\0000000A\\a.txt"), s.path("data\\BLOCK1\\H2\\0000000A\\a.txt"),
                                                s.path("data\\BLOCK1\\H1\\0000000B\\b.txt"), s.path("data\\block1\\notes\\readme.txt")}));
}

// Writes a set of files under the output folder, or fails as told.
class FakeArchives final : public ArchiveUnpacker {
public:
    using ArchiveUnpacker::extract;
    ArchiveExtractResult extract(const ArchiveExtractRequest& request) const override {
        ++calls;
        passwords.push_back(request.password);
        encryptionRequired.push_back(request.requireEncryption);
        byteLimits.push_back(request.byteLimit);
        // A library stuck in its work: it neither reports nor hears a cancel until let go.
        while (held && *held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (unopenable > 0) {
            --unopenable;
            return {false, kArchiveUnopenable};
        }
        if (damaged > 0) {   // writes what comes before the damage, then fails
            --damaged;
            for (const auto& [path, data] : beforeDamage)
                kel_test::writeFile(SlashFileSystem::native(request.outputFolder + path), data);
            return {false, "Data error"};
        }
        for (const auto& [path, data] : content) kel_test::writeFile(SlashFileSystem::native(request.outputFolder + path), data);
        if (request.progress && !request.progress("x", 1, 1)) return {false, "#7"};
        return {true, {}};
    }
    std::string appendedData() const override { return {}; }

    std::map<std::string, std::string> content;
    mutable int unopenable = 0;
    mutable int damaged = 0;
    std::map<std::string, std::string> beforeDamage;
    mutable int calls = 0;
    mutable std::vector<std::string> passwords;
    mutable std::vector<bool> encryptionRequired;
    mutable std::vector<std::uint64_t> byteLimits;
    std::shared_ptr<std::atomic<bool>> held;
};

// Serves files by address; the "digest" of a file is its content.
class FakeTransport final : public WebTransport {
public:
    bool fetch(const TransferRequest& r, const std::function<bool(int, const std::string&)>& report) override {
        requests.push_back(r);
        const auto found = served.find(r.address);
        if (found == served.end() || (proxyNeeded && r.settings.proxyServer.empty())) return false;
        kel_test::writeFile(SlashFileSystem::native(r.target), found->second);
        return report(100, "done");
    }
    std::optional<std::string> sha256(const std::string& path) override {
        return kel_test::readFile(SlashFileSystem::native(path));
    }
    std::map<std::string, std::string> served;
    bool proxyNeeded = false;
    std::vector<TransferRequest> requests;
};

class FakeMediaHost final : public MediaHost {
public:
    std::string dataFolderFor(bool allUsers) override { return (allUsers ? machineRoot : userRoot) + kRevision + "\\"; }
    bool silent() const override { return quiet; }
    bool userCancelled() const override { return cancel; }
    void setBackgroundBusy(bool busy) override { busyChanges.push_back(busy); }
    void handleOneEvent() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    std::function<void()> mainThreadWaker() override { return [] {}; }
    std::chrono::milliseconds watchdogDelay() const override { return watchdog; }
    ExtractRetryChoice askExtractRetry() override {
        ++asked;
        return asked <= static_cast<int>(answers.size()) ? answers[asked - 1] : ExtractRetryChoice::Cancel;
    }
    bool askDownloadRetry(DownloadSettings& settings, DownloadRetryDialog dialog) override {
        ++downloadQuestions;
        dialogs.push_back(dialog);
        if (downloadQuestions > retryDownloads) return false;
        if (dialog == DownloadRetryDialog::Resume) settings.resume = resumeAnswer;
        else settings.proxyServer = "proxy.invalid";
        return true;
    }

    std::string userRoot, machineRoot;
    bool quiet = false;
    bool cancel = false;
    std::vector<ExtractRetryChoice> answers;
    int asked = 0;
    int retryDownloads = 0;   // download retries the user agrees to
    int downloadQuestions = 0;
    std::vector<DownloadRetryDialog> dialogs;
    bool resumeAnswer = false;
    std::vector<bool> busyChanges;
    std::chrono::milliseconds watchdog{15000};
};

struct MediaRun {
    Scratch s;
    RunContext run;
    TVariableManager vars;
    FakeArchives archives;
    FakeMediaHost host;
    FakeTransport web;
    DownloadService* service = nullptr;
    MediaSession session;

    MediaRun() {
        run.payload.buildKind = BuildKind::MediaInCache;
        run.payload.revisionCode = kRevision;
        run.exeDir = s.path("setup\\");
        run.initialDataDir = s.path("setup\\data\\");
        run.tempDir = s.path("temp\\");
        s.files.CreateFolders(run.tempDir);   // TEMP is there on every machine
        host.userRoot = s.path("user\\");
        host.machineRoot = s.path("machine\\");
        vars.DefineVariable("EXEDIR", run.exeDir, AssignmentOrigin::Initialization);
    }
    void acquire(const std::string& media) {
        MediaEnvironment env{run, vars, s.files, &archives, host, session, &web, service};
        env.digest = [](const std::string& path) -> std::optional<std::string> {
            if (!fs::is_regular_file(SlashFileSystem::native(path))) return std::nullopt;
            return kel::sha256Hex(kel_test::readFile(SlashFileSystem::native(path)));
        };
        AcquireMedia(env, media);
    }
    std::string failure(const std::string& media) {
        try {
            acquire(media);
        } catch (const MediaFailure& e) {
            return e.what();
        }
        return "no failure";
    }
    std::string userData(const std::string& sub) const { return "user\\" + std::string(kRevision) + "\\" + sub; }
};

TEST(AcquireMedia, OfflineMediaAreCopiedOnceWithTheirMergeModules) {
    MediaRun r;
    r.s.write("setup\\data\\offline\\H1\\0000000A\\a.txt", "A");
    r.s.write("setup\\data\\mergemod\\m.msm", "M");
    r.s.write(r.userData("OFFLINE\\stray.tmp"), "left by a broken copy");
    r.s.write(r.userData("OFFLINE\\H1\\0000000A\\kept.txt"), "?");
    r.acquire(kOfflineMedia);
    EXPECT_EQ(r.run.dataDir, r.s.path(r.userData("")));
    EXPECT_EQ(r.s.read(r.userData("OFFLINE\\H1\\0000000A\\a.txt")), "A");
    EXPECT_EQ(r.s.read(r.userData("m.msm")), "M");
    EXPECT_FALSE(r.s.exists(r.userData("OFFLINE\\stray.tmp")));   // no marker: emptied first
    EXPECT_TRUE(r.s.exists(r.userData("OFFLINE\\" + std::string(kRevision))));
    EXPECT_TRUE(r.s.exists("setup\\data\\offline\\H1\\0000000A\\a.txt"));   // the setup keeps its media
    EXPECT_EQ(r.host.busyChanges, (std::vector<bool>{true, false}));

    // Present now: a later statement finds the marker and copies nothing.
    fs::remove_all(SlashFileSystem::native(r.s.path("setup\\data")));
    r.acquire(kOfflineMedia);
    EXPECT_EQ(r.s.read(r.userData("OFFLINE\\H1\\0000000A\\a.txt")), "A");
}

TEST(AcquireMedia, OfflineEdgeCases) {
    {   // A data folder without "offline" takes the media from beside it.
        MediaRun r;
        r.run.initialDataDir = r.s.path("setup\\disk1\\");
        r.s.write("setup\\disk1\\other.txt", "");
        r.s.write("setup\\offline\\H1\\f.txt", "F");
        r.acquire(kOfflineMedia);
        EXPECT_EQ(r.s.read(r.userData("OFFLINE\\H1\\f.txt")), "F");
    }
    {   // Removal needs no media.
        MediaRun r;
        r.vars.DefineVariable("REMOVE", "TRUE", AssignmentOrigin::Initialization);
        r.s.write("setup\\data\\offline\\f.txt", "F");
        r.acquire(kOfflineMedia);
        EXPECT_FALSE(r.s.exists(r.userData("OFFLINE")));
    }
    {   // A file that cannot be copied fails the copy and leaves no half media folder.
        MediaRun r;
        r.s.write("setup\\data\\offline\\H1\\f.txt", "F");
        r.s.files.failCopies = true;
        EXPECT_EQ(r.failure(kOfflineMedia), "Unable to copy installation data to local folders");
        EXPECT_FALSE(r.s.exists(r.userData("OFFLINE")));
    }
}

TEST(AcquireMedia, ChangedScopeMovesTheMediaAlong) {
    MediaRun r;
    r.s.write("setup\\data\\offline\\f.txt", "F");
    r.acquire(kOfflineMedia);
    r.vars.DefineVariable("ALLUSERS", "TRUE", AssignmentOrigin::Initialization);
    fs::remove_all(SlashFileSystem::native(r.s.path("setup\\data")));
    r.acquire(kOfflineMedia);   // found by its marker in the new place, nothing copied
    const std::string machine = "machine\\" + std::string(kRevision) + "\\";
    EXPECT_EQ(r.s.read(machine + "OFFLINE\\f.txt"), "F");
    EXPECT_FALSE(r.s.exists(r.userData("OFFLINE")));
}

struct WebRun : MediaRun {
    WebRun() {
        session.block.name = "extras";
        session.block.archivePath = s.path(userData("extras.7zip"));
        session.block.password = "pw";
        archives.content = {{"extras\\0000000A\\a.txt", "A"}};
        run.payload.mediaFiles = TextList{"EXTRAS", "0000000A\\a.txt", "EXTRAS\\H1\\0000000A\\"};
    }
};

TEST(AcquireMedia, LocalArchiveIsExtractedAndKept) {
    WebRun r;
    r.s.write("setup\\extras.7zip", "7z");
    r.acquire("EXTRAS\\");
    EXPECT_EQ(r.s.read(r.userData("EXTRAS\\H1\\0000000A\\a.txt")), "A");
    EXPECT_TRUE(r.s.exists(r.userData("EXTRAS\\" + std::string(kRevision))));
    EXPECT_TRUE(r.s.exists("setup\\extras.7zip"));
    EXPECT_TRUE(r.web.requests.empty());
    EXPECT_EQ(r.archives.passwords, std::vector<std::string>{"pw"});
    EXPECT_FALSE(r.s.exists("temp\\qorv"));
}

// The presence marker alone makes nothing present: media found in the data folder are used
// only while every file the marker records is the one the engine placed, and only from a data
// folder no one else can write.
TEST(AcquireMedia, MediaInTheCacheAreUsedOnlyWhileTheEngineCanVouchForThem) {
    const std::string file = "OFFLINE\\H1\\0000000A\\a.txt";
    const std::string marker = std::string("OFFLINE\\") + kRevision;
    struct Case {
        const char* name;
        std::function<void(MediaRun&)> plant;
    };
    const Case cases[] = {
        {"an empty marker, as older engines wrote it, and a planted file",
         [&](MediaRun& r) {
             r.s.write(r.userData(file), "planted");
             r.s.write(r.userData(marker), "");
         }},
        {"the engine's marker, a file replaced since",
         [&](MediaRun& r) {
             r.acquire(kOfflineMedia);
             r.session = MediaSession{};
             r.s.write(r.userData(file), "planted");
         }},
        {"a marker that vouches for the planted file, in a data folder others may write",
         [&](MediaRun& r) {
             r.s.write(r.userData(file), "planted");
             r.s.write(r.userData(marker), formatMediaManifest({{file, kel::sha256Hex("planted")}}));
             chmod(SlashFileSystem::native(r.s.path(r.userData(""))).c_str(), 0777);
         }},
    };
    for (const Case& c : cases) {
        MediaRun r;
        r.s.write("setup\\data\\offline\\H1\\0000000A\\a.txt", "A");
        c.plant(r);
        r.acquire(kOfflineMedia);
        EXPECT_EQ(r.s.read(r.userData(file)), "A") << c.name;
        EXPECT_EQ(parseMediaManifest(r.s.read(r.userData(marker))), (std::vector<PlacedFile>{{file, kel::sha256Hex("A")}})) << c.name;
    }

    // Media the engine placed stay present for a later run while their files are unchanged.
    MediaRun r;
    r.s.write("setup\\data\\offline\\H1\\0000000A\\a.txt", "A");
    r.acquire(kOfflineMedia);
    r.session = MediaSession{};
    fs::remove_all(SlashFileSystem::native(r.s.path("setup\\data")));
    r.acquire(kOfflineMedia);
    EXPECT_EQ(r.s.read(r.userData(file)), "A");
}

TEST(AcquireMedia, ArchiveBesideTheSetupMustBeTheBlocksOwn) {
    {   // Another archive in its place is never opened.
        WebRun r;
        r.s.write("setup\\extras.7zip", "substituted");
        r.session.block.sha256 = kel::sha256Hex("7z");
        r.host.quiet = true;
        EXPECT_EQ(r.failure("EXTRAS\\"), "Unable to extract installation data downloaded from the web");
        EXPECT_EQ(r.archives.calls, 0);
        EXPECT_FALSE(r.s.exists(r.userData("EXTRAS")));
    }
    {   // The block's own archive is extracted, under the block's rules for what it may hold.
        WebRun r;
        r.s.write("setup\\extras.7zip", "7z");
        r.session.block.sha256 = text::upper(kel::sha256Hex("7z"));
        r.session.block.encrypted = true;
        r.acquire("EXTRAS\\");
        ASSERT_EQ(r.archives.calls, 1);
        EXPECT_EQ(r.archives.encryptionRequired, std::vector<bool>{true});
        // At most what the drive has free.
        EXPECT_LE(r.archives.byteLimits[0], fs::space(SlashFileSystem::native(r.s.path())).capacity);
        EXPECT_EQ(r.s.read(r.userData("EXTRAS\\H1\\0000000A\\a.txt")), "A");
    }
}

TEST(AcquireMedia, DownloadTriesEveryMirrorAndChecksTheDigest) {
    WebRun r;
    r.session.block.addresses = {"http://dead.invalid/x", "http://u:p%20w@wrong.invalid/x", "http://good.invalid/x"};
    r.session.block.sha256 = "7z archive";
    r.session.block.size = 10;
    r.web.served = {{"http://wrong.invalid/x", "tampered"}, {"http://good.invalid/x", "7z archive"}};
    r.acquire("EXTRAS\\");
    ASSERT_EQ(r.web.requests.size(), 3u);
    EXPECT_EQ(r.web.requests[2].recordedSize, 10u);   // the block's size bounds every transfer
    EXPECT_EQ(r.web.requests[1].address, "http://wrong.invalid/x");   // credentials taken out of the address
    EXPECT_EQ(r.web.requests[1].user, "u");
    EXPECT_EQ(r.web.requests[1].password, "p%20w");
    EXPECT_EQ(r.host.downloadQuestions, 0);
    EXPECT_EQ(r.s.read(r.userData("EXTRAS\\H1\\0000000A\\a.txt")), "A");
    EXPECT_FALSE(r.s.exists(r.userData("extras.7zip")));   // deleted once its files were placed
}

TEST(AcquireMedia, FailedDownloadAsksAndRetriesWithTheProxyGiven) {
    {
        WebRun r;
        r.session.block.addresses = {"http://good.invalid/x"};
        r.web.served = {{"http://good.invalid/x", "7z"}};
        r.web.proxyNeeded = true;
        r.host.retryDownloads = 1;
        r.acquire("EXTRAS\\");
        EXPECT_EQ(r.host.downloadQuestions, 1);
        ASSERT_EQ(r.web.requests.size(), 2u);
        EXPECT_EQ(r.web.requests[1].settings.proxyServer, "proxy.invalid");
    }
    {   // A mismatching digest on the only mirror is a failed download, and the file is gone.
        WebRun r;
        r.session.block.addresses = {"http://wrong.invalid/x"};
        r.session.block.sha256 = "7z archive";
        r.web.served = {{"http://wrong.invalid/x", "tampered"}};
        EXPECT_EQ(r.failure("EXTRAS\\"), "Unable to download installation data from the web");
        EXPECT_EQ(r.host.downloadQuestions, 1);
        EXPECT_EQ(r.archives.calls, 0);
        EXPECT_FALSE(r.s.exists(r.userData("extras.7zip")));
    }
}

TEST(WebDownload, ResumeStartLengthAndProgressTexts) {
    struct Resume { std::uint64_t existing; bool resume; std::uint64_t want; };
    for (const auto& c : {Resume{5000, true, 2952}, Resume{2049, true, 1}, Resume{2048, true, 0}, Resume{5000, false, 0}})
        EXPECT_EQ(resumeStart(c.existing, c.resume), c.want) << c.existing << " " << c.resume;

    struct Length { const char* headers; std::optional<std::uint64_t> want; };
    const Length lengths[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n", 104857600},
        {"HTTP/1.1 200 OK\r\ncontent-length:12 \r\n", 12},
        {"HTTP/1.1 200 OK\r\nX-Content-Length: 5\r\n", std::nullopt},
        {"HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n", std::nullopt},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n", std::nullopt},
    };
    for (const auto& c : lengths) EXPECT_EQ(contentLengthOf(c.headers), c.want) << c.headers;

    TransferProgress known(1000, 4000);
    EXPECT_EQ(known.update(1000), (std::pair<int, std::string>{51, "2,000 bytes received, 51% complete"}));
    EXPECT_EQ(known.update(3000), (std::pair<int, std::string>{100, "4,000 bytes received, 100% complete"}));
    TransferProgress unknown(0, std::nullopt);
    for (int i = 1; i <= 100; ++i) unknown.update(static_cast<std::uint64_t>(i));
    EXPECT_EQ(unknown.update(1234567), (std::pair<int, std::string>{0, "1,234,567 bytes received"}));   // wrapped
}

// Which answers count as the download and where their body goes.
TEST(WebDownload, OnlyTheWholeFileOrTheRangeAskedForCounts) {
    struct Case { const char* name; unsigned long status; const char* headers; std::uint64_t asked; std::optional<std::uint64_t> want; };
    const Case cases[] = {
        {"whole file", 200, "Content-Length: 10\r\n", 0, 0},
        {"range ignored: from the start", 200, "", 5000, 0},
        {"range as asked", 206, "Content-Range: bytes 5000-9999/10000\r\n", 5000, 5000},
        {"range in any letter case", 206, "content-range:bytes 5000-9999/*\r\n", 5000, 5000},
        {"range elsewhere", 206, "Content-Range: bytes 0-9999/10000\r\n", 5000, std::nullopt},
        {"range unasked", 206, "Content-Range: bytes 1024-9999/10000\r\n", 0, std::nullopt},
        {"206 without a range", 206, "Content-Length: 5000\r\n", 5000, std::nullopt},
        {"unsatisfied range form", 206, "Content-Range: bytes */10000\r\n", 0, std::nullopt},
        {"range backwards", 206, "Content-Range: bytes 5000-4000/10000\r\n", 5000, std::nullopt},
        {"other unit", 206, "Content-Range: items 5000-9999/10000\r\n", 5000, std::nullopt},
        {"range past 64 bits", 206, "Content-Range: bytes 99999999999999999999-1/2\r\n", 0, std::nullopt},
        {"not found", 404, "Content-Length: 0\r\n", 0, std::nullopt},
        {"no content", 204, "", 0, std::nullopt},
        {"redirect not followed", 302, "Location: http://x/\r\n", 0, std::nullopt},
        {"other success", 203, "", 0, std::nullopt},
        {"server error", 500, "", 0, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(bodyOffset(c.status, c.headers, c.asked), c.want) << c.name;
}

// How far a file may grow, and when it is complete, from the announced and the recorded size.
TEST(WebDownload, SizeLimits) {
    using Size = std::optional<std::uint64_t>;
    struct Case { const char* name; Size announced, recorded; std::uint64_t size; bool passed, complete; };
    const Case cases[] = {
        {"both agree, complete", 1000, 1000, 1000, false, true},
        {"both agree, one byte more", 1000, 1000, 1001, true, false},
        {"both agree, short", 1000, 1000, 999, false, false},
        {"announced smaller than recorded", 1000, 300000, 1001, true, false},
        {"announced smaller, reaching it", 1000, 300000, 1000, false, false},
        {"recorded smaller than announced", 300000, 1000, 1001, true, false},
        {"announced only", 1000, std::nullopt, 1001, true, false},
        {"announced only, complete", 1000, std::nullopt, 1000, false, true},
        {"recorded only", std::nullopt, 1000, 1001, true, false},
        {"recorded only, complete", std::nullopt, 1000, 1000, false, true},
        {"neither: no bound", std::nullopt, std::nullopt, 5'000'000'000ULL, false, true},
    };
    for (const auto& c : cases) {
        const DownloadLimits limits(c.announced, c.recorded);
        EXPECT_EQ(limits.passed(c.size), c.passed) << c.name;
        EXPECT_EQ(limits.complete(c.size), c.complete) << c.name;
    }
    EXPECT_EQ(DownloadLimits(1000, 300000).cap(), 1000u);
    EXPECT_EQ(DownloadLimits(std::nullopt, std::nullopt).cap(), std::nullopt);
}

TEST(AcquireMedia, UnopenableArchiveIsTriedTenTimesThenTheUserDecides) {
    {   // Nine failures: the tenth attempt succeeds without a question.
        WebRun r;
        r.s.write("setup\\extras.7zip", "7z");
        r.archives.unopenable = 9;
        r.acquire("EXTRAS\\");
        EXPECT_EQ(r.archives.calls, 10);
        EXPECT_EQ(r.host.asked, 0);
    }
    {   // A rejected local archive is not used again: the fresh copy is downloaded.
        WebRun r;
        r.s.write("setup\\extras.7zip", "7z");
        r.archives.unopenable = 10;
        r.host.answers = {ExtractRetryChoice::FreshDownload};
        r.session.block.addresses = {"http://good.invalid/x"};
        r.web.served = {{"http://good.invalid/x", "7z"}};
        r.session.download.resume = true;
        r.acquire("EXTRAS\\");
        EXPECT_EQ(r.archives.calls, 11);
        EXPECT_EQ(r.host.asked, 1);
        ASSERT_EQ(r.web.requests.size(), 1u);
        EXPECT_FALSE(r.web.requests[0].settings.resume);   // a fresh copy, not a resume
        ASSERT_EQ(r.session.rejectedArchives.size(), 1u);
        EXPECT_TRUE(r.s.exists("setup\\extras.7zip"));
        EXPECT_EQ(r.s.read(r.userData("EXTRAS\\H1\\0000000A\\a.txt")), "A");
    }
}

// A damaged archive wrote a file of its own before the damage was found; extracting again
// (here a good archive) must not sort that stale file into the data folder.
TEST(AcquireMedia, FailedExtractionLeavesNothingInTheStagingFolder) {
    WebRun r;
    r.s.write("setup\\extras.7zip", "7z");
    r.archives.damaged = 1;
    r.archives.beforeDamage = {{"extras\\0000000A\\a.txt", "A"}, {"extras\\planted\\run.exe", "MZ"}};
    r.host.answers = {ExtractRetryChoice::ExtractAgain};
    r.acquire("EXTRAS\\");
    EXPECT_EQ(r.host.asked, 1);
    EXPECT_EQ(r.s.read(r.userData("EXTRAS\\H1\\0000000A\\a.txt")), "A");
    EXPECT_FALSE(r.s.exists(r.userData("extras\\planted\\run.exe")));
    EXPECT_FALSE(r.s.exists("temp\\qorv"));

    // A silent run that gives up leaves the staging folder empty too.
    WebRun quiet;
    quiet.s.write("setup\\extras.7zip", "7z");
    quiet.archives.damaged = 1;
    quiet.archives.beforeDamage = r.archives.beforeDamage;
    quiet.host.quiet = true;
    EXPECT_EQ(quiet.failure("EXTRAS\\"), "Unable to extract installation data downloaded from the web");
    EXPECT_FALSE(quiet.s.exists("temp\\qorv"));
}

TEST(AcquireMedia, CancelAndRefusalEndWithTheExtractionMessage) {
    const std::string failed = "Unable to extract installation data downloaded from the web";
    {
        WebRun r;
        r.s.write("setup\\extras.7zip", "7z");
        r.host.cancel = true;
        EXPECT_EQ(r.failure("EXTRAS\\"), failed);
        EXPECT_EQ(r.host.asked, 0);
        EXPECT_FALSE(r.s.exists(r.userData("EXTRAS")));
    }
    {   // A silent run asks nobody.
        WebRun r;
        r.s.write("setup\\extras.7zip", "7z");
        r.archives.unopenable = 100;
        r.host.quiet = true;
        EXPECT_EQ(r.failure("EXTRAS\\"), failed);
        EXPECT_EQ(r.archives.calls, 10);
    }
    {   // Nothing beside the setup and no download: the download's message.
        WebRun r;
        EXPECT_EQ(r.failure("EXTRAS\\"), "Unable to download installation data from the web");
    }
}


TEST(SystemDownload, StatusTexts) {
    ServiceProgress p;
    struct Case { unsigned long code; const char* extra; std::uint64_t progress, maximum; int percent; const char* text; };
    const Case cases[] = {
        {1, "127.0.0.1", 0, 0, 1, "Locating resource 127.0.0.1"},
        {2, "", 0, 0, 2, "Connecting to"},
        {0, "only the extra", 0, 0, 3, "only the extra"},
        {99, "past the table", 0, 0, 4, "past the table"},          // counts as code 0
        {5, "http://h/x", 2500000, 10000000, 26, "2,500,000 bytes received, 26% complete"},
        {5, "", 10000000, 10000000, 100, "10,000,000 bytes received, 100% complete"},
        {5, "", 4096, 0, 5, "4,096 bytes received"},                // no length: the count goes on cycling
        {14, "C:\\cache\\x.7zip", 0, 0, 6, "Saving download information C:\\cache\\x.7zip"},
        {33, "", 0, 0, 7, "Accept ranges"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.update(c.code, c.extra, c.progress, c.maximum), (std::pair<int, std::string>{c.percent, c.text})) << c.code;
}

// A service that serves by address, or is missing.
class FakeService final : public DownloadService {
public:
    ServiceResult download(const ServiceRequest& r, const std::function<bool(int, const std::string&)>& report,
                           std::string& cacheFile) override {
        requests.push_back(r);
        if (missing) return ServiceResult::Unavailable;
        cacheFile = cache + std::to_string(requests.size());
        kel_test::writeFile(SlashFileSystem::native(cacheFile), "cached");
        const auto found = served.find(r.address);
        if (found == served.end()) return ServiceResult::Failed;
        kel_test::writeFile(SlashFileSystem::native(r.target), found->second);
        return report(100, "done") ? ServiceResult::Done : ServiceResult::Failed;
    }
    std::string cache;
    bool missing = false;
    std::map<std::string, std::string> served;
    std::vector<ServiceRequest> requests;
};

TEST(SystemDownload, PreferredWhileThereAndAskedAboutResuming) {
    {   // The service fetches the block; the HTTP client is never asked.
        WebRun r;
        FakeService service;
        service.cache = r.s.path("inetcache\\c");
        service.served = {{"http://good.invalid/x", "7z"}};
        r.service = &service;
        r.session.block.addresses = {"http://u:pw@good.invalid/x"};
        r.session.block.size = 2;
        r.acquire("EXTRAS\\");
        ASSERT_EQ(service.requests.size(), 1u);
        EXPECT_EQ(service.requests[0].recordedSize, 2u);   // the service's transfer is bounded as well
        EXPECT_EQ(service.requests[0].address, "http://good.invalid/x");
        EXPECT_EQ(service.requests[0].user, "u");
        EXPECT_EQ(service.requests[0].password, "pw");
        EXPECT_TRUE(r.web.requests.empty());
        EXPECT_EQ(r.session.downloader.lastCacheFile, service.cache + "1");
        EXPECT_EQ(r.s.read(r.userData("EXTRAS\\H1\\0000000A\\a.txt")), "A");
    }
    // Every address failed: the resume dialog asks; choosing a new copy deletes the last cache
    // file before the next attempt, a resume keeps it.
    for (const bool resume : {true, false}) {
        WebRun r;
        FakeService service;
        service.cache = r.s.path("inetcache\\c");
        r.service = &service;
        r.session.block.addresses = {"http://dead.invalid/x"};
        r.host.retryDownloads = 1;
        r.host.resumeAnswer = resume;
        EXPECT_EQ(r.failure("EXTRAS\\"), "Unable to download installation data from the web");
        EXPECT_EQ(r.host.dialogs, (std::vector<DownloadRetryDialog>(2, DownloadRetryDialog::Resume)));
        EXPECT_EQ(service.requests.size(), 2u);
        EXPECT_EQ(r.s.exists("inetcache\\c1"), resume);
        EXPECT_TRUE(r.s.exists("inetcache\\c2"));
    }
}

TEST(SystemDownload, MissingServiceHandsOverToTheHttpClientForTheRun) {
    WebRun r;
    FakeService service;
    service.missing = true;
    r.service = &service;
    r.session.block.addresses = {"http://dead.invalid/x", "http://good.invalid/x"};
    r.web.served = {{"http://good.invalid/x", "7z"}};
    r.web.proxyNeeded = true;
    r.host.retryDownloads = 1;
    r.acquire("EXTRAS\\");
    EXPECT_FALSE(r.session.downloader.systemService);
    EXPECT_EQ(service.requests.size(), 1u);   // asked once, then never again
    EXPECT_EQ(r.web.requests.size(), 4u);     // both addresses, twice
    EXPECT_EQ(r.host.dialogs, std::vector<DownloadRetryDialog>{DownloadRetryDialog::Proxy});
}

TEST(SystemDownload, WrongDigestDropsTheFileAndTheCacheCopy) {
    WebRun r;
    FakeService service;
    service.cache = r.s.path("inetcache\\c");
    service.served = {{"http://wrong.invalid/x", "tampered"}, {"http://good.invalid/x", "7z archive"}};
    r.service = &service;
    r.session.block.addresses = {"http://wrong.invalid/x", "http://good.invalid/x"};
    r.session.block.sha256 = "7z archive";
    r.acquire("EXTRAS\\");
    EXPECT_FALSE(r.s.exists("inetcache\\c1"));
    EXPECT_EQ(r.archives.calls, 1);
    EXPECT_EQ(r.s.read(r.userData("EXTRAS\\H1\\0000000A\\a.txt")), "A");
}

// Waits (boundedly) until every worker given up has reached its end.
bool givenUpWorkersEnded() {
    for (int i = 0; i < 5000 && abandonedMediaWorkers() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return abandonedMediaWorkers() == 0;
}

TEST(MediaWorker, CancelStopsAWorkerThatListensAndGivesUpOneThatDoesNot) {
    {   // A worker that hears the cancel ends by itself and is joined.
        TVariableManager vars;
        FakeMediaHost host;
        host.cancel = true;
        host.watchdog = std::chrono::milliseconds(5000);
        const WorkerEnd end = runMediaWorker(host, vars, [](WorkerLink& link) {
            while (!link.stopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return false;
        });
        EXPECT_EQ(end, WorkerEnd::Failed);
        EXPECT_EQ(abandonedMediaWorkers(), 0u);
    }
    {   // One that ignores it is given up after the watchdog's delay and finishes on its own,
        // cut off from the variables.
        TVariableManager vars;
        FakeMediaHost host;
        host.cancel = true;
        host.watchdog = std::chrono::milliseconds(50);
        struct Shared {
            std::atomic<bool> release{false};
            std::atomic<bool> ended{false};
            std::atomic<bool> toldToStop{false};
        };
        const auto shared = std::make_shared<Shared>();
        const WorkerEnd end = runMediaWorker(host, vars, [shared](WorkerLink& link) {
            link.progress("before", 0, 100, 10);
            while (!shared->release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            link.progress("after", 0, 100, 90);
            shared->toldToStop = link.stopRequested();
            shared->ended = true;
            return true;
        });
        EXPECT_EQ(end, WorkerEnd::GivenUp);
        EXPECT_EQ(abandonedMediaWorkers(), 1u);
        EXPECT_FALSE(shared->ended);
        shared->release = true;
        ASSERT_TRUE(givenUpWorkersEnded());
        EXPECT_TRUE(shared->ended);
        EXPECT_TRUE(shared->toldToStop);
        EXPECT_EQ(WorkerChannel(vars).Progress().text, "before");   // the late report went nowhere
    }
}

TEST(MediaWorker, GivenUpExtractionFailsTheMediaAndLeavesNoMarker) {
    WebRun r;
    r.s.write("setup\\extras.7zip", "7z");
    r.archives.held = std::make_shared<std::atomic<bool>>(true);
    r.host.cancel = true;
    r.host.watchdog = std::chrono::milliseconds(50);
    EXPECT_EQ(r.failure("EXTRAS\\"), "Unable to extract installation data downloaded from the web");
    EXPECT_EQ(r.host.asked, 0);
    *r.archives.held = false;
    ASSERT_TRUE(givenUpWorkersEnded());
    EXPECT_FALSE(r.s.exists(r.userData("EXTRAS\\" + std::string(kRevision))));
}

} // namespace
