// The standard page set shipped in pages/standard: every page survives text -> binary -> text,
// loads as a page, and the licence page's rules let the user go on only after accepting.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cache_fakes.h"
#include "dialogs/dialog_pages.h"
#include "forms/form_stream.h"
#include "forms/form_text.h"

namespace velmora::dialogs {
namespace {

namespace fs = std::filesystem;

// Reads the file in binary mode, so the text reaches the parser with its line ends as stored on
// disk.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pages are read from the source tree. VELMORA_SOURCE_DIR has to be defined by the build for
// this test to compile.
const fs::path kPages = fs::path(VELMORA_SOURCE_DIR) / "pages" / "standard";

TEST(StandardPages, RoundTripAndLoad) {
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(kPages)) {
        const std::string name = entry.path().filename().string();
        // Only the text forms count as pages. Their ".kelf" rule files and anything else in the
        // folder are skipped.
        if (!name.ends_with(".dfm.txt")) continue;
        SCOPED_TRACE(name);
        ++pages;
        const forms::FormObject parsed = forms::ParseFormText(readFile(entry.path()));
        const auto binary = forms::WriteComponentResource(parsed);
        const forms::FormObject read = forms::ReadComponentResource(binary);
        EXPECT_EQ(read, parsed);
        EXPECT_EQ(forms::ParseFormText(forms::WriteFormText(read)), parsed);
        // Dropping the last four characters removes ".txt": "license.dfm.txt" becomes
        // "license.dfm". That is the name the page carries once it is stored in binary form.
        const auto form = Form::FromDefinition(read, name.substr(0, name.size() - 4));
        EXPECT_FALSE(form->components().empty());
        // Every page needs a rules file named after its binary form, for example
        // "license.dfm.kelf".
        EXPECT_TRUE(fs::exists(kPages / (name.substr(0, name.size() - 4) + ".kelf")));
    }
    // The count pins the page set: adding or removing a page file makes this fail until the number
    // is changed.
    EXPECT_EQ(pages, 8);
}

TEST(StandardPages, LicenceIsAcceptedOnlyAfterReadingIt) {
    TVariableManager vars;
    ComponentModel components;
    testing::MemoryCacheSystem files;
    const std::string support = R"(C:\Temp\kel1\)";
    // The form is turned into binary before it goes into the fake cache, so LoadDialog reads the
    // same format a shipped page has.
    const auto binary = forms::WriteComponentResource(forms::ParseFormText(readFile(kPages / "license.dfm.txt")));
    files.addFile(support + "license.dfm", std::string(binary.begin(), binary.end()));
    files.addFile(support + "license.dfm.kelf", readFile(kPages / "license.dfm.kelf"));
    files.addFile(support + "license.txt", "The terms.");
    PageTranslations noLanguage;
    DialogPages pages(PageServices{vars, components, files, [](const std::string&) { return std::int64_t{0}; }, noLanguage});
    pages.InitDialogEngine(support);
    // Loading and binding fill the licence text from license.txt in the support folder, which the
    // checks below rely on.
    Form& form = pages.LoadDialog("1", support + "license.dfm");
    pages.BindDialog("1");

    Control& text = *form.find("LicenseText");
    Control& accept = *form.find("AcceptButton");
    Control& next = *form.find("NextButton");
    EXPECT_EQ(text.joinedLines(), "The terms.");
    EXPECT_FALSE(accept.flag("Enabled"));
    EXPECT_FALSE(next.flag("Enabled"));

    // Reaching the end of the text enables only the accept choice. Next stays disabled until the
    // user accepts.
    pages.ScrolledToEnd(text);
    EXPECT_TRUE(accept.flag("Enabled"));
    EXPECT_FALSE(next.flag("Enabled"));

    // Setting the flags raises no event. The Click raised next is what makes the page's rules run.
    accept.setFlag("Checked", true);
    form.find("DeclineButton")->setFlag("Checked", false);
    pages.RaiseEvent(accept, ControlEvent::Click);
    EXPECT_TRUE(next.flag("Enabled"));
    EXPECT_EQ(vars.FetchValue("LICENSE"), "TRUE");
}

} // namespace
} // namespace velmora::dialogs
