// Dialogs in the resources folder: compiled to the binary form the engine loads when the setup
// is built, damaged ones stopping the build with the file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "builder/dialogs.h"
#include "builder/project.h"
#include "builder/file_io.h"
#include "builder/setup_writer.h"
#include "forms/form_stream.h"
#include "forms/form_text.h"
#include "pe_image.h"

using namespace velmora;
using namespace velmora::builder;
namespace fs = std::filesystem;

namespace {

// The text form has a quoted caption with character codes, a font set and a string list. The parse
// and compile checks and dumpForm's exact output must all handle these.
const char* const kWelcomeText = R"(object Welcome: TPoolTemplate
  Caption = 'Willkommen '#8211' '#196'pfel'
  object lblTitle: TLabel
    Font.Style = [fsBold]
  end
  object lbComponents: TListBox
    Items.Strings = (
      'Main'
      'Extras')
  end
end
)";

class BuilderDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // Two random_device values name the folder, so runs of the fixture do not share one.
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("velmora_dialogs_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(root_ / "project/resources/support");
        // A stub executable for writeSetup to build the setup on.
        std::string stub = velmora::testing::peImage(240, {{0x400, 0x200}});
        stub.resize(0x600);
        write("velmora-stub.exe", stub);
        write("project/package.msi", "package");
        // A non-dialog file in a subfolder, expected to come out of the archive unchanged.
        write("project/resources/support/readme.txt", "read me");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    std::string path(const std::string& relative) const { return (root_ / relative).string(); }
    void write(const std::string& relative, std::string_view bytes) const { writeFile(path(relative), bytes); }

    // Builds the project and unpacks its resource archive into unpacked/.
    void buildAndUnpack(const std::string& buildLines = "resources: resources\n") const {
        const Project project = parseProject("[product]\ntitle: Dialogs\n[build]\npackage: package.msi\n" + buildLines +
                                                 "[script]\nSet Variable\n  | X\n  | 1\n",
                                             path("project"));
        writeSetup(project, {path("velmora-stub.exe"), "", path("out")});
        ASSERT_EQ(runProgram({"7zz", "x", "-bd", "-bso0", "-bsp0", "-o" + path("unpacked"), path("out/setup.res")}), 0);
    }

    // Returns the message of whatever the build throws, or "no error" if it succeeds, so tests
    // compare the build's error text directly.
    std::string buildError() const {
        try {
            buildAndUnpack();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no error";
    }

    fs::path root_;
};

// Reads a compiled dialog back into a form object for comparison with the parsed text.
forms::FormObject readResource(const std::string& bytes) {
    return forms::ReadComponentResource({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

TEST_F(BuilderDialogs, TextDialogsArePackedInTheirBinaryForm) {
    // A form already in binary form. It must reach the archive byte for byte as it was written.
    const std::string binary = [] {
        const auto bytes = forms::WriteComponentResource(forms::ParseFormText("object Finish: TPoolTemplate\n  Tag = 4\nend\n"));
        return std::string(bytes.begin(), bytes.end());
    }();
    // A text dialog named with .dfm.txt; it must come out compiled and named Welcome.dfm.
    write("project/resources/Welcome.dfm.txt", kWelcomeText);
    write("project/resources/license.dfm", "inherited License: TPoolTemplate end");  // text under the binary name
    write("project/resources/finish.dfm", binary);
    // A .kelf file beside a dialog, passed through as is, even when empty.
    write("project/resources/welcome.dfm.kelf", "");
    buildAndUnpack();

    EXPECT_FALSE(fs::exists(path("unpacked/Welcome.dfm.txt")));
    const std::string welcome = readFile(path("unpacked/Welcome.dfm"));
    // A compiled dialog starts with the byte 0xFF. This is checked before parsing, so a text copy
    // fails here clearly.
    ASSERT_EQ(static_cast<unsigned char>(welcome.at(0)), 0xFF);
    EXPECT_EQ(readResource(welcome), forms::ParseFormText(kWelcomeText));
    const std::string license = readFile(path("unpacked/license.dfm"));
    ASSERT_EQ(static_cast<unsigned char>(license.at(0)), 0xFF);
    // The text "inherited" is compiled with the inherited flag set.
    EXPECT_EQ(readResource(license).flags, forms::kObjectInherited);
    EXPECT_EQ(readFile(path("unpacked/finish.dfm")), binary);
    EXPECT_EQ(readFile(path("unpacked/welcome.dfm.kelf")), "");
    EXPECT_EQ(readFile(path("unpacked/support/readme.txt")), "read me");
    // The copy the archive was packed from is gone.
    EXPECT_FALSE(fs::exists(path("out/setup.resources")));
}

TEST_F(BuilderDialogs, DamagedDialogsStopTheBuildNamingFileAndLine) {
    write("project/resources/support/Broken.dfm.txt", "object Broken: TPoolTemplate\n  Caption = 'x'\n  Width 10\nend\n");
    EXPECT_EQ(buildError(), "resources/support/Broken.dfm.txt: line 3: expected '=' after Width, found '10'");
    // Each damaged file is removed before the next case, so each build reports only the problem
    // under test.
    fs::remove(path("project/resources/support/Broken.dfm.txt"));

    // Content that is neither dialog text nor a binary form stops the build with the stream-format
    // error.
    write("project/resources/Broken.dfm", "MZ not a form");
    EXPECT_EQ(buildError(), "resources/Broken.dfm: Invalid stream format");
    fs::remove(path("project/resources/Broken.dfm"));

    // Twice.dfm and Twice.dfm.txt would both produce Twice.dfm, so the build reports a duplicate
    // dialog.
    write("project/resources/Twice.dfm", "object Twice: TPoolTemplate end");
    write("project/resources/Twice.dfm.txt", "object Twice: TPoolTemplate end");
    EXPECT_NE(buildError().find("the dialog Twice.dfm is defined twice"), std::string::npos);
}

TEST_F(BuilderDialogs, APageSetUnderTheProjectsOwnResources) {
    // The page set lives outside the project and is named in the build lines as "../pages".
    fs::create_directories(path("pages"));
    write("pages/welcome.dfm.txt", "object Welcome: TPoolTemplate\n  Tag = 1\nend\n");
    write("pages/welcome.dfm.kelf", "standard rules");
    write("pages/finish.dfm.txt", "object Finish: TPoolTemplate\n  Tag = 2\nend\n");
    // The project replaces the welcome page (in the other form) and keeps the standard finish page.
    write("project/resources/welcome.dfm", "object Welcome: TPoolTemplate\n  Tag = 7\nend\n");
    write("project/resources/welcome.dfm.kelf", "own rules");
    buildAndUnpack("pages: ../pages\nresources: resources\n");
    // Tag 7 shows that the project's welcome.dfm, text under the binary name, replaces the page
    // set's Tag 1 version.
    EXPECT_EQ(readResource(readFile(path("unpacked/welcome.dfm"))).find("Tag")->integer, 7);
    // The .kelf file is replaced along with its dialog.
    EXPECT_EQ(readFile(path("unpacked/welcome.dfm.kelf")), "own rules");
    // Tag 2 shows that a page the project does not replace is taken from the page set.
    EXPECT_EQ(readResource(readFile(path("unpacked/finish.dfm"))).find("Tag")->integer, 2);
    EXPECT_EQ(readFile(path("unpacked/support/readme.txt")), "read me");
}

// dumpForm accepts a compiled resource, a plain form stream and text, and turns each back into the
// same text.
TEST(BuilderDumpForm, PrintsTheTextFormOfEachFileKind) {
    const forms::FormObject form = forms::ParseFormText(kWelcomeText);
    const auto resource = forms::WriteComponentResource(form);
    const auto stream = forms::WriteFormStream(form);
    EXPECT_EQ(dumpForm(std::string(resource.begin(), resource.end()), "w.dfm"), kWelcomeText);
    EXPECT_EQ(dumpForm(std::string(stream.begin(), stream.end()), "w.dfm"), kWelcomeText);
    EXPECT_EQ(dumpForm(kWelcomeText, "w.dfm.txt"), kWelcomeText);
    // A resource cut short by one byte makes dumpForm throw runtime_error.
    EXPECT_THROW(dumpForm(std::string(resource.begin(), resource.end() - 1), "w.dfm"), std::runtime_error);
}

} // namespace
