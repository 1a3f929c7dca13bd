// Media under wine64: a build whose files live in media (build kind 2) copies its offline
// media into the installation cache and extracts a web block's encrypted archive lying beside
// the setup, sorting the files into the layout of the media file triples; an archive that
// cannot be opened ends, after the retry dialog is refused, with the extraction message and the
// run-time failure exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "builder/media_writer.h"
#include "builder/setup_writer.h"
#include "gui_driver.h"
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
std::string project(const std::string& extraSections = "") {
    return "[product]\ntitle: Media Sample\nproduct-code: {5E1D2C3B-1111-4877-8665-544332211000}\nrevision-code: " +
           kRevision + "\nbuild-kind: 2\n[build]\npackage: package.msi\n[archive-passwords]\nextras = s3cret pass\n" +
           extraSections +
           "[script]\n"
           "Install Files\n  header: " + std::string(kOfflineHeader) + "\n  media: OFFLINE\\\n  | files/main\n  | \n  | $TARGETDIR$\n"
           "Web Media Block\n  | extras\n  | http://127.0.0.1:9/extras.7zip\n"
           "Install Files\n  header: " + std::string(kExtrasHeader) + "\n  media: extras\\\n  | files/extras\n  | \n  | $TARGETDIR$\n"
           "Terminate with Exit Code\n  | 7\n";
}

WineSetup mediaSetup(const std::string& name, const std::string& extraSections = "") {
    WineSetup setup(name);
    writeText(setup.path("package.msi"), "package");
    writeText(setup.path("files/main/readme.txt"), "offline file");
    writeText(setup.path("files/main/sub.dat"), std::string(100000, 'x'));
    writeText(setup.path("files/extras/tool.txt"), "web block file");
    setup.build(project(extraSections));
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

TEST(Media, UnopenableArchiveEndsWithTheExtractionMessageOnceTheUserCancels) {
    GuiDriver::ensureDisplay();
    // The payload's password for the block comes first and is not the archive's.
    const WineSetup setup =
        mediaSetup("media_wrong_password", "[media-passwords]\nextras = " + *scrambleMediaPassword("wrong") + "\n");
    auto exit = std::async(std::launch::async,
                           [&setup] { return setup.run({"OVERRIDECACHE=" + setup.windowsPath("cache")}, {}, 120); });

    const GuiDriver retry("Retry Extraction?");
    ASSERT_TRUE(retry.wait("Try to extract the existing download data again."));
    EXPECT_TRUE(retry.get("Download a fresh copy of the installation data.").checked);
    ASSERT_TRUE(retry.click("Cancel"));

    const GuiDriver box("Media Sample - Velmora Wizard");
    ASSERT_TRUE(box.wait("Unable to extract installation data downloaded from the web"));
    ASSERT_TRUE(box.click("OK"));
    EXPECT_EQ(exit.get(), 11);
    // The offline media were complete before the block failed; the block left nothing.
    EXPECT_TRUE(fs::exists(setup.path("cache/" + kRevision + "/OFFLINE/" + kRevision)));
    EXPECT_FALSE(fs::exists(setup.path("cache/" + kRevision + "/extras")));
}

} // namespace
