// The listing through OpenListArchive: every field of the 48-byte records for folders, empty
// files and files in solid and separate folders, with and without stored times, plain and
// encrypted, from archives written by 7zz.
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "kel/kel_abi.h"
#include "kel_test_support.h"

using namespace kel_test;

namespace {

// A fixed moment in Unix seconds, given to every source file as its modification time before
// archiving.
constexpr std::int64_t kUnixTime = 1600000000;
// The same moment as a Windows FILETIME, counting 100-nanosecond steps from 1601: the 11644473600
// seconds between 1601 and 1970 are added first, so (1600000000 + 11644473600) * 10000000 =
// 132444736000000000.
constexpr std::uint64_t kFileTime = (kUnixTime + 11644473600ull) * 10000000ull;

// The CRC-32 of the text's bytes, which the record's crc field must equal for each non-empty file.
std::uint32_t crcOf(const std::string& s) {
    return velmora::kel::crc32(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// Each case builds its own archive from the same tree, then checks every field of every listed
// record against the source files.
TEST(KelListing, RecordsCarryEveryField) {
    struct Case {
        const char* name;
        const char* switches;
        const char* password;
        bool times, solid;
    };
    // The flags drive the expectations: password selects the encrypted flag and is given to
    // OpenListArchive, times picks kFileTime or 0, and solid picks one or two packed sizes.
    const Case cases[] = {
        {"solid", "-mx1", nullptr, true, true},
        {"a folder per file", "-mx1 -ms=off", nullptr, true, false},
        {"no times", "-mx1 -mtm=off", nullptr, false, true},
        {"encrypted data", "-mx1 -psecret", "secret", true, true},
        {"encrypted header", "-mx1 -psecret -mhe=on", "secret", true, true},
    };
    TempDir dir;
    const std::map<std::string, std::string> files = {
        {"d/a.txt", "alpha"}, {"d/sub/b.txt", "bravo bravo bravo"}, {"empty.txt", ""}};
    // Converted from system seconds to the file clock, so that the time 7zz stores equals
    // kFileTime when times are kept.
    const auto when = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(kUnixTime)));
    for (const auto& [path, data] : files) {
        writeFile(dir.path() / "src" / path, data);
        fs::last_write_time(dir.path() / "src" / path, when);
    }
    // Reads only the nine permission bits of a source file, to compare with the Unix mode carried
    // in the record's attributes.
    const auto mode = [&](const std::string& path) {
        return static_cast<std::uint32_t>(fs::status(dir.path() / "src" / path).permissions()) & 0777;
    };

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh name per case, a0.7z to a4.7z, so no case adds to an earlier case's archive.
        const std::string archive = dir / ("a" + std::to_string(n++) + ".7z");
        ASSERT_TRUE(sevenZip(dir.path() / "src", std::string("a ") + c.switches + " '" + archive + "' d empty.txt"));
        KelListEntry* entries = nullptr;
        int32_t count = 0;
        const intptr_t handle = OpenListArchive(archive.c_str(), 0, nullptr, 0, 0, 0, c.password, &entries, &count);
        ASSERT_NE(handle, 0) << GetLastArchiveError(0);
        std::map<std::string, KelListEntry> byPath;
        // Records are copied into the map by path before CloseListArchive, so every check below
        // reads only the copies.
        for (int32_t i = 0; i < count; ++i) byPath[entries[i].path] = entries[i];
        ASSERT_EQ(CloseListArchive(handle), 1);
        // Five records: the folders d and d\sub plus the three files.
        ASSERT_EQ(byPath.size(), 5u);

        // Listed paths use backslashes, so d/sub is looked up as d\sub.
        for (const char* folder : {"d", "d\\sub"}) {
            ASSERT_TRUE(byPath.count(folder)) << folder;
            const KelListEntry& r = byPath[folder];
            EXPECT_EQ(r.flags, std::uint32_t(KEL_ENTRY_DIRECTORY)) << folder;
            EXPECT_EQ(r.size, 0u) << folder;
            EXPECT_EQ(r.packedSize, 0u) << folder;
            // 0x10 is the directory attribute bit; files must have it clear.
            EXPECT_TRUE(r.attributes & 0x10u) << folder;
        }
        std::uint64_t packedTotal = 0;
        int packedFiles = 0;
        for (const auto& [path, data] : files) {
            std::string listed = path;
            for (char& ch : listed)
                if (ch == '/') ch = '\\';
            ASSERT_TRUE(byPath.count(listed)) << listed;
            const KelListEntry& r = byPath[listed];
            EXPECT_EQ(r.size, data.size()) << listed;
            EXPECT_EQ(r.modified, c.times ? kFileTime : 0u) << listed;
            EXPECT_EQ(r.attributes & 0x10u, 0u) << listed;
            EXPECT_EQ(r.attributes & 0x8000u, 0x8000u) << listed;  // the Unix mode beside the attributes
            // The Unix mode sits in the upper 16 bits; its permission bits must match the source
            // file.
            EXPECT_EQ((r.attributes >> 16) & 0777u, mode(path)) << listed;
            // An empty file has no CRC and no encrypted flag, even in encrypted archives, and no
            // packed size.
            if (data.empty()) {
                EXPECT_EQ(r.flags, 0u) << listed;
                EXPECT_EQ(r.packedSize, 0u) << listed;
                continue;
            }
            const std::uint32_t want = KEL_ENTRY_HAS_CRC | (c.password ? KEL_ENTRY_ENCRYPTED : 0);
            EXPECT_EQ(r.flags, want) << listed;
            EXPECT_EQ(r.crc, crcOf(data)) << listed;
            packedTotal += r.packedSize;
            // Counts files that carry a packed size: in solid archives both non-empty files share
            // one folder, giving 1; with -ms=off each has its own, giving 2.
            packedFiles += r.packedSize != 0;
        }
        // The packed size stands on the first file of each folder only.
        EXPECT_EQ(packedFiles, c.solid ? 1 : 2);
        EXPECT_GT(packedTotal, 0u);
        // The packed data is smaller than the archive file, which also holds the start header and
        // the headers.
        EXPECT_LT(packedTotal, fs::file_size(archive));
    }
}

} // namespace
