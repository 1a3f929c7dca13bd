// kel.lib as Windows loads it: the four exports bound with GetProcAddress from the DLL next to
// this test program and driven through their ABI (listing records, path modes, overwrite
// answers, progress cancel, password callback), and the engine's ArchiveLibrary over it.
#include <windows.h>

#include <gtest/gtest.h>

#include "test_folders.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kel_sample_archives.h"
#include "kel_test_support.h"
#include "media/archive_library.h"

using velmora::testing::exeFolder;
using namespace kel_test;

namespace {

// Copies a byte table into a std::string of exactly N bytes, embedded zeros included, because the
// length comes from the array type and not from a terminator.
template <std::size_t N>
std::string bytes(const unsigned char (&a)[N]) {
    return std::string(reinterpret_cast<const char*>(a), N);
}

// The DLL's exports, loaded once for the whole test program.
const velmora::ArchiveLibraryExports& kel() {
    // A function-local static, so the DLL is loaded on the first call and shared by every later
    // test; ArchiveLibrary::load takes the folder, not the file.
    static const velmora::ArchiveLibrary library = velmora::ArchiveLibrary::load(exeFolder());
    return library.exports();
}

// Gives each test a fresh TempDir holding plain.7z and locked.7z, written from the sample byte
// tables.
class KelExports : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(dir.path() / "plain.7z", bytes(kel_samples::kPlain));
        writeFile(dir.path() / "locked.7z", bytes(kel_samples::kLocked));
    }
    // Wraps extractArchive with both paths placed under dir. Callbacks, password and file list
    // default to none, so a call with only a mode extracts everything with no questions asked; the
    // 1 and the nullptr before overwrite are always passed as they stand.
    int32_t extract(const std::string& archive, const std::string& out, int32_t mode, KelProgressCallback progress = nullptr,
                    KelOverwriteCallback overwrite = nullptr, const char* password = nullptr,
                    KelPasswordCallback passwordCallback = nullptr, const KelFileList* files = nullptr) {
        const std::string a = dir / archive, o = dir / out;
        return kel().extractArchive(a.c_str(), 1, o.c_str(), files, mode, password, passwordCallback, progress, nullptr,
                                    overwrite);
    }
    TempDir dir;
};

TEST_F(KelExports, ListsFortyEightByteRecords) {
    const std::string archive = dir / "plain.7z";
    KelListEntry* entries = nullptr;
    int32_t count = 0;
    // A nonzero handle means success, and entries and count are filled in; below, the records are
    // read by byte offset, so the 48-byte stride of the ABI is checked and not only the struct
    // declaration.
    const intptr_t handle = kel().openListArchive(archive.c_str(), 0, nullptr, 0, 0, 0, nullptr, &entries, &count);
    ASSERT_NE(handle, 0) << kel().getLastArchiveError(0);
    ASSERT_EQ(count, 6);
    const char* raw = reinterpret_cast<const char*>(entries);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        // Records are 48 bytes apart: the path pointer is at offset 0, the 64-bit size at 8 and a
        // modification time at 32, so of the 6 records the last starts at byte 240.
        const char* record = raw + 48 * i;
        paths.push_back(*reinterpret_cast<const char* const*>(record));
        const std::uint64_t size = *reinterpret_cast<const std::uint64_t*>(record + 8);
        if (paths.back() == "docs\\readme.txt") {
            EXPECT_EQ(size, 15u);
        } else if (paths.back() == "top.txt") {
            EXPECT_EQ(size, 1161u);
        } else if (paths.back() == "empty") {
            // The flags are read through the declared struct, which cross-checks it against the
            // raw stride.
            EXPECT_TRUE(entries[i].flags & KEL_ENTRY_DIRECTORY);
        }
        EXPECT_NE(*reinterpret_cast<const std::uint64_t*>(record + 32), 0u);  // a modification time
    }
    // Folders are listed before files.
    EXPECT_EQ(paths, (std::vector<std::string>{"docs", "docs\\sub", "empty", "docs\\readme.txt", "docs\\sub\\deep.txt", "top.txt"}));
    EXPECT_EQ(kel().closeListArchive(handle), 1);
    // The first close returns 1; a second close of the same handle returns 0.
    EXPECT_EQ(kel().closeListArchive(handle), 0);
}

TEST_F(KelExports, PathModes) {
    ASSERT_EQ(extract("plain.7z", "full", KEL_PATHS_FULL), 1) << kel().getLastArchiveError(0);
    EXPECT_EQ(readFile(dir.path() / "full/docs/sub/deep.txt"), "deep inside\r\n");
    EXPECT_TRUE(fs::is_directory(dir.path() / "full/empty"));

    // KEL_PATHS_NONE drops every folder part, so deep.txt and readme.txt land directly in flat and
    // no folder is made, not even the empty one.
    ASSERT_EQ(extract("plain.7z", "flat", KEL_PATHS_NONE), 1) << kel().getLastArchiveError(0);
    EXPECT_EQ(readFile(dir.path() / "flat/deep.txt"), "deep inside\r\n");
    EXPECT_EQ(readFile(dir.path() / "flat/readme.txt"), "read me first\r\n");
    EXPECT_FALSE(fs::exists(dir.path() / "flat/docs"));
    EXPECT_FALSE(fs::exists(dir.path() / "flat/empty"));
}

TEST_F(KelExports, SelectedEntriesOnly) {
    const char* paths[] = {"docs\\sub\\deep.txt"};
    // The list holds archive paths in their backslash form together with their count.
    const KelFileList list{paths, 1};
    ASSERT_EQ(extract("plain.7z", "some", KEL_PATHS_FULL, nullptr, nullptr, nullptr, nullptr, &list), 1);
    EXPECT_TRUE(fs::exists(dir.path() / "some/docs/sub/deep.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "some/top.txt"));

    const char* unknown[] = {"not\\there.txt"};
    const KelFileList bad{unknown, 1};
    // One name the archive lacks fails the whole call with 0 and KEL_ERROR_ILLEGAL_PATH.
    EXPECT_EQ(extract("plain.7z", "some", KEL_PATHS_FULL, nullptr, nullptr, nullptr, nullptr, &bad), 0);
    EXPECT_EQ(kel().getLastArchiveError(0), KEL_ERROR_ILLEGAL_PATH);
}

// Globals, because the callbacks are plain function pointers with no context argument: gAnswer is
// what answerOverwrite returns, and the other two record what it was told about top.txt.
int32_t gAnswer = 0;
std::string gExistingPath;
uint32_t gExistingSize = 0;

// Answers every overwrite question with gAnswer; only for top.txt does it keep the existing file's
// path and the low 32 bits of its size.
int32_t KEL_CALL answerOverwrite(const char* existing, uint32_t sizeLow, uint32_t, uint32_t, uint32_t, const char* entry,
                                 uint32_t, uint32_t, uint32_t, uint32_t) {
    if (std::strcmp(entry, "top.txt") == 0) {
        gExistingPath = existing;
        gExistingSize = sizeLow;
    }
    return gAnswer;
}

TEST_F(KelExports, OverwriteAnswers) {
    writeFile(dir.path() / "out/top.txt", "old");
    gAnswer = KEL_OVERWRITE_SKIP;
    ASSERT_EQ(extract("plain.7z", "out", KEL_PATHS_FULL, nullptr, answerOverwrite), 1);
    EXPECT_EQ(readFile(dir.path() / "out/top.txt"), "old");
    // 3 is the size of the "old" file written above, so the callback got the existing file's size,
    // not the archived 1161 bytes.
    EXPECT_EQ(gExistingSize, 3u);
    EXPECT_EQ(gExistingPath, (dir / "out") + "\\top.txt");

    gAnswer = KEL_OVERWRITE_REPLACE;
    ASSERT_EQ(extract("plain.7z", "out", KEL_PATHS_FULL, nullptr, answerOverwrite), 1);
    EXPECT_EQ(readFile(dir.path() / "out/top.txt").size(), 1161u);

    gAnswer = KEL_OVERWRITE_CANCEL;
    // Cancel stops the extraction: the call returns 0 and the error becomes KEL_ERROR_CANCELLED.
    EXPECT_EQ(extract("plain.7z", "out", KEL_PATHS_FULL, nullptr, answerOverwrite), 0);
    EXPECT_EQ(kel().getLastArchiveError(0), KEL_ERROR_CANCELLED);
}

int gProgressCalls = 0;
// Each call carries the total of all file sizes, 15 + 13 + 1161 = 1189. The callback returns 1 (go
// on) on the first call and 0 on the second, so extraction is cancelled at the second file.
int32_t KEL_CALL cancelOnSecondFile(const char*, uint64_t, uint64_t total) {
    EXPECT_EQ(total, 1189u);
    return ++gProgressCalls < 2 ? 1 : 0;
}

TEST_F(KelExports, ProgressCallbackCancels) {
    gProgressCalls = 0;
    EXPECT_EQ(extract("plain.7z", "out", KEL_PATHS_FULL, cancelOnSecondFile), 0);
    EXPECT_EQ(kel().getLastArchiveError(0), KEL_ERROR_CANCELLED);
    EXPECT_EQ(gProgressCalls, 2);
    // Only readme.txt, reported before the cancel, is written; deep.txt and top.txt come later and
    // are not.
    EXPECT_TRUE(fs::exists(dir.path() / "out/docs/readme.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "out/docs/sub/deep.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "out/top.txt"));
}

// Copies the password into the buffer the library supplies and returns 1 to offer it.
int32_t KEL_CALL giveSecret(char* buffer) {
    std::strcpy(buffer, "secret");
    return 1;
}

TEST_F(KelExports, EncryptedHeaderWithPasswordCallback) {
    // The header is encrypted, so with a wrong password the archive cannot even be opened.
    EXPECT_EQ(extract("locked.7z", "out", KEL_PATHS_FULL, nullptr, nullptr, "wrong"), 0);
    EXPECT_EQ(kel().getLastArchiveError(0), KEL_ERROR_CANNOT_OPEN);
    // The same wrong password is passed, but the callback supplies "secret" and the extraction
    // succeeds.
    ASSERT_EQ(extract("locked.7z", "out", KEL_PATHS_FULL, nullptr, nullptr, "wrong", giveSecret), 1)
        << kel().getLastArchiveError(0);
    EXPECT_EQ(readFile(dir.path() / "out/docs/readme.txt"), "read me first\r\n");
}

TEST_F(KelExports, LongPathsAndUnsafePaths) {
    std::u16string longName;
    // Twelve folder levels of about 30 characters each, each made distinct by 'a' + i, give a path
    // well past MAX_PATH.
    for (int i = 0; i < 12; ++i) longName += u"a folder name of some length " + std::u16string(1, u'a' + i) + u"\\";
    longName += u"file.txt";
    writeFile(dir.path() / "long.7z", storedArchive({{longName, "far down"}}));
    ASSERT_EQ(extract("long.7z", "out", KEL_PATHS_FULL), 1) << kel().getLastArchiveError(0);
    std::wstring full = L"\\\\?\\" + (dir.path() / "out").wstring() + L"\\" + std::wstring(longName.begin(), longName.end());
    EXPECT_GT(full.size(), 300u);
    EXPECT_NE(GetFileAttributesW(full.c_str()), INVALID_FILE_ATTRIBUTES);

    writeFile(dir.path() / "unsafe.7z", storedArchive({{u"..\\..\\escaped.txt", "x"}}));
    // An entry that climbs out of the output folder with ".." is refused with
    // KEL_ERROR_UNSAFE_PATH, and nothing is written above dir.
    EXPECT_EQ(extract("unsafe.7z", "out", KEL_PATHS_FULL), 0);
    EXPECT_EQ(kel().getLastArchiveError(0), KEL_ERROR_UNSAFE_PATH);
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escaped.txt"));
}

// The engine's binding: extraction through ArchiveLibrary, and the bytes appended to a copy
// of the DLL (where the language file travels) read back from the loaded module.
TEST_F(KelExports, EngineArchiveLibrary) {
    const auto library = velmora::ArchiveLibrary::load(exeFolder());
    // A separate load from the shared one; the built DLL carries no bytes after its image, so
    // appendedData is empty.
    EXPECT_EQ(library.appendedData(), "");
    const auto result = library.extract(dir / "plain.7z", dir / "engine", "", true);
    ASSERT_TRUE(result.success) << result.errorText;
    EXPECT_EQ(readFile(dir.path() / "engine/docs/readme.txt"), "read me first\r\n");
    EXPECT_EQ(library.extract(dir / "missing.7z", dir / "engine", "", true).errorText, "The archive file was not found");

    fs::create_directories(dir.path() / "copy");
    // The copy with text appended still loads, and appendedData returns exactly the appended text.
    writeFile(dir.path() / "copy/kel.lib", readFile(exeFolder() + "kel.lib") + "language file bytes");
    const auto copy = velmora::ArchiveLibrary::load((dir.path() / "copy").string());
    EXPECT_EQ(copy.appendedData(), "language file bytes");
    EXPECT_TRUE(copy.extract(dir / "locked.7z", dir / "copied", "secret", true).success);
    // Loading from a folder without kel.lib throws std::runtime_error.
    EXPECT_THROW(velmora::ArchiveLibrary::load((dir.path() / "nowhere").string()), std::runtime_error);
}

// Names outside the ANSI code page list as '?' texts or best-fit look-alikes ("\u0100b.txt" as
// "Ab.txt"); the engine hands the listing back and every entry is written under its own name.
TEST_F(KelExports, EngineExtractsNamesOutsideTheCodePage) {
    const std::vector<StoredFile> files = {
        {u"\u65E5\u672C.txt", "nihon"}, {u"\u4E2D\u56FD.txt", "chuugoku"}, {u"Ab.txt", "plain"}, {u"\u0100b.txt", "macron"},
    };
    writeFile(dir.path() / "names.7z", storedArchive(files));
    const auto library = velmora::ArchiveLibrary::load(exeFolder());
    const auto result = library.extract(dir / "names.7z", dir / "names", "", true);
    ASSERT_TRUE(result.success) << result.errorText;
    for (const StoredFile& f : files) {
        // Widens each char16_t to wchar_t, the form std::filesystem paths take on Windows.
        const std::wstring name(f.name.begin(), f.name.end());
        EXPECT_EQ(readFile(dir.path() / L"names" / name), f.data) << f.data;
    }
}

} // namespace
