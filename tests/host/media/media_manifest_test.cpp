// The presence marker's record of placed files: what it accepts as a record (it lies in a
// folder others may have written), and the check of the files it names.
#include <gtest/gtest.h>

#include <map>

#include "media/media_manifest.h"

using namespace velmora;

namespace {

// A well-formed digest is exactly 64 lower-case hex digits, as the refused cases below show; kA
// and kB are two distinct digests of that shape.
const std::string kA(64, 'a');
const std::string kB = std::string(63, '0') + "f";

TEST(MediaManifest, RoundTripAndWhatIsNoRecord) {
    const std::vector<PlacedFile> files{{"OFFLINE\\H1\\0000000A\\a b.txt", kA}, {"m.msm", kB}};
    // Formatting and then parsing must give back the same paths and digests in the same order.
    const auto read = parseMediaManifest(formatMediaManifest(files));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].path, files[0].path);
    EXPECT_EQ((*read)[1].sha256, kB);
    // An empty list still formats to a valid record, so its text cannot be "", which the parser
    // refuses below.
    EXPECT_EQ(parseMediaManifest(formatMediaManifest({})), std::vector<PlacedFile>{});

    const std::string first = "velmora media sha256 1\r\n";
    struct Case { const char* name; std::string text; };
    const Case refused[] = {
        {"empty marker, as older engines wrote", ""},
        {"no first line", kA + " a.txt\r\n"},
        {"another format", "velmora media sha256 2\r\n"},
        {"last line without its end", first + kA + " a.txt"},
        {"upper-case digest", first + std::string(64, 'A') + " a.txt\r\n"},
        {"short digest", first + std::string(63, 'a') + " a.txt\r\n"},
        {"no path", first + kA + " \r\n"},
        {"absolute path", first + kA + " \\Windows\\a.txt\r\n"},
        {"drive", first + kA + " C:\\a.txt\r\n"},
        {"climbs out", first + kA + " OFFLINE\\..\\..\\a.txt\r\n"},
        {"empty step", first + kA + " OFFLINE\\\\a.txt\r\n"},
    };
    // Each refused text yields an empty optional, not a partial list.
    for (const Case& c : refused) EXPECT_FALSE(parseMediaManifest(c.text)) << c.name;
}

TEST(MediaManifest, RecordAndCheckOfPlacedFiles) {
    std::map<std::string, std::string> digests{{"C:\\Data\\OFFLINE\\a.txt", kA}, {"C:\\Data\\m.msm", kB}};
    // A path found in the map yields its digest; a path not in it yields nullopt, as an unreadable
    // file would.
    const FileDigester digest = [&](const std::string& path) -> std::optional<std::string> {
        const auto found = digests.find(path);
        if (found == digests.end()) return std::nullopt;
        return found->second;
    };
    // Each path is stored relative to the data folder: "C:\Data\OFFLINE\a.txt" under "C:\Data\"
    // becomes "OFFLINE\a.txt".
    const auto record = recordPlacedFiles({"C:\\Data\\OFFLINE\\a.txt", "C:\\Data\\m.msm"}, "C:\\Data\\", digest);
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)[0].path, "OFFLINE\\a.txt");
    EXPECT_EQ((*record)[0].sha256, kA);
    // A single file outside the data folder or without a digest makes the whole record fail.
    EXPECT_FALSE(recordPlacedFiles({"C:\\Other\\a.txt"}, "C:\\Data\\", digest));     // not below the data folder
    EXPECT_FALSE(recordPlacedFiles({"C:\\Data\\gone.txt"}, "C:\\Data\\", digest));   // cannot be read

    // The check joins the data folder to each recorded path and compares digests; a changed digest
    // or a missing file fails it.
    EXPECT_TRUE(placedFilesIntact(*record, "C:\\Data\\", digest));
    digests["C:\\Data\\OFFLINE\\a.txt"] = kB;   // another file in its place
    EXPECT_FALSE(placedFilesIntact(*record, "C:\\Data\\", digest));
    digests.erase("C:\\Data\\OFFLINE\\a.txt");
    EXPECT_FALSE(placedFilesIntact(*record, "C:\\Data\\", digest));
}

} // namespace
