// The wizard on screen under wine64 and Xvfb: a setup built with the standard pages is driven
// from outside as a user would (clicks, keys, typing, scrolling), and what the script wrote
// afterwards shows what the pages answered and set.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "gui_driver.h"
#include "wine_setup.h"

using namespace velmora::testing;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPage = "Pages Sample Setup";   // the pages' caption: "$TITLE$ Setup"
constexpr const char* kMessageCaption = "Pages Sample - Velmora Wizard";

std::string displayDialog(const std::string& dialog, const std::string& result) {
    return "Display Dialog\n  dialog: " + dialog + "\n  result-variable: " + result +
           "\n  modal: TRUE\n  condition-variable:\n  reserved:\n  invert-condition: FALSE\n";
}

// A test page of the usual size: the given form properties and controls, then a Next button
// (Tag 1) at the bottom right.
std::string testPage(const std::string& name, const std::string& body) {
    return "object " + name + ": TPoolTemplate\n  Caption = '$TITLE$ Setup'\n  ClientHeight = 300\n  ClientWidth = 497\n" +
           body + R"(  object NextButton: TButton
    Left = 402
    Top = 268
    Width = 75
    Height = 23
    Tag = 1
    Caption = '&Next >'
  end
end
)";
}

// The statement that writes what a test checks afterwards into result.txt beside the setup.
std::string writeResult(const std::string& line) {
    return "Write to Text File\n  | $EXEDIR$result.txt\n  | " + line + "\n  | FALSE\n";
}

std::string project(const std::string& script) {
    return std::string(R"([product]
title: Pages Sample
product-code: {1D2C3B4A-5F6E-4D7C-8B9A-0F1E2D3C4B5A}
revision-code: {2E3D4C5B-6A7F-4E8D-9CAB-1F2E3D4C5B6A}
version: 1.0

[build]
package: package.msi
resources: resources

[script]
Set Variable
  | TARGETDIR
  | C:\Program Files\Pages Sample
Set Variable
  | LICENSE
  | FALSE
)") + script;
}

WineSetup wizardSetup(const std::string& name, const std::string& script,
                      const std::vector<std::pair<std::string, std::string>>& extraResources = {}) {
    WineSetup setup(name);
    writeText(setup.path("package.msi"), "not inspected here");
    fs::create_directories(setup.path("resources"));
    for (const auto& entry : fs::directory_iterator(std::string(VELMORA_SOURCE_DIR) + "/pages/standard"))
        fs::copy_file(entry.path(), setup.path("resources/" + entry.path().filename().string()));
    // A licence long enough to need scrolling before it counts as read.
    std::string licence;
    for (int i = 1; i <= 80; ++i) licence += "Clause " + std::to_string(i) + ". The sample's licence terms.\r\n";
    writeText(setup.path("resources/license.txt"), licence);
    for (const auto& [file, text] : extraResources) writeText(setup.path("resources/" + file), text);
    setup.build(project(script));
    return setup;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string out = text.str();
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Keys are posted to the page; the focus follows once the page has handled them.
bool focusBecomes(const GuiDriver& page, const std::string& wanted) {
    for (int attempt = 0; attempt < 20; ++attempt)
        if (page.focus() == wanted) return true;
    return false;
}

class Wizard : public ::testing::Test {
protected:
    void SetUp() override { GuiDriver::ensureDisplay(); }

    // Runs the setup in the background while the test drives its pages; the exit code.
    std::future<int> start(const WineSetup& setup) {
        return std::async(std::launch::async, [&setup] { return setup.run({}, {}, 120); });
    }
};

TEST_F(Wizard, ClickThroughWithALicenceToReadAndAStepBack) {
    const WineSetup setup = wizardSetup("wizard_click_through",
                                        "Wizard Loop\n" + displayDialog("welcome", "ANSWER") +
                                            displayDialog("license", "ANSWER") + displayDialog("destination", "ANSWER") +
                                            displayDialog("ready", "ANSWER") + "End\n" +
                                            displayDialog("finish", "FINISH") + writeResult("$ANSWER$|$FINISH$|$TARGETDIR$|$LICENSE$"));
    auto exit = start(setup);
    const GuiDriver page(kPage);

    // Welcome: the keyboard starts on Next, and Enter presses the default button.
    ASSERT_TRUE(page.wait("Welcome to the Pages Sample Setup Wizard"));
    EXPECT_TRUE(page.get("Next >").focused);
    ASSERT_TRUE(page.key("enter"));

    // Licence: nothing to accept until the text was read to its end, and no Next before accepting.
    ASSERT_TRUE(page.wait("I accept the terms of the license agreement"));
    EXPECT_EQ(page.get("Edit#1").text.substr(0, 9), "Clause 1.");
    // The memo has the focus; Tab leaves it for the licence choice (its checked radio button).
    EXPECT_TRUE(page.get("Edit#1").focused);
    ASSERT_TRUE(page.key("tab"));
    EXPECT_TRUE(focusBecomes(page, "Button|I &do not accept the terms of the license agreement"));
    EXPECT_FALSE(page.get("I accept the terms of the license agreement").enabled);
    EXPECT_FALSE(page.get("Next >").enabled);
    EXPECT_TRUE(page.get("I do not accept the terms of the license agreement").checked);
    ASSERT_TRUE(page.scroll("Edit#1"));
    EXPECT_TRUE(page.get("I accept the terms of the license agreement").enabled);
    EXPECT_FALSE(page.get("Next >").enabled);
    ASSERT_TRUE(page.click("I accept the terms of the license agreement"));
    EXPECT_FALSE(page.get("I do not accept the terms of the license agreement").checked);
    EXPECT_TRUE(page.get("Next >").enabled);
    ASSERT_TRUE(page.click("Next >"));

    // Destination: a typed folder becomes TARGETDIR; Alt+F4 does not close the page.
    ASSERT_TRUE(page.wait("Browse..."));
    EXPECT_EQ(page.get("Edit#1").text, R"(C:\Program Files\Pages Sample)");
    ASSERT_TRUE(page.type("Edit#1", R"(D:\Apps\Sample)"));
    ASSERT_TRUE(page.close());
    EXPECT_TRUE(page.wait("Browse...", 5));
    EXPECT_TRUE(page.get("Edit#1").visible);

    // Back to the licence, which kept its choice, and forward again.
    ASSERT_TRUE(page.click("< Back"));
    ASSERT_TRUE(page.wait("I accept the terms of the license agreement"));
    EXPECT_TRUE(page.get("I accept the terms of the license agreement").checked);
    ASSERT_TRUE(page.click("Next >"));
    ASSERT_TRUE(page.wait("Browse..."));
    EXPECT_EQ(page.get("Edit#1").text, R"(D:\Apps\Sample)");
    ASSERT_TRUE(page.click("Next >"));

    // Ready shows the folder chosen; the keyboard starts on Install (the page's active control,
    // not the first tab stop, Back), so Enter installs; Finish ends the wizard.
    ASSERT_TRUE(page.wait("Install"));
    EXPECT_NE(page.run({"list"}).second.find(R"(in D:\Apps\Sample.)"), std::string::npos);
    EXPECT_TRUE(page.get("Install").focused);
    ASSERT_TRUE(page.key("enter"));
    ASSERT_TRUE(page.wait("Finish"));
    ASSERT_TRUE(page.click("Finish"));

    EXPECT_EQ(exit.get(), 0);
    EXPECT_EQ(readFile(setup.path("result.txt")), R"(NEXT|NEXT|D:\Apps\Sample|TRUE)");
}

TEST_F(Wizard, CancelIsConfirmedAndTheScriptSeesIt) {
    const WineSetup setup = wizardSetup("wizard_cancel", "Wizard Loop\n" + displayDialog("welcome", "ANSWER") +
                                                             displayDialog("license", "ANSWER") + "End\n" + writeResult("$ANSWER$|$ABORT$"));
    auto exit = start(setup);
    const GuiDriver page(kPage);
    const GuiDriver question(kMessageCaption);

    ASSERT_TRUE(page.wait("Welcome to the Pages Sample Setup Wizard"));
    // Esc presses the Cancel button, which asks first; No leaves the page waiting.
    ASSERT_TRUE(page.key("escape"));
    ASSERT_TRUE(question.wait("Are you sure you want to cancel?"));
    ASSERT_TRUE(question.click("No"));
    ASSERT_TRUE(question.gone(10));
    EXPECT_TRUE(page.get("Cancel").enabled);
    ASSERT_TRUE(page.click("Cancel"));
    ASSERT_TRUE(question.wait("Are you sure you want to cancel?"));
    ASSERT_TRUE(question.click("Yes"));

    EXPECT_EQ(exit.get(), 0);
    EXPECT_EQ(readFile(setup.path("result.txt")), "CANCEL|TRUE");
}

TEST_F(Wizard, TheFeatureTreesMenuChangesAFeatureAndItsParts) {
    const WineSetup setup = wizardSetup("wizard_feature_menu", R"(Define Component
  | Program
  | TRUE
  | The program.
Define Component
  | Program\Help
  | TRUE
  | The manual.
Define Component
  | Samples
  | FALSE
  | Examples.
)" + displayDialog("components", "ANSWER") + R"(Get Component State
  | Program
  | P
Get Component State
  | Program\Help
  | H
Get Component State
  | Samples
  | S
Write to Text File
  | $EXEDIR$result.txt
  | $P$|$H$|$S$
  | FALSE
)");
    auto exit = start(setup);
    const GuiDriver page(kPage);
    ASSERT_TRUE(page.wait("Next >"));
    // The first node is Program: the whole feature made unavailable, then Program alone
    // installed again; its part stays left out and the other feature is not touched.
    ASSERT_TRUE(page.menu("SysTreeView32#1", 1, 3));
    ASSERT_TRUE(page.menu("SysTreeView32#1", 1, 1));
    ASSERT_TRUE(page.click("Next >"));
    EXPECT_EQ(exit.get(), 0);
    EXPECT_EQ(readFile(setup.path("result.txt")), "TRUE|FALSE|FALSE");
}

TEST_F(Wizard, FolderListsOpenAFolderAndPickAFile) {
    const std::string page = testPage("Folders", R"(  object Folders1: TDirectoryListBox
    Left = 8
    Top = 8
    Width = 232
    Height = 240
    Hint = 'CHOSENFOLDER'
    Tag = 1
    FileList = Files
  end
  object Files: TFileListBox
    Left = 256
    Top = 8
    Width = 232
    Height = 240
    Hint = 'CHOSENFILE'
    Mask = '*.txt;*.dat'
  end
  object Filters: TFilterComboBox
    Left = 8
    Top = 268
    Width = 200
    Height = 21
    FileList = Files
    Filter = 'Text files (*.txt)|*.txt|Data files (*.dat)|*.dat'
  end
)");
    WineSetup setup("wizard_folders");
    for (const char* file : {"tree/Alpha/a.txt", "tree/Beta/c.dat", "tree/Beta/b.txt", "tree/Beta/skip.bin"})
        writeText(setup.path(file), "x");
    const std::string tree = setup.windowsPath("tree");
    WineSetup built = wizardSetup("wizard_folders_setup", "Set Variable\n  | TARGETDIR\n  | " + tree + "\n" +
                                                              displayDialog("folders", "ANSWER") + writeResult("$CHOSENFOLDER$|$CHOSENFILE$"),
                                  {{"folders.dfm.txt", page}, {"folders.dfm.kelf", ""}});
    auto exit = start(built);
    const GuiDriver shown(kPage);
    ASSERT_TRUE(shown.wait("Next >"));
    // The list starts at the target folder: its levels from the drive, then Alpha and Beta.
    const int treeRow = static_cast<int>(std::count(tree.begin(), tree.end(), '\\'));
    ASSERT_TRUE(shown.listClick("ListBox#1", treeRow + 2, true));
    // The filter box's first choice is the file list's mask: b.txt alone. Its second shows c.dat.
    EXPECT_EQ(shown.get("ComboBox#1").text, "Text files (*.txt)");
    ASSERT_TRUE(shown.choose("ComboBox#1", "Data files (*.dat)"));
    ASSERT_TRUE(shown.listClick("ListBox#2", 0));
    ASSERT_TRUE(shown.click("Next >"));
    EXPECT_EQ(exit.get(), 0);
    EXPECT_EQ(readFile(built.path("result.txt")), tree + "\\Beta\\|" + tree + "\\Beta\\c.dat");
}

TEST_F(Wizard, AShellListPicksAFileAndOpensAFolder) {
    const std::string page = testPage("Shell", R"(  object ShellList1: TPTShellList
    Left = 8
    Top = 8
    Width = 481
    Height = 220
    Hint = 'PICKED'
    ViewStyle = vsReport
  end
  object Picked: TEdit
    Left = 8
    Top = 236
    Width = 481
    Height = 21
    Hint = 'PICKED'
    Tag = 100
  end
)");
    WineSetup setup("wizard_shell_list");
    for (const char* file : {"tree/Alpha/a.txt", "tree/Beta/b.txt", "tree/Beta/c.dat", "tree/top.txt"})
        writeText(setup.path(file), "x");
    const std::string tree = setup.windowsPath("tree");
    WineSetup built = wizardSetup("wizard_shell_list_setup", "Set Variable\n  | PICKED\n  | " + tree + "\\\n" +
                                                                 displayDialog("shell", "ANSWER") + writeResult("$PICKED$"),
                                  {{"shell.dfm.txt", page}, {"shell.dfm.kelf", ""}});
    auto exit = start(built);
    const GuiDriver shown(kPage);
    ASSERT_TRUE(shown.wait("Next >"));
    // The location's folders come first, then its files: Alpha, Beta, top.txt. Picking a row
    // makes its path the value, which the live box shows.
    ASSERT_TRUE(shown.listClick("SysListView32#1", 2));
    EXPECT_EQ(shown.get("Edit#1").text, tree + "\\top.txt");
    // A double click opens Beta, which lists b.txt and c.dat.
    ASSERT_TRUE(shown.listClick("SysListView32#1", 1, true));
    ASSERT_TRUE(shown.listClick("SysListView32#1", 1));
    EXPECT_EQ(shown.get("Edit#1").text, tree + "\\Beta\\c.dat");
    ASSERT_TRUE(shown.click("Next >"));
    EXPECT_EQ(exit.get(), 0);
    EXPECT_EQ(readFile(built.path("result.txt")), tree + "\\Beta\\c.dat");
}

TEST_F(Wizard, TheIndexPageRunsALinkedProgramAndRefreshesToTheNextPage) {
    const std::string page = testPage("Index", R"(  BorderStyle = bsDialog
  Font.Height = -11
  Font.Name = 'Tahoma'
  Position = poScreenCenter
  object Viewer: THTMLViewer
    Left = 8
    Top = 8
    Width = 480
    Height = 250
    Tag = 1
    TabOrder = 0
  end
)");
    // The link is the document's first word, at the viewer's top left corner; its file is
    // beside the page in the support folder, its parameters after the first blank.
    const std::string index = "<html><head><title>Index</title><meta http-equiv=\"refresh\" content=\"6; url=second.htm\">"
                              "</head><body><a href=\"tp.exe window Velmora-Link-Test\">START</a> the program.</body></html>";
    const std::string second = "<html><head><title>Pages Sample - Second</title></head><body>Second page</body></html>";
    std::ifstream program(std::string(VELMORA_WIN64_DIR) + "/tests/velmora-test-program.exe", std::ios::binary);
    const std::string programBytes((std::istreambuf_iterator<char>(program)), std::istreambuf_iterator<char>());
    const WineSetup setup = wizardSetup("wizard_index", displayDialog("index", "ANSWER") + writeResult("$ANSWER$"),
                                        {{"index.dfm.txt", page}, {"index.dfm.kelf", ""}, {"index.htm", index},
                                         {"second.htm", second}, {"tp.exe", programBytes}});
    auto exit = start(setup);
    const GuiDriver shown(kPage);
    ASSERT_TRUE(shown.wait("VelmoraHtmlViewer#1"));
    ASSERT_TRUE(shown.clickAt("VelmoraHtmlViewer#1", 12, 10));
    const GuiDriver started("Velmora-Link-Test");
    ASSERT_TRUE(started.wait("", 20)) << "the link did not start its program";
    ASSERT_TRUE(started.close());
    // The refresh loads the second page and its title becomes the page's caption.
    const GuiDriver refreshed("Pages Sample - Second");
    ASSERT_TRUE(refreshed.wait("Next >", 20));
    ASSERT_TRUE(refreshed.click("Next >"));
    EXPECT_EQ(exit.get(), 0);
    EXPECT_EQ(readFile(setup.path("result.txt")), "NEXT");
}

} // namespace

TEST_F(Wizard, AMaskedSerialNumberBoxTakesOnlyWhatItsMaskAllows) {
    const std::string page = R"(object Serial: TPoolTemplate
  BorderStyle = bsDialog
  Caption = '$TITLE$ Setup'
  ClientHeight = 120
  ClientWidth = 300
  Font.Height = -11
  Font.Name = 'Tahoma'
  Position = poScreenCenter
  object SerialBox: TMaskEdit
    Left = 16
    Top = 16
    Width = 160
    Height = 21
    EditMask = '>AAAAA-AAAAA;1;_'
    Hint = 'SERIAL'
    TabOrder = 0
  end
  object NextButton: TButton
    Left = 208
    Top = 88
    Width = 75
    Height = 23
    Tag = 1
    Caption = '&Next >'
    TabOrder = 1
  end
end
)";
    const WineSetup setup = wizardSetup("wizard_mask", "Set Variable\n  | SERIAL\n  | QQ\n" + displayDialog("serial", "ANSWER") +
                                                           writeResult("$ANSWER$|$SERIAL$"),
                                        {{"serial.dfm.txt", page}, {"serial.dfm.kelf", ""}});
    auto exit = start(setup);
    const GuiDriver shown(kPage);
    ASSERT_TRUE(shown.wait("Edit#1"));
    EXPECT_EQ(shown.get("Edit#1").text, "QQ___-_____");   // the bound value in the mask
    // Lower case comes out upper, punctuation is refused, the literal is stepped over.
    ASSERT_TRUE(shown.type("Edit#1", "ab1;2cxyz90", "AB12C-XYZ90"));
    ASSERT_TRUE(shown.click("Next >"));
    EXPECT_EQ(exit.get(), 0);
    EXPECT_EQ(readFile(setup.path("result.txt")), "NEXT|AB12C-XYZ90");
}
