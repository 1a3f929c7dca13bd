// The builder's media for build kind 2: the offline folder beside the setup, a web block's
// encrypted archive, and the media file triples and scrambled passwords in the payload.
#include <gtest/gtest.h>

#include <filesystem>

#include "builder/media_writer.h"
#include "builder/project.h"
#include "kel_test_support.h"
#include "media/media_password.h"

using namespace velmora;
using namespace velmora::builder;

namespace {

TEST(BuilderMedia, FilesGoIntoTheirStatementsMedia) {
    kel_test::TempDir dir;
    kel_test::writeFile(dir.path() / "files/main/a.txt", "A");
    kel_test::writeFile(dir.path() / "files/web/b.txt", "B");
    const Project project = parseProject(
        "[product]\ntitle: T\nbuild-kind: 2\n[archive-passwords]\nExtras = pass word\n[script]\n"
        "Install Files\n  header: 0000000A\n  media: OFFLINE\\\n  | files/main\n"
        "Install Files\n  header: 0000000B\n  media: Extras\\\n  | files/web\n"
        "Install Files\n  header: 0000000C\n  | files/main\n",   // needs no media: the package carries it
        dir.path().string());
    const std::string out = dir / "out";
    const SetupPayload payload = writeMedia(project, out);

    const std::string mainId = folderId((dir.path() / "files/main").string());
    const std::string webId = folderId((dir.path() / "files/web").string());
    EXPECT_NE(mainId, webId);
    EXPECT_EQ(payload.mediaFiles, (TextList{"OFFLINE", mainId + "\\a.txt", "OFFLINE\\0000000A\\" + mainId + "\\",
                                            "Extras", webId + "\\b.txt", "Extras\\0000000B\\" + webId + "\\"}));
    EXPECT_EQ(kel_test::readFile(dir.path() / "out/data/offline/0000000A" / mainId / "a.txt"), "A");
    ASSERT_EQ(payload.mediaPasswords.size(), 2u);
    EXPECT_EQ(unscrambleMediaPassword(payload.mediaPasswords[1]), "pass word");

    // The block's archive holds its files under the block's name, behind the password.
    EXPECT_TRUE(kel_test::sevenZip(dir.path() / "out", "x -y \"-ppass word\" -o../unpacked Extras.7zip"));
    EXPECT_EQ(kel_test::readFile(dir.path() / "unpacked/Extras" / webId / "b.txt"), "B");
    EXPECT_FALSE(kel_test::sevenZip(dir.path() / "out", "x -y -pwrong -o../wrong Extras.7zip"));

    // Its digest travels in the payload and survives the payload's round trip.
    ASSERT_EQ(payload.webMediaDigests.size(), 2u);
    EXPECT_EQ(payload.webMediaDigests[0], "Extras");
    EXPECT_EQ(payload.webMediaDigests[1].size(), 64u);
    EXPECT_EQ(parsePayload(writePayload(payload)).webMediaDigests, payload.webMediaDigests);
    // So does the archive's size, in an item of its own after everything an engine that knows
    // only the digests reads: the payload without it is the start of the payload with it.
    const auto archiveSize = std::filesystem::file_size(dir.path() / "out/Extras.7zip");
    EXPECT_EQ(payload.webMediaSizes, (TextList{"Extras", std::to_string(archiveSize)}));
    EXPECT_EQ(parsePayload(writePayload(payload)).webMediaSizes, payload.webMediaSizes);
    SetupPayload withoutSizes = payload;
    withoutSizes.webMediaSizes = TextList{};
    const std::string older = writePayload(withoutSizes);
    EXPECT_EQ(writePayload(payload).compare(0, older.size(), older), 0);
    // Bytes a signing tool appends after the payload are no digest list.
    SetupPayload plain = project.payload;
    EXPECT_TRUE(parsePayload(writePayload(plain) + "\x30\x82\x05signature").webMediaDigests.empty());
}

TEST(BuilderMedia, OtherBuildKindsWriteNoMedia) {
    kel_test::TempDir dir;
    kel_test::writeFile(dir.path() / "files/a.txt", "A");
    const Project project = parseProject("[product]\ntitle: T\n[script]\nInstall Files\n  media: OFFLINE\\\n  | files\n",
                                         dir.path().string());
    EXPECT_TRUE(writeMedia(project, dir / "out").mediaFiles.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out/data"));
}

} // namespace
