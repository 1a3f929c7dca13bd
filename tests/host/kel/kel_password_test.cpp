// Passwords: the argument, the callback asked after a wrong or missing one, encrypted data
// and encrypted headers.
#include <gtest/gtest.h>

#include <cstring>

#include "kel/kel_abi.h"
#include "kel_test_support.h"

using namespace kel_test;

namespace {

// The password the callback hands back; while null the callback answers 0 and offers nothing.
const char* gCallbackPassword = nullptr;
// Counts callback calls; SetUp resets it for each test.
int gCallbackCalls = 0;

// Copies the set password into the library's buffer and answers 1, or answers 0 when none is set.
int32_t KEL_CALL passwordCallback(char* buffer) {
    ++gCallbackCalls;
    if (gCallbackPassword == nullptr) return 0;
    std::strcpy(buffer, gCallbackPassword);
    return 1;
}

// Both archives use the password right: data.7z encrypts only file data, while header.7z also
// encrypts the header (-mhe=on).
class KelPassword : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(dir.path() / "src/secret.txt", "the secret text\n");
        writeFile(dir.path() / "src/more.bin", noise(20000, 3));
        ASSERT_TRUE(sevenZip(dir.path(), "a -pright data.7z src"));
        ASSERT_TRUE(sevenZip(dir.path(), "a -pright -mhe=on header.7z src"));
        gCallbackCalls = 0;
        gCallbackPassword = nullptr;
    }
    // Extracts into dir/out with full paths; the result is 1 on success and 0 on failure, with the
    // code read from GetLastArchiveError.
    int32_t extract(const std::string& name, const char* password, KelPasswordCallback callback = nullptr) {
        const std::string archive = dir / name, out = dir / "out";
        return ExtractArchive(archive.c_str(), 1, out.c_str(), nullptr, KEL_PATHS_FULL, password, callback, nullptr,
                              nullptr, nullptr);
    }
    // Opens a listing and closes it at once; a nonzero handle means the archive could be opened.
    intptr_t list(const std::string& name, const char* password, KelPasswordCallback callback = nullptr) {
        const std::string archive = dir / name;
        KelListEntry* entries = nullptr;
        int32_t count = 0;
        const intptr_t h = OpenListArchive(archive.c_str(), 0, callback, 0, 0, 0, password, &entries, &count);
        if (h != 0) CloseListArchive(h);
        return h;
    }
    TempDir dir;
};

// Without the right password, data.7z still lists but its extraction fails as a wrong password,
// while header.7z cannot even be opened and reports CANNOT_OPEN.
TEST_F(KelPassword, WrongOrMissingPasswordFailsWithoutLeavingFiles) {
    for (const char* password : {static_cast<const char*>(nullptr), "wrong"}) {
        EXPECT_NE(list("data.7z", password), 0);  // the header is not encrypted
        EXPECT_EQ(extract("data.7z", password), 0);
        EXPECT_EQ(GetLastArchiveError(0), KEL_ERROR_WRONG_PASSWORD);
        EXPECT_FALSE(fs::exists(dir.path() / "out/src/secret.txt"));

        EXPECT_EQ(list("header.7z", password), 0);
        EXPECT_EQ(GetLastArchiveError(0), KEL_ERROR_CANNOT_OPEN);
        EXPECT_EQ(extract("header.7z", password), 0);
        EXPECT_EQ(GetLastArchiveError(0), KEL_ERROR_CANNOT_OPEN);
    }
}

// A wrong argument leads to exactly one callback call, for both an encrypted header and encrypted
// data.
TEST_F(KelPassword, CallbackIsAskedAfterAWrongPassword) {
    gCallbackPassword = "right";
    EXPECT_NE(list("header.7z", "wrong", passwordCallback), 0);
    EXPECT_EQ(gCallbackCalls, 1);
    gCallbackCalls = 0;
    ASSERT_EQ(extract("data.7z", "wrong", passwordCallback), 1) << GetLastArchiveError(0);
    EXPECT_EQ(gCallbackCalls, 1);
    EXPECT_EQ(readFile(dir.path() / "out/src/secret.txt"), "the secret text\n");
}

// A callback that keeps giving a wrong password is asked more than once, but fewer than 100 times.
TEST_F(KelPassword, CallbackThatKeepsOfferingAWrongPasswordIsNotAskedForever) {
    gCallbackPassword = "still wrong";
    EXPECT_EQ(extract("header.7z", nullptr, passwordCallback), 0);
    EXPECT_EQ(GetLastArchiveError(0), KEL_ERROR_CANNOT_OPEN);
    EXPECT_GT(gCallbackCalls, 1);
    EXPECT_LT(gCallbackCalls, 100);
}

// A right argument means the callback is never consulted.
TEST_F(KelPassword, RightPasswordOpensEncryptedHeader) {
    ASSERT_EQ(extract("header.7z", "right"), 1) << GetLastArchiveError(0);
    EXPECT_EQ(readFile(dir.path() / "out/src/more.bin"), noise(20000, 3));
    EXPECT_EQ(gCallbackCalls, 0);
}

int gProgressCalls = 0;
int gCancelAt = 0;  // the call that answers "stop"; 0 never
// Counts each progress call and answers 0 (stop) on the call whose number equals gCancelAt.
int32_t KEL_CALL countProgress(const char*, uint64_t, uint64_t) {
    ++gProgressCalls;
    return gProgressCalls == gCancelAt ? 0 : 1;
}

// Deriving a key takes 2^19 rounds here: the progress callback is asked during the derivation
// (more often than once per file), and stopping there cancels before any file is written.
TEST_F(KelPassword, ProgressIsAskedWhileTheKeyIsDerived) {
    const std::string archive = dir / "data.7z", out = dir / "out";
    gProgressCalls = 0;
    gCancelAt = 0;
    ASSERT_EQ(ExtractArchive(archive.c_str(), 1, out.c_str(), nullptr, KEL_PATHS_FULL, "right", nullptr, countProgress,
                             nullptr, nullptr), 1) << GetLastArchiveError(0);
    // At least nine calls for an archive of two files, so progress is asked beyond once per file.
    EXPECT_GE(gProgressCalls, 2 + 7);

    fs::remove_all(dir.path() / "out");
    gProgressCalls = 0;
    gCancelAt = 3;
    EXPECT_EQ(ExtractArchive(archive.c_str(), 1, out.c_str(), nullptr, KEL_PATHS_FULL, "right", nullptr, countProgress,
                             nullptr, nullptr), 0);
    EXPECT_EQ(GetLastArchiveError(0), KEL_ERROR_CANCELLED);
    // Exactly three calls: after the stop answer, progress is not asked again.
    EXPECT_EQ(gProgressCalls, 3);
    // The cancel came before any file was written, so neither source file exists in the output.
    EXPECT_FALSE(fs::exists(dir.path() / "out/src/secret.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "out/src/more.bin"));
}

} // namespace
