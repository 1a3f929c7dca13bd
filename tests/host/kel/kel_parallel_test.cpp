// Folders decoded on several threads: the callbacks the caller sees (their order and values),
// the files left behind and the result must be those of the single-threaded extraction, for
// every kind of multi-folder archive, overwrite answers, a cancel at any point and a damaged
// folder. The job runner beneath keeps calls in job order and memory within its ceiling.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include "archive/archive.h"
#include "archive/extractor.h"
#include "archive/ordered_jobs.h"
#include "codec/lzma2_decoder.h"
#include "common/kel_error.h"
#include "kel_test_support.h"

using namespace kel_test;
using namespace velmora::kel;

namespace {

TEST(KelOrderedJobs, CallsRunOnTheCallingThreadInJobOrder) {
    constexpr std::size_t kJobs = 12, kCalls = 20;
    JobPlan plan;
    plan.workers = 4;
    plan.memory.assign(kJobs, 1);
    plan.memoryCeiling = 100;
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::size_t> seen;
    bool offThread = false;
    const bool completed = runOrderedJobs(plan, [&](std::size_t job, JobChannel& channel) {
        for (std::size_t k = 0; k < kCalls; ++k) {
            // Later jobs hurry, so their calls arrive before the earlier jobs' ones.
            std::this_thread::sleep_for(std::chrono::microseconds(job % 3 == 0 ? 300 : 10));
            auto record = [&, job, k] {
                offThread |= std::this_thread::get_id() != caller;
                seen.push_back(job * kCalls + k);
                return true;
            };
            if (k % 5 == 0) {
                EXPECT_TRUE(channel.call(record));
            } else {
                channel.post(record);
            }
        }
    });
    EXPECT_TRUE(completed);
    EXPECT_FALSE(offThread);
    ASSERT_EQ(seen.size(), kJobs * kCalls);
    for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], i);
}

TEST(KelOrderedJobs, AStopDropsLaterCallsAndReleasesWaitingJobs) {
    JobPlan plan;
    plan.workers = 3;
    plan.memory.assign(8, 1);
    plan.memoryCeiling = 100;
    std::vector<std::size_t> ran;
    std::atomic<int> started{0};
    const bool completed = runOrderedJobs(plan, [&](std::size_t job, JobChannel& channel) {
        ++started;
        for (int k = 0; k < 3 && !channel.stopped(); ++k)
            channel.call([&, job, k] {
                ran.push_back(job);
                return !(job == 2 && k == 1);  // the second call of job 2 stops everything
            });
    });
    EXPECT_FALSE(completed);
    EXPECT_EQ(ran, (std::vector<std::size_t>{0, 0, 0, 1, 1, 1, 2, 2}));
    EXPECT_LE(started.load(), 5);  // jobs 3 and 4 may have started; none after the stop
}

TEST(KelOrderedJobs, RunningJobsStayWithinTheMemoryCeiling) {
    struct Case {
        std::vector<std::uint64_t> memory;
        std::uint64_t ceiling;
        int mostAtOnce;
    };
    const Case cases[] = {
        {{60, 60, 60, 60}, 100, 1},       // two never fit together
        {{40, 40, 40, 40, 40}, 100, 2},
        {{500, 10, 10}, 100, 2},          // one above the ceiling still runs, alone
    };
    for (const Case& c : cases) {
        JobPlan plan;
        plan.workers = 4;
        plan.memory = c.memory;
        plan.memoryCeiling = c.ceiling;
        std::atomic<std::uint64_t> inUse{0}, peak{0};
        std::atomic<int> running{0}, mostRunning{0};
        std::atomic<bool> overCeiling{false};
        runOrderedJobs(plan, [&](std::size_t job, JobChannel&) {
            const int now = ++running;
            const std::uint64_t bytes = inUse += c.memory[job];
            if (now > 1 && bytes > c.ceiling) overCeiling = true;
            int seen = mostRunning.load();
            while (now > seen && !mostRunning.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            inUse -= c.memory[job];
            --running;
        });
        EXPECT_FALSE(overCeiling) << c.ceiling;
        EXPECT_LE(mostRunning.load(), c.mostAtOnce) << c.ceiling;
    }
}

TEST(KelOrderedJobs, AJobsExceptionReachesTheCaller) {
    JobPlan plan;
    plan.workers = 2;
    plan.memory.assign(4, 1);
    plan.memoryCeiling = 10;
    EXPECT_THROW(runOrderedJobs(plan,
                                [&](std::size_t job, JobChannel&) {
                                    if (job == 1) throw std::runtime_error("job failed");
                                }),
                 std::runtime_error);
}

// Files of several kinds; the first takes a few decode steps, so progress comes within it too.
void makeTree(const fs::path& src) {
    for (int f = 0; f < 6; ++f) {
        std::string text;
        for (int i = 0; i < (f == 0 ? 120000 : 6000 + f * 2000); ++i) text += "file " + std::to_string(f) + " line " + std::to_string(i * 7919 % 100003) + "\n";
        writeFile(src / ("t" + std::to_string(f)) / ("text" + std::to_string(f) + ".txt"), text);
    }
    writeFile(src / "noise.bin", noise(300000, 3));
    fs::create_directories(src / "exe");
    fs::copy_file("/usr/bin/ls", src / "exe" / "ls");
    fs::copy_file("/usr/bin/cp", src / "exe" / "cp");
    writeFile(src / "t0" / "same.txt", "first of two files named alike\n");
    writeFile(src / "t1" / "same.txt", "second of two files named alike\n");
    writeFile(src / "t2" / "empty.txt", "");
}

// One extraction's outcome: everything the callbacks saw, the files and the result.
struct Outcome {
    std::vector<std::string> calls;
    std::map<std::string, std::string> tree;
    ErrorCode result = ErrorCode::None;
};

struct Answers {
    int cancelAtProgress = -1;  // the n-th progress call (from 0) answers false
    bool goOnAfterFailure = true;
    std::vector<OverwriteChoice> overwrite;  // in turn; Skip once they run out
    bool selectEveryOther = false;
    bool keepPaths = true;
    std::vector<std::u16string> passwords;  // offered in turn
};

Outcome extractWith(const std::string& archivePath, const fs::path& out, const Answers& a, unsigned workers,
                    const std::vector<std::pair<std::string, std::string>>& existing = {}) {
    fs::remove_all(out);
    fs::create_directories(out);
    for (const auto& [path, data] : existing) writeFile(out / path, data);
    Outcome o;
    std::size_t offered = 0;
    PasswordChain passwords([&]() -> std::optional<std::u16string> {
        o.calls.push_back("password " + std::to_string(offered));
        if (offered == a.passwords.size()) return std::nullopt;
        return a.passwords[offered++];
    });
    SevenZipArchive archive(openFileSource(archivePath), passwords);
    std::vector<std::size_t> selected;
    for (std::size_t i = 0; i < archive.entries().size(); ++i)
        if (!a.selectEveryOther || i % 2 == 0) selected.push_back(i);
    int progressCalls = 0;
    std::size_t overwriteCalls = 0;
    ExtractCallbacks callbacks;
    callbacks.progress = [&](std::size_t entry, std::uint64_t done, std::uint64_t total) {
        o.calls.push_back("progress " + std::to_string(entry) + " " + std::to_string(done) + "/" + std::to_string(total));
        return progressCalls++ != a.cancelAtProgress;
    };
    callbacks.overwrite = [&](std::size_t entry, const ExistingFile& e) {
        o.calls.push_back("overwrite " + std::to_string(entry) + " " + std::to_string(e.size));
        return overwriteCalls < a.overwrite.size() ? a.overwrite[overwriteCalls++] : OverwriteChoice::Skip;
    };
    callbacks.entryFailed = [&](std::size_t entry, ErrorCode code) {
        o.calls.push_back("failed " + std::to_string(entry) + " " + std::to_string(static_cast<int>(code)));
        return a.goOnAfterFailure;
    };
    auto target = makeFolderTarget(out.string());
    o.result = extractEntries(archive, selected, a.keepPaths, *target, passwords, callbacks, workers);
    o.tree = snapshot(out);
    return o;
}

void expectSameAsOneThread(const std::string& archive, const fs::path& out, const Answers& a,
                           const std::vector<std::pair<std::string, std::string>>& existing, const std::string& what) {
    const Outcome single = extractWith(archive, out, a, 1, existing);
    const Outcome parallel = extractWith(archive, out, a, 4, existing);
    EXPECT_EQ(parallel.result, single.result) << what;
    EXPECT_EQ(parallel.calls, single.calls) << what;
    EXPECT_TRUE(parallel.tree == single.tree) << what;
}

class KelParallelFolders : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        makeTree(dir_->path() / "src");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // An archive of the source tree made by 7zz with the switches given (made once).
    static std::string archive(const std::string& switches) {
        const std::string name = "a" + std::to_string(std::hash<std::string>{}(switches)) + ".7z";
        if (!fs::exists(dir_->path() / name)) {
            // One thread unless asked otherwise: then every folder is one LZMA2 block.
            const std::string threads = switches.find("-mmt") == std::string::npos ? "-mmt1 " : "";
            EXPECT_TRUE(sevenZip(dir_->path(), "a " + threads + switches + " " + name + " src"));
        }
        return *dir_ / name;
    }
    static TempDir* dir_;
};
TempDir* KelParallelFolders::dir_ = nullptr;

// Multi-folder archives of every shape: one folder per file, the executables' folder beside the
// text folder, small solid blocks, and coders of each kind; all entries or every other one.
TEST_F(KelParallelFolders, WriteTheSameFilesAsOneThread) {
    const char* archives[] = {
        "-ms=off -mx1", "-ms=off -mx9",      "-mx5",          "-ms=3f -mx5",
        "-ms=off -m0=LZMA", "-ms=off -m0=Deflate", "-ms=off -m0=BZip2", "-ms=off -mx0",
    };
    for (const char* switches : archives) {
        const std::string a = archive(switches);
        PasswordChain passwords([] { return std::nullopt; });
        ASSERT_GE(SevenZipArchive(openFileSource(a), passwords).folders().size(), 2u) << switches;
        for (bool everyOther : {false, true}) {
            Answers answers;
            answers.selectEveryOther = everyOther;
            expectSameAsOneThread(a, dir_->path() / "out", answers, {}, switches);
        }
        const Outcome all = extractWith(a, dir_->path() / "out", {}, 4);
        EXPECT_EQ(all.result, ErrorCode::None) << switches;
        EXPECT_TRUE(snapshot(dir_->path() / "out" / "src") == snapshot(dir_->path() / "src")) << switches;
    }
}

// Existing files: the questions come in archive order, "for all" answers carry over to later
// folders, a cancel answer stops; flattened paths that meet go in archive order.
TEST_F(KelParallelFolders, OverwriteQuestionsInArchiveOrder) {
    const std::string a = archive("-ms=off -mx1");
    const std::vector<std::pair<std::string, std::string>> existing = {
        {"src/t1/text1.txt", "old"}, {"src/t3/text3.txt", "old"}, {"src/t4/text4.txt", "old"}, {"src/noise.bin", "old"}};
    using O = OverwriteChoice;
    const std::vector<std::vector<O>> answerSets = {
        {O::Overwrite, O::Skip, O::Overwrite},
        {O::Skip, O::OverwriteAll},
        {O::SkipAll},
        {O::Overwrite, O::Cancel},
    };
    for (const auto& set : answerSets) {
        Answers answers;
        answers.overwrite = set;
        expectSameAsOneThread(a, dir_->path() / "out", answers, existing, "answers " + std::to_string(set.size()));
    }
    Answers flat;
    flat.keepPaths = false;
    flat.overwrite = {O::Overwrite};
    expectSameAsOneThread(a, dir_->path() / "out", flat, {}, "flattened");
}

// A cancel at the first, a middle and the last progress call: the files finished before it
// stay, nothing after it remains, and the result is the cancel.
TEST_F(KelParallelFolders, CancelLeavesWhatOneThreadLeaves) {
    const std::string a = archive("-ms=off -mx1");
    const int progressCalls = static_cast<int>(extractWith(a, dir_->path() / "out", {}, 1).calls.size());
    ASSERT_GT(progressCalls, 10);
    for (int at : {0, 3, progressCalls / 2, progressCalls - 2, progressCalls - 1}) {
        Answers answers;
        answers.cancelAtProgress = at;
        const Outcome o = extractWith(a, dir_->path() / "out", answers, 4);
        EXPECT_EQ(o.result, ErrorCode::Cancelled) << at;
        expectSameAsOneThread(a, dir_->path() / "out", answers, {}, "cancel at " + std::to_string(at));
    }
}

// A damaged folder in the middle: its files fail, the others are written (or, when the failure
// callback says stop, nothing after it), as with one thread.
TEST_F(KelParallelFolders, ADamagedFolderFailsAlone) {
    for (const char* switches : {"-ms=off -mx1", "-ms=off -mx0"}) {
        const std::string original = archive(switches);
        std::string bytes = readFile(original);
        PasswordChain passwords([] { return std::nullopt; });
        SevenZipArchive parsed(openFileSource(original), passwords);
        // Pack streams follow the 32-byte start header in folder order.
        std::uint64_t offset = 32;
        for (std::size_t f = 0; f < 2; ++f) offset += parsed.folderPackedSize(f);
        const std::uint64_t size = parsed.folderPackedSize(2);
        for (std::uint64_t k = size / 3; k < size / 3 + 16; ++k) bytes[offset + k] = static_cast<char>(~bytes[offset + k]);
        const std::string damaged = *dir_ / "damaged.7z";
        writeFile(damaged, bytes);
        for (bool goOn : {true, false}) {
            Answers answers;
            answers.goOnAfterFailure = goOn;
            const Outcome o = extractWith(damaged, dir_->path() / "out", answers, 4);
            EXPECT_NE(o.result, ErrorCode::None) << switches;
            EXPECT_NE(std::count_if(o.calls.begin(), o.calls.end(), [](const std::string& c) { return c.rfind("failed", 0) == 0; }), 0);
            expectSameAsOneThread(damaged, dir_->path() / "out", answers, {}, std::string(switches) + (goOn ? " go on" : " stop"));
        }
    }
}

// One folder whose LZMA2 stream holds several blocks: its blocks decode on the workers. The
// files, the callbacks and a cancel at any point, or damage in a later block, leave what one
// thread leaves.
TEST_F(KelParallelFolders, BlocksOfOneFolderLeaveWhatOneThreadLeaves) {
    const std::string a = archive("-mx1 -mmt2 -mf=off");
    std::string bytes = readFile(a);
    PasswordChain passwords([] { return std::nullopt; });
    SevenZipArchive parsed(openFileSource(a), passwords);
    ASSERT_EQ(parsed.folders().size(), 1u);
    const std::vector<Lzma2Block> blocks = findLzma2Blocks(
        [&](std::uint64_t at, std::uint8_t* out, std::size_t n) { std::memcpy(out, bytes.data() + 32 + at, n); },
        parsed.folderPackedSize(0), parsed.folders()[0].unpackSizes[0]);
    ASSERT_GE(blocks.size(), 3u);

    const Outcome all = extractWith(a, dir_->path() / "out", {}, 4);
    EXPECT_EQ(all.result, ErrorCode::None);
    EXPECT_TRUE(snapshot(dir_->path() / "out" / "src") == snapshot(dir_->path() / "src"));
    const int progressCalls = static_cast<int>(all.calls.size());
    ASSERT_GT(progressCalls, 6);
    for (int at : {-1, 0, 2, progressCalls / 2, progressCalls - 1}) {
        Answers answers;
        answers.cancelAtProgress = at;
        expectSameAsOneThread(a, dir_->path() / "out", answers, {}, "cancel at " + std::to_string(at));
    }

    // The third block's first chunk gets an invalid control byte.
    bytes[32 + blocks[2].packedOffset] = 3;
    const std::string damaged = *dir_ / "damaged-blocks.7z";
    writeFile(damaged, bytes);
    for (bool goOn : {true, false}) {
        Answers answers;
        answers.goOnAfterFailure = goOn;
        const Outcome o = extractWith(damaged, dir_->path() / "out", answers, 4);
        EXPECT_EQ(o.result, ErrorCode::CorruptArchive);
        expectSameAsOneThread(damaged, dir_->path() / "out", answers, {}, goOn ? "damaged, go on" : "damaged, stop");
    }
}

// Encrypted folders: the password is proven on the calling thread (by the header, or by the
// first encrypted folder after a wrong one was refused), then the folders run in parallel.
// The offers, the files and the failures match one thread's, also when no password fits.
TEST_F(KelParallelFolders, EncryptedFoldersOnceThePasswordIsProven) {
    struct Case {
        const char* switches;
        std::vector<std::u16string> offer;
    };
    const Case cases[] = {
        {"-ms=off -mx1 -psecret", {u"secret"}},
        {"-ms=off -mx1 -psecret", {u"wrong", u"secret"}},
        {"-ms=off -mx1 -psecret", {u"wrong"}},
        {"-ms=off -mx1 -psecret -mhe=on", {u"wrong", u"secret"}},
    };
    for (const Case& c : cases) {
        const std::string a = archive(c.switches);
        Answers answers;
        answers.passwords = c.offer;
        const std::string what = std::string(c.switches) + ", " + std::to_string(c.offer.size()) + " offered";
        const Outcome o = extractWith(a, dir_->path() / "out", answers, 4);
        if (c.offer.back() == u"secret") {
            EXPECT_EQ(o.result, ErrorCode::None) << what;
            EXPECT_TRUE(snapshot(dir_->path() / "out" / "src") == snapshot(dir_->path() / "src")) << what;
        } else {
            EXPECT_EQ(o.result, ErrorCode::WrongPassword) << what;
        }
        expectSameAsOneThread(a, dir_->path() / "out", answers, {}, what);
    }
}

} // namespace
