// Hostile archives: entry paths that would leave the output folder, damaged and truncated
// archives, and CRC mismatches. None may write outside the output folder, crash, or report
// success with wrong data.
#include <gtest/gtest.h>

#include <set>

#include "archive/folder_decoder.h"
#include "common/kel_error.h"
#include "kel/kel_abi.h"
#include "kel_test_support.h"

using namespace kel_test;

namespace {

int32_t extract(const std::string& archive, const std::string& out, int32_t pathMode = KEL_PATHS_FULL,
                const char* password = nullptr) {
    return ExtractArchive(archive.c_str(), 1, out.c_str(), nullptr, pathMode, password, nullptr, nullptr, nullptr,
                          nullptr);
}

TEST(KelSafety, EntryPathsLeavingTheOutputFolderRejectTheWholeArchive) {
    const std::u16string names[] = {
        u"../evil.txt",         u"a/../../evil.txt",  u"..\\evil.txt",   u"/tmp/evil.txt",
        u"\\\\server\\share\\evil.txt", u"C:\\evil.txt", u"C:evil.txt",  u"a/.. /evil.txt",
        u"a/.../evil.txt",      u"a/b.txt:stream",    u"..",
        // Devices in any folder and names Windows would shorten.
        u"CON",                 u"a/nul.txt",         u"Com1.log",       u"LPT9",
        u"aux .txt",            u"b/prn.tar.gz",      u"COM\u00B2",      u"file.",
        u"dir /x.txt",          u"x ",
    };
    for (const std::u16string& name : names) {
        for (int32_t mode : {KEL_PATHS_FULL, KEL_PATHS_NONE}) {
            TempDir dir;
            writeFile(dir.path() / "a.7z", storedArchive({{u"good.txt", "good"}, {name, "evil"}}));
            const std::string out = dir / "deep/out";
            EXPECT_EQ(extract(dir / "a.7z", out, mode), 0);
            EXPECT_EQ(GetLastArchiveError(0), KEL_ERROR_UNSAFE_PATH);
            // Nothing at all was written, inside or outside.
            std::set<std::string> written;
            for (const auto& e : fs::recursive_directory_iterator(dir.path())) written.insert(fs::relative(e.path(), dir.path()).string());
            EXPECT_EQ(written, std::set<std::string>{"a.7z"}) << std::string(name.begin(), name.end());
        }
    }
}

int32_t KEL_CALL replaceAll(const char*, uint32_t, uint32_t, uint32_t, uint32_t, const char*, uint32_t, uint32_t, uint32_t,
                            uint32_t) {
    return KEL_OVERWRITE_ALL;
}

// A link already below the output folder, standing where an entry's folder or file goes, is
// not written through; the output folder itself may be a link.
TEST(KelSafety, LinksBelowTheOutputFolderAreNotFollowed) {
    struct Case {
        const char* link;        // below the output folder
        bool toFolder;           // points at the outside folder, else at the outside file
        std::u16string entry;
    };
    const Case cases[] = {
        {"evil", true, u"evil/x.txt"},
        {"a/evil", true, u"a/evil/deeper/x.txt"},
        {"file.txt", false, u"file.txt"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir.path() / "outside/kept.txt", "kept");
        writeFile(dir.path() / "a.7z", storedArchive({{c.entry, "evil"}}));
        fs::create_directories(dir.path() / "out/a");
        fs::create_symlink(c.toFolder ? dir.path() / "outside" : dir.path() / "outside/kept.txt", dir.path() / "out" / c.link);
        const std::string archive = dir / "a.7z", out = dir / "out";
        EXPECT_EQ(ExtractArchive(archive.c_str(), 1, out.c_str(), nullptr, KEL_PATHS_FULL, nullptr, nullptr, nullptr,
                                 nullptr, replaceAll), 0) << c.link;
        EXPECT_EQ(GetLastArchiveError(0), KEL_ERROR_UNSAFE_PATH) << c.link;
        EXPECT_EQ(snapshot(dir.path() / "outside"), (std::map<std::string, std::string>{{"kept.txt", "kept"}})) << c.link;
    }

    TempDir dir;
    writeFile(dir.path() / "a.7z", storedArchive({{u"in/x.txt", "x"}}));
    fs::create_directories(dir.path() / "real");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "linked");
    ASSERT_EQ(extract(dir / "a.7z", dir / "linked"), 1) << GetLastArchiveError(0);
    EXPECT_EQ(readFile(dir.path() / "real/in/x.txt"), "x");
}

int32_t gFailures = 0;
int32_t KEL_CALL countFailure(const char*, int32_t code) {
    if (code == KEL_ERROR_UNSUPPORTED) ++gFailures;
    return 1;
}

// A folder with a method this library lacks fails the extraction before anything is made:
// no folders, no empty files, nothing for the files of other folders either.
TEST(KelSafety, UnsupportedMethodsWriteNothing) {
    TempDir dir;
    writeFile(dir.path() / "src/zero.txt", "");
    fs::create_directories(dir.path() / "src/empty");
    std::string numbers;
    for (int i = 0; i < 500; ++i) numbers += std::to_string(i) + "\n";
    writeFile(dir.path() / "src/data.txt", numbers);
    writeFile(dir.path() / "src/more.txt", numbers + "more");
    for (const char* method : {"-m0=PPMd", "-mf=RISCV", "-mf=IA64"}) {
        fs::remove(dir.path() / "a.7z");
        ASSERT_TRUE(sevenZip(dir.path(), std::string("a ") + method + " a.7z src")) << method;
        gFailures = 0;
        const std::string archive = dir / "a.7z", out = dir / "out";
        EXPECT_EQ(ExtractArchive(archive.c_str(), 1, out.c_str(), nullptr, KEL_PATHS_FULL, nullptr, nullptr, nullptr,
                                 countFailure, nullptr), 0) << method;
        EXPECT_EQ(GetLastArchiveError(0), KEL_ERROR_UNSUPPORTED) << method;
        EXPECT_EQ(gFailures, 2) << method;
        EXPECT_FALSE(fs::exists(out)) << method;
    }
}

TEST(KelSafety, HarmlessOddPathsStayInside) {
    TempDir dir;
    writeFile(dir.path() / "a.7z", storedArchive({{u"a/./b.txt", "one"}, {u"a//c.txt", "two"}, {u"d\\e.txt", "three"},
                                                  {u"console.txt", "4"}, {u"com10", "5"}, {u"nul_x.txt", "6"},
                                                  {u".hidden", "7"}, {u"lpt.txt", "8"}}));
    ASSERT_EQ(extract(dir / "a.7z", dir / "out"), 1) << GetLastArchiveError(0);
    for (const char* name : {"console.txt", "com10", "nul_x.txt", ".hidden", "lpt.txt"})
        EXPECT_TRUE(fs::exists(dir.path() / "out" / name)) << name;
    EXPECT_EQ(readFile(dir.path() / "out/a/b.txt"), "one");
    EXPECT_EQ(readFile(dir.path() / "out/a/c.txt"), "two");
    EXPECT_EQ(readFile(dir.path() / "out/d/e.txt"), "three");
}

// A damaged byte in stored data: that file fails its CRC and is not left behind; the others
// are extracted; the call fails.
TEST(KelSafety, CrcMismatchFailsAndRemovesTheFile) {
    TempDir dir;
    std::string archive = storedArchive({{u"first.txt", "first file"}, {u"second.txt", "second file"}});
    archive[32 + 12] ^= 0x20;  // inside second.txt's bytes
    writeFile(dir.path() / "a.7z", archive);
    EXPECT_EQ(extract(dir / "a.7z", dir / "out"), 0);
    EXPECT_EQ(GetLastArchiveError(0), KEL_ERROR_CRC);
    EXPECT_EQ(readFile(dir.path() / "out/first.txt"), "first file");
    EXPECT_FALSE(fs::exists(dir.path() / "out/second.txt"));
}

// Every truncation and a spread of single-byte changes of a compressed archive (packed
// header, LZMA2 and BCJ data) either fail with an error code or give exactly the right files.
TEST(KelSafety, TruncatedAndDamagedArchivesFailCleanly) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 3000; ++i) text += std::to_string(i * i) + " squared\n";
    writeFile(dir.path() / "src/text.txt", text);
    fs::copy_file("/usr/bin/true", dir.path() / "src/true");
    ASSERT_TRUE(sevenZip(dir.path(), "a -mx5 good.7z src"));
    const std::string good = readFile(dir.path() / "good.7z");
    const auto expected = snapshot(dir.path() / "src");

    auto check = [&](const std::string& bytes, const std::string& what) {
        const std::string archive = dir / "bad.7z";
        const fs::path out = dir.path() / "out";
        fs::remove_all(out);
        writeFile(archive, bytes);
        KelListEntry* entries = nullptr;
        int32_t count = 0;
        const intptr_t h = OpenListArchive(archive.c_str(), 0, nullptr, 0, 0, 0, nullptr, &entries, &count);
        if (h != 0) CloseListArchive(h);
        if (extract(archive, out.string()) == 1) {
            EXPECT_TRUE(snapshot(out / "src") == expected) << what;
        } else {
            EXPECT_NE(GetLastArchiveError(0), 0) << what;
        }
    };
    for (std::size_t size = 0; size < good.size(); size += 1 + size / 16) check(good.substr(0, size), "cut at " + std::to_string(size));
    // Every byte of the signature header and of the (packed) header at the end; a spread over
    // the packed data between them.
    std::vector<std::size_t> positions;
    for (std::size_t at = 0; at < good.size(); ++at)
        if (at < 32 || at + 256 >= good.size() || at % (good.size() / 150) == 0) positions.push_back(at);
    for (std::size_t at : positions) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ (1 << (at % 8)));
        check(bad, "byte " + std::to_string(at) + " changed");
    }
}

// Chained LZMA coders with the largest literal tables (lc=8, lp=4) need 6 MB of probability
// tables each though their windows are tiny: 64 of them are refused before any is built.
TEST(KelSafety, CodersTablesCountAgainstTheMemoryLimit) {
    using namespace velmora::kel;
    auto chain = [](std::uint32_t n) {
        Folder f;
        for (std::uint32_t i = 0; i < n; ++i) {
            f.coders.push_back(Coder{method::Lzma, 1, 1, {(2 * 5 + 4) * 9 + 8, 0, 0x10, 0, 0}});
            if (i + 1 < n) f.bindPairs.emplace_back(i, i + 1);  // coder i reads coder i+1's output
        }
        f.packedStreams = {n - 1};
        f.unpackSizes.assign(n, 100);
        validateFolder(f);
        return f;
    };
    const std::vector<std::uint8_t> bytes(4096, 0);
    const auto source = std::make_shared<MemorySource>(bytes.data(), bytes.size());
    const std::vector<std::uint64_t> offsets{0}, sizes{bytes.size()};
    AesKeyCache keys;
    const ReadLimits limits;
    EXPECT_LT(folderMemory(chain(4), limits).other, 30u << 20);
    try {
        decodeFolder(source, chain(64), offsets, sizes, nullptr, limits, keys, {});
        ADD_FAILURE() << "64 chained coders were built";
    } catch (const KelError& e) {
        EXPECT_EQ(e.code(), ErrorCode::LimitExceeded);
    }
}

// The entry table (records and names) counts against its own ceiling before it is made.
TEST(KelSafety, EntryTableCountsAgainstItsCeiling) {
    using namespace velmora::kel;
    std::vector<StoredFile> files;
    for (int i = 0; i < 20; ++i) files.push_back({u"a rather long file name number " + std::u16string(1, u'a' + i), "x"});
    const std::string bytes = storedArchive(files);
    auto open = [&](std::uint64_t ceiling) {
        ReadLimits limits;
        limits.maxEntryTable = ceiling;
        PasswordChain none(nullptr);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        SevenZipArchive archive(std::make_shared<MemorySource>(data, bytes.size()), none, limits);
        return archive.entries().size();
    };
    EXPECT_EQ(open(1u << 20), 20u);
    for (std::uint64_t ceiling : {20 * EntryTable::kBytesPerEntry - 1, 20 * EntryTable::kBytesPerEntry + 100}) {
        try {
            open(ceiling);
            ADD_FAILURE() << ceiling;
        } catch (const KelError& e) {
            EXPECT_EQ(e.code(), ErrorCode::LimitExceeded);
        }
    }
}

TEST(KelSafety, NotAnArchiveOrMissing) {
    TempDir dir;
    writeFile(dir.path() / "text.7z", "this is not an archive at all, only some text");
    KelListEntry* entries = nullptr;
    int32_t count = 0;
    const std::string text = dir / "text.7z", missing = dir / "missing.7z";
    EXPECT_EQ(OpenListArchive(text.c_str(), 0, nullptr, 0, 0, 0, nullptr, &entries, &count), 0);
    EXPECT_EQ(GetLastArchiveError(0), KEL_ERROR_CANNOT_OPEN);
    EXPECT_EQ(OpenListArchive(missing.c_str(), 0, nullptr, 0, 0, 0, nullptr, &entries, &count), 0);
    EXPECT_EQ(GetLastArchiveError(0), KEL_ERROR_NOT_FOUND);
    EXPECT_EQ(extract(missing, dir / "out"), 0);
    EXPECT_EQ(GetLastArchiveError(0), KEL_ERROR_NOT_FOUND);
    EXPECT_EQ(CloseListArchive(12345), 0);
    EXPECT_EQ(GetLastArchiveError(0), KEL_ERROR_INVALID_ARGUMENT);
}

} // namespace
