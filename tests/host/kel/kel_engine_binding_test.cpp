// The engine's extract operation over the archive library's exports (bound here to the
// natively built functions): list, copy the paths, close, extract; the error texts; the
// overwrite and progress answers; the bytes appended after a library image.
#include <gtest/gtest.h>

#include "kel_test_support.h"
#include "core/unicode.h"
#include "kel/kel_abi.h"
#include "media/archive_library.h"

using namespace kel_test;
using velmora::ArchiveExtractRequest;

namespace {

velmora::ArchiveLibraryExports nativeExports() {
    return {OpenListArchive, CloseListArchive, ExtractArchive, GetLastArchiveError};
}

ArchiveExtractRequest request(const TempDir& dir, const std::string& archive, bool overwrite = true) {
    ArchiveExtractRequest r;
    r.archivePath = dir / archive;
    r.outputFolder = dir / "out";
    r.overwrite = overwrite;
    return r;
}

TEST(KelEngineBinding, ListErrorTexts) {
    const std::pair<int, const char*> cases[] = {
        {1001, "The archive file was not found"},
        {1002, "Illegal path used in a wildcard expression"},
        {1003, "The archive cannot be opened: unsupported archive or incorrect password"},
        {1004, "General failure opening archive"},
        {0, "General failure opening archive"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(velmora::archiveListErrorText(code), text) << code;
}

TEST(KelEngineBinding, ExtractsKeepingOrDroppingFolders) {
    TempDir dir;
    writeFile(dir.path() / "src/a/one.txt", "one");
    writeFile(dir.path() / "src/b/two.txt", "two");
    ASSERT_TRUE(sevenZip(dir.path(), "a -mx5 a.7z src"));

    std::vector<std::string> reported;
    ArchiveExtractRequest r = request(dir, "a.7z");
    r.progress = [&](const std::string& path, std::uint64_t, std::uint64_t total) {
        reported.push_back(path);
        EXPECT_EQ(total, 6u);
        return true;
    };
    const auto result = velmora::extractArchive(nativeExports(), r);
    ASSERT_TRUE(result.success) << result.errorText;
    EXPECT_EQ(result.errorText, "");
    EXPECT_EQ(readFile(dir.path() / "out/src/a/one.txt"), "one");
    EXPECT_EQ(reported, (std::vector<std::string>{"src\\a\\one.txt", "src\\b\\two.txt"}));

    r.outputFolder = dir / "flat";
    r.keepPaths = false;
    ASSERT_TRUE(velmora::extractArchive(nativeExports(), r).success);
    EXPECT_EQ(readFile(dir.path() / "flat/two.txt"), "two");
    EXPECT_FALSE(fs::exists(dir.path() / "flat/src"));
}

TEST(KelEngineBinding, OverwriteAnswer) {
    TempDir dir;
    writeFile(dir.path() / "src/file.txt", "from the archive");
    ASSERT_TRUE(sevenZip(dir.path(), "a a.7z src"));
    writeFile(dir.path() / "out/src/file.txt", "already there");

    ASSERT_TRUE(velmora::extractArchive(nativeExports(), request(dir, "a.7z", false)).success);
    EXPECT_EQ(readFile(dir.path() / "out/src/file.txt"), "already there");
    ASSERT_TRUE(velmora::extractArchive(nativeExports(), request(dir, "a.7z", true)).success);
    EXPECT_EQ(readFile(dir.path() / "out/src/file.txt"), "from the archive");
}

TEST(KelEngineBinding, FailureTexts) {
    TempDir dir;
    writeFile(dir.path() / "src/file.txt", "text");
    ASSERT_TRUE(sevenZip(dir.path(), "a -psecret -mhe=on locked.7z src"));
    writeFile(dir.path() / "unsafe.7z", storedArchive({{u"../escape.txt", "x"}}));
    writeFile(dir.path() / "plain.7z", storedArchive({{u"a.txt", "a"}, {u"b.txt", "b"}}));

    EXPECT_EQ(velmora::extractArchive(nativeExports(), request(dir, "missing.7z")).errorText,
              "The archive file was not found");
    ArchiveExtractRequest wrong = request(dir, "locked.7z");
    wrong.password = "guess";
    EXPECT_EQ(velmora::extractArchive(nativeExports(), wrong).errorText,
              "The archive cannot be opened: unsupported archive or incorrect password");
    wrong.password = "secret";
    EXPECT_TRUE(velmora::extractArchive(nativeExports(), wrong).success);
    EXPECT_EQ(velmora::extractArchive(nativeExports(), request(dir, "unsafe.7z")).errorText, "#1007");

    ArchiveExtractRequest cancelled = request(dir, "plain.7z");
    cancelled.outputFolder = dir / "cancelled";
    cancelled.progress = [](const std::string&, std::uint64_t, std::uint64_t) { return false; };
    const auto result = velmora::extractArchive(nativeExports(), cancelled);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.errorText, "#1008");
    EXPECT_FALSE(fs::exists(dir.path() / "cancelled/a.txt"));
}

// A block with a password takes only archives whose data is encrypted, and no archive may list
// more bytes than the extraction may write: both are refused before a file is written.
TEST(KelEngineBinding, EncryptionAndSizeRulesAreCheckedOnTheListing) {
    TempDir dir;
    writeFile(dir.path() / "src/planted.exe", "MZ planted");
    writeFile(dir.path() / "src/empty.txt", "");
    ASSERT_TRUE(sevenZip(dir.path(), "a plain.7z src"));
    ASSERT_TRUE(sevenZip(dir.path(), "a -psecret -mhe=on locked.7z src"));
    ASSERT_TRUE(sevenZip(dir.path(), "a -psecret data-only.7z src"));   // names readable, data encrypted
    const std::uint64_t size = 10;   // "MZ planted"

    struct Case {
        const char* archive;
        bool requireEncryption;
        std::uint64_t limit;
        const char* error;   // empty: extracted
    };
    const Case cases[] = {
        {"plain.7z", true, UINT64_MAX, velmora::kArchiveNotEncrypted},
        {"locked.7z", true, UINT64_MAX, ""},
        {"data-only.7z", true, UINT64_MAX, ""},
        {"plain.7z", false, UINT64_MAX, ""},
        {"plain.7z", false, size, ""},
        {"plain.7z", false, size - 1, velmora::kArchiveTooLarge},
        {"locked.7z", true, size - 1, velmora::kArchiveTooLarge},
    };
    int n = 0;
    for (const Case& c : cases) {
        ArchiveExtractRequest r = request(dir, c.archive);
        r.outputFolder = dir / ("out" + std::to_string(n++));
        r.password = "secret";
        r.requireEncryption = c.requireEncryption;
        r.byteLimit = c.limit;
        const auto result = velmora::extractArchive(nativeExports(), r);
        EXPECT_EQ(result.errorText, c.error) << c.archive << " " << c.limit;
        EXPECT_EQ(fs::exists(fs::path(r.outputFolder) / "src/planted.exe"), *c.error == '\0') << c.archive << " " << c.limit;
    }
}

// Names the ANSI code page cannot hold list as '?' texts or look-alikes that several entries
// share; passing the listing back still selects every entry once, written under its real name.
TEST(KelEngineBinding, NamesOutsideTheCodePageAreEachExtractedUnderTheirOwnName) {
    TempDir dir;
    const std::vector<StoredFile> files = {
        {u"\u65E5\u672C.txt", "nihon"}, {u"\u4E2D\u56FD.txt", "chuugoku"}, {u"?b.txt", "question"},
        {u"\u0100b.txt", "macron"}, {u"\u0101b.txt", "small macron"}, {u"dir/\u0100b.txt", "inside"},
    };
    writeFile(dir.path() / "names.7z", storedArchive(files));
    const auto result = velmora::extractArchive(nativeExports(), request(dir, "names.7z"));
    ASSERT_TRUE(result.success) << result.errorText;
    std::map<std::string, std::string> expected;
    for (const StoredFile& f : files) expected[velmora::text::utf16ToUtf8(f.name)] = f.data;
    expected["dir"] = "<dir>";
    EXPECT_EQ(snapshot(dir.path() / "out"), expected);

    // A shared text named once selects the first entry listed under it; a wildcard that is no
    // listed text is still refused.
    const std::string archive = dir / "names.7z", one = dir / "one";
    const char* first[] = {"??.txt"};
    const KelFileList firstOnly{first, 1};
    ASSERT_EQ(ExtractArchive(archive.c_str(), 1, one.c_str(), &firstOnly, KEL_PATHS_FULL, nullptr, nullptr, nullptr,
                             nullptr, nullptr), 1) << GetLastArchiveError(0);
    EXPECT_EQ(snapshot(one), (std::map<std::string, std::string>{{"\u65E5\u672C.txt", "nihon"}}));
    const char* wildcard[] = {"*.txt"};
    const KelFileList wild{wildcard, 1};
    EXPECT_EQ(ExtractArchive(archive.c_str(), 1, one.c_str(), &wild, KEL_PATHS_FULL, nullptr, nullptr, nullptr, nullptr,
                             nullptr), 0);
    EXPECT_EQ(GetLastArchiveError(0), KEL_ERROR_ILLEGAL_PATH);
}

// A minimal PE image: headers, one section ending at 0x400, then appended bytes.
TEST(KelEngineBinding, BytesAfterImage) {
    std::string image(0x400, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    image[0x3C] = 0x40;
    image.replace(0x40, 4, std::string("PE\0\0", 4));
    image[0x46] = 1;     // one section
    image[0x54] = 0xF0;  // optional header size of a PE32+ image
    const std::size_t section = 0x40 + 24 + 0xF0;
    image[section + 17] = 0x02;  // SizeOfRawData 0x200
    image[section + 21] = 0x02;  // PointerToRawData 0x200
    EXPECT_EQ(velmora::bytesAfterImage(image), "");
    EXPECT_EQ(velmora::bytesAfterImage(image + "lang.loc bytes"), "lang.loc bytes");
}

} // namespace
