// Pages under wine64: a setup built with the standard page set reads every page at start-up
// and runs silently through its wizard; a damaged page stops the setup before its script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "wine_setup.h"

using namespace velmora::testing;
namespace fs = std::filesystem;

namespace {

const char* const kProject = R"([product]
title: Pages Sample
product-code: {1D2C3B4A-5F6E-4D7C-8B9A-0F1E2D3C4B5A}
revision-code: {2E3D4C5B-6A7F-4E8D-9CAB-1F2E3D4C5B6A}
version: 1.0
default-language: English

[build]
package: package.msi
resources: resources

[script]
Wizard Loop
Display Dialog
  dialog: welcome
  result-variable: ANSWER1
  modal: TRUE
Display Dialog
  dialog: license
  result-variable: ANSWER2
  modal: TRUE
Display Dialog
  dialog: destination
  result-variable: ANSWER3
  modal: TRUE
End
Write to Text File
  | $EXEDIR$result.txt
  | $ANSWER1$ $ANSWER2$ $ANSWER3$
  | FALSE
)";

WineSetup pagesSetup(const std::string& name, const std::string& extraPage = {}) {
    WineSetup setup(name);
    writeText(setup.path("package.msi"), "not inspected here");
    fs::create_directories(setup.path("resources"));
    for (const auto& entry : fs::directory_iterator(std::string(VELMORA_SOURCE_DIR) + "/pages/standard"))
        fs::copy_file(entry.path(), setup.path("resources/" + entry.path().filename().string()));
    if (!extraPage.empty()) {
        writeText(setup.path("resources/broken.dfm"), extraPage);
        writeText(setup.path("resources/broken.dfm.kelf"), "");
    }
    return setup;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(Pages, StandardPagesLoadAndASilentWizardAnswersNext) {
    WineSetup setup = pagesSetup("pages_standard");
    setup.build(kProject);
    EXPECT_EQ(setup.run({"/s", "/l=" + setup.windowsPath("trace.log")}), 0);
    EXPECT_EQ(readFile(setup.path("result.txt")).substr(0, 14), "NEXT NEXT NEXT");
    const auto lines = readTraceLog(setup.path("trace.log"));
    const auto dialogs = std::find(lines.begin(), lines.end(), "    <Dialogs>");
    ASSERT_NE(dialogs, lines.end());
    EXPECT_EQ(*(dialogs + 1), "    </Dialogs>");
}

TEST(Pages, ADamagedPageEndsTheSetupBeforeItsScript) {
    // A binary page whose stream is cut short after its signature.
    const std::string damaged = std::string("\xFF\x0A\x00", 3) + "BROKEN" + std::string(1, '\0') +
                                std::string("\x30\x10", 2) + std::string("\x40\x00\x00\x00", 4) + "TPF0\x0DTPoolTempl";
    // The builder refuses a damaged page, so the archive gets it after the build, as a
    // download cut short or a disk fault would leave it.
    WineSetup setup = pagesSetup("pages_damaged", "object Broken: TPoolTemplate\nend\n");
    std::string project = kProject;
    project.replace(project.find("dialog: license"), 15, "dialog: broken");
    setup.build(project);
    fs::create_directories(setup.path("damaged"));
    writeText(setup.path("damaged/broken.dfm"), damaged);
    ASSERT_EQ(std::system(("cd '" + setup.path("damaged") + "' && 7zz a -bso0 -bsp0 ../setup.res broken.dfm").c_str()), 0);
    EXPECT_EQ(setup.run({"/s", "/l=" + setup.windowsPath("trace.log")}), 11);
    EXPECT_FALSE(fs::exists(setup.path("result.txt")));
    const auto lines = readTraceLog(setup.path("trace.log"));
    const std::vector<std::string> tail = {"    <Dialogs>", "  <CachedSupportDir>", "  </CachedSupportDir>", "</Velmora>"};
    ASSERT_GE(lines.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - tail.size(), lines.end()), tail);
}
