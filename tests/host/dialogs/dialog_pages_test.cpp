// Loading and binding pages: templates, bound values, defaults by Tag, support files, the
// component views, the change handlers writing back, unbinding and the load failures.
#include <gtest/gtest.h>

#include <set>

#include "cache_fakes.h"
#include "dialogs/dialog_pages.h"
#include "forms/form_stream.h"
#include "form_fixtures.h"
#include "state/message_table.h"

namespace velmora::dialogs {
namespace {

using test::boolean;
using test::ident;
using test::lines;
using test::num;
using test::object;
using test::str;

// A translation source that reports an active language and gives a text only for Label1 of
// page.dfm, leaving every other control untranslated.
class FixedLanguage : public PageTranslations {
public:
    bool LanguageActive() const override { return true; }
    // The translated text keeps a $TARGETDIR$ template, so binding still has to expand it.
    std::optional<std::string> LookUp(std::string_view file, std::string_view control) const override {
        if (file == "page.dfm" && control == "Label1") return std::string("Installer nach $TARGETDIR$");
        return std::nullopt;
    }
};

// The cache fake without drive roots; pages ask for "D:\" when they select a drive.
class PageFiles : public testing::MemoryCacheSystem {
public:
    // Drive letters are stored upper-cased, so c: and C: find the same root.
    void addDrive(char letter) { drives.insert(static_cast<char>(text::toUpper(letter))); }
    bool FolderExists(const std::string& path) const override {
        if (path.size() <= 3 && path.size() >= 2 && path[1] == ':' && (path.size() == 2 || path[2] == '\\'))
            return drives.count(static_cast<char>(text::toUpper(path[0]))) != 0;
        return MemoryCacheSystem::FolderExists(path);
    }

private:
    std::set<char> drives;
};

// The fixture builds one DialogPages engine lazily over the variables, component model, fake files
// and translations, and loads each page under key "7" from the support folder.
class Pages : public ::testing::Test {
protected:
    // The support folder ends in a backslash, so file names are appended to it directly.
    static constexpr const char* kSupport = R"(C:\Temp\kel1\)";

    TVariableManager vars;
    // The model is built from name/size pairs; Program's 2097152 is the value later shown as 2,048
    // KB.
    ComponentModel components{TextList{"Program", "2097152", "Program\\Help", "1048576"}};
    PageFiles files;
    PageTranslations noLanguage;
    // A test may point this at another translation, but only before the first engine() call,
    // because the engine takes it when constructed.
    const PageTranslations* translations = &noLanguage;
    std::unique_ptr<DialogPages> pages;

    void SetUp() override {
        files.addFolder(kSupport);
        files.addFolder(R"(C:\Program Files)");
        files.addDrive('C');
        files.addDrive('D');
    }

    // The engine is built on first use so a test can set translations first; the free-space
    // callback always reports 10 GiB (10 << 30 bytes) for any path.
    DialogPages& engine() {
        if (!pages) {
            pages = std::make_unique<DialogPages>(
                PageServices{vars, components, files, [](const std::string&) { return std::int64_t{10} << 30; },
                             *translations});
            // The engine is given the support folder, the base of the support file paths such as
            // the flash control path checked at the end.
            pages->InitDialogEngine(kSupport);
        }
        return *pages;
    }

    // Writes the definition as a binary component resource and the rules as its .dfm.kelf
    // companion, then loads it under key 7; an empty rules string still creates the companion
    // file, which loading needs, as LoadFailures shows.
    Form& load(const forms::FormObject& root, const std::string& name = "page", const std::string& rules = "") {
        const auto bytes = forms::WriteComponentResource(root);
        files.addFile(kSupport + name + ".dfm", std::string(bytes.begin(), bytes.end()));
        files.addFile(kSupport + name + ".dfm.kelf", rules);
        return engine().LoadDialog("7", kSupport + name + ".dfm");
    }
};

// Templates captured at load are expanded again at every BindDialog, so a variable stored after
// loading, or changed between bindings, shows up.
TEST_F(Pages, TemplatesAreReexpandedOnEveryBinding) {
    vars.StoreValue("TARGETDIR", R"(C:\Product)");
    Form& form = load(object("TPoolTemplate", "Page", {{"Caption", str("$TITLE$ Setup")}},
                             {object("TLabel", "Label1", {{"Caption", str("Install to $TARGETDIR$")}})}));
    vars.StoreValue("TITLE", "Sample");
    engine().BindDialog("7");
    EXPECT_EQ(form.find("Label1")->text("Caption"), R"(Install to C:\Product)");
    EXPECT_EQ(form.self().text("Caption"), "Sample Setup");
    // Template keys are the file name and control name joined by a dot, with the form using the
    // file name as its own control name; the lookup ignores case.
    EXPECT_EQ(engine().Template("page.dfm.page.dfm"), "$TITLE$ Setup");
    EXPECT_EQ(engine().Template("PAGE.DFM.label1"), "Install to $TARGETDIR$");

    vars.StoreValue("TARGETDIR", R"(D:\Elsewhere)");
    // Unbinding and binding again expands the stored template with the new TARGETDIR value.
    engine().UnbindDialog("7");
    engine().BindDialog("7");
    EXPECT_EQ(form.find("Label1")->text("Caption"), R"(Install to D:\Elsewhere)");
}

TEST_F(Pages, TranslatedTemplates) {
    // Static so the engine's reference stays valid; it must be set before load first builds the
    // engine.
    static const FixedLanguage language;
    translations = &language;
    vars.StoreValue("TARGETDIR", R"(C:\Product)");
    Form& form = load(object("TPoolTemplate", "Page", {},
                             {object("TLabel", "Label1", {{"Caption", str("Install to $TARGETDIR$")}}),
                              object("TLabel", "Label2", {{"Caption", str("Untranslated")}}),
                              object("TListBox", "List1", {{"Items.Strings", lines({"One", "Two"})}})}));
    engine().BindDialog("7");
    // The translated row replaces the design caption, and its template is expanded like any other.
    EXPECT_EQ(form.find("Label1")->text("Caption"), R"(Installer nach C:\Product)");
    // No row (items never have one): the design text stays rather than an empty control.
    EXPECT_EQ(form.find("Label2")->text("Caption"), "Untranslated");
    EXPECT_EQ(form.find("List1")->lines(), (std::vector<std::string>{"One", "Two"}));
    engine().BindDialog("7");   // bound again: still there
    EXPECT_EQ(form.find("List1")->lines(), (std::vector<std::string>{"One", "Two"}));
}

// Edits bind to a variable named in Hint, bare or inside $...$; Tag 2 supplies a path default when
// the variable is empty.
TEST_F(Pages, EditBoxesFromVariablesAndTagDefaults) {
    // Stored with doubled backslashes: the Tag 2 default comes out with single ones, while the
    // masked edit keeps them doubled.
    vars.StoreValue("TARGETDIR", R"(C:\\Program Files\\Sample)");
    vars.StoreValue("EMPTY", "");
    vars.StoreValue("SERIAL", R"(A\\B)");
    Form& form = load(object("TPoolTemplate", "Page", {},
                             {object("TEdit", "Missing", {{"Hint", str("NOSUCHVAR")}, {"Text", str("design")}}),
                              object("TEdit", "Empty", {{"Hint", str("$EMPTY$")}, {"Tag", num(2)}}),
                              object("TEdit", "Plain", {{"Text", str("$TARGETDIR$")}}),
                              object("TMaskEdit", "Serial", {{"Hint", str("SERIAL")}})}));
    engine().BindDialog("7");
    EXPECT_EQ(form.find("Missing")->text("Text"), "design");                      // no variable: design text
    EXPECT_EQ(form.find("Empty")->text("Text"), R"(C:\Program Files\Sample)");    // empty: Tag 2 default as a path
    EXPECT_EQ(form.find("Plain")->text("Text"), "$TARGETDIR$");                   // edits keep their template unexpanded
    EXPECT_EQ(form.find("Serial")->text("Text"), R"(A\\B)");                      // masked: expanded, not tidied
    // Binding attached the change handler that writes the edit back.
    EXPECT_EQ(form.find("Empty")->handler(ControlEvent::Change), Handler::Edit1Change);
    EXPECT_EQ(form.find("Serial")->handler(ControlEvent::KeyUp), Handler::MaskEdit1KeyUp);

    // The user's edit goes back into the variable, upper-cased name, through the handler.
    form.find("Empty")->setText("Text", R"(E:\Target)");
    // RaiseEvent runs whichever handler binding attached for that event.
    engine().RaiseEvent(*form.find("Empty"), ControlEvent::Change);
    EXPECT_EQ(vars.FetchValue("EMPTY"), R"(E:\Target)");
}

// Memos, list boxes, check lists and combos bound through Hint, with $NEWLINE$ standing for a line
// break in stored values.
TEST_F(Pages, MemosListsAndCheckLists) {
    // NEWLINE is not stored as a variable at this point, yet the memo still shows the marker as
    // CRLF.
    vars.StoreValue("NOTES", "first$NEWLINE$second");
    vars.StoreValue("NOTHING", "");
    vars.StoreValue("PICKED", "beta\r\nGAMMA");
    vars.StoreValue("CHOICE", "BETA");
    Form& form = load(object("TPoolTemplate", "Page", {},
                             {object("TMemo", "Bound", {{"Hint", str("NOTES")}}),
                              object("TMemo", "Unbound", {{"Lines.Strings", lines({"a$NEWLINE$b"})}}),
                              object("TListBox", "List", {{"Hint", str("CHOICE")},
                                                          {"Items.Strings", lines({"alpha", "$NOTHING$", "beta"})}}),
                              object("TCheckListBox", "Checks", {{"Hint", str("PICKED")},
                                                                 {"Items.Strings", lines({"alpha", "beta", "gamma"})}}),
                              object("TComboBox", "Combo", {{"Hint", str("CHOICE")}, {"Style", ident("csDropDownList")},
                                                            {"Items.Strings", lines({"Alpha", "Beta"})}})}));
    engine().BindDialog("7");
    Control& bound = *form.find("Bound");
    EXPECT_EQ(bound.joinedLines(), "first\r\nsecond");
    EXPECT_FALSE(bound.flag("ReadOnly"));
    Control& unbound = *form.find("Unbound");
    EXPECT_EQ(unbound.joinedLines(), "a\r\nb");
    // A memo without a variable is made read-only and gets no change handler.
    EXPECT_TRUE(unbound.flag("ReadOnly"));
    EXPECT_EQ(unbound.handler(ControlEvent::Change), Handler::None);
    // No vertical scroll bar: the read-only memo counts as read to its end at once.
    EXPECT_EQ(unbound.integer("MaxLength"), 2147483647);
    EXPECT_EQ(form.readToEndMemo, "Unbound");

    Control& list = *form.find("List");
    // $NOTHING$ expands to empty and that item is dropped, so beta moves to index 1, which CHOICE
    // "BETA" matches without regard to case.
    EXPECT_EQ(list.lines(), (std::vector<std::string>{"alpha", "beta"}));   // the empty item is gone
    EXPECT_EQ(list.itemIndex(), 1);
    Control& checks = *form.find("Checks");
    // PICKED holds beta and GAMMA, and matching ignores case, so items 1 and 2 are checked.
    EXPECT_EQ(checks.checks(), (std::vector<bool>{false, true, true}));
    // Bound check-list: its initial check state was written back after binding.
    EXPECT_EQ(vars.FetchValue("PICKED"), "beta$NEWLINE$gamma$NEWLINE$");
    // ... and reads back as the same check marks at the next binding ($NEWLINE$ is a line break).
    vars.StoreValue("NEWLINE", "\r\n");
    // The uncheck raises no ClickCheck, so PICKED keeps its value and the next binding restores
    // the marks from it.
    checks.setChecked(1, false);
    engine().UnbindDialog("7");
    engine().BindDialog("7");
    EXPECT_EQ(checks.checks(), (std::vector<bool>{false, true, true}));
    // The drop-down list combo selects Beta for CHOICE "BETA", at index 1.
    EXPECT_EQ(form.find("Combo")->itemIndex(), 1);

    // The memo's edit goes back with its line breaks as markers.
    bound.setJoinedLines("x\r\ny");
    engine().RaiseEvent(bound, ControlEvent::Change);
    EXPECT_EQ(vars.FetchValue("NOTES"), "x$NEWLINE$y");
}

// Handlers follow the class tests in order, so a BitBtn gets BitBtn1Click rather than the plain
// button's handler; Tag 1 progress and status controls show PROGRESS and PROGRESSTEXT, and 250 is
// cut to 100.
TEST_F(Pages, ClassTestsAttachHandlersInOrder) {
    Form& form = load(object("TPoolTemplate", "Page", {},
                             {object("TBitBtn", "Bit", {{"Caption", str("&Next >")}}),
                              object("TButton", "Plain", {}), object("TShape", "Shape1", {}),
                              object("TTrackBar", "Track", {{"Hint", str("LEVEL")}}),
                              object("TProgressBar", "Bar", {{"Tag", num(1)}}),
                              object("TStaticText", "Status", {{"Tag", num(1)}})}));
    vars.StoreValue("LEVEL", "not a number");
    vars.StoreValue("PROGRESS", "250");
    vars.StoreValue("PROGRESSTEXT", "Copying files");
    engine().BindDialog("7");
    EXPECT_EQ(form.find("Bit")->handler(ControlEvent::Click), Handler::BitBtn1Click);
    EXPECT_EQ(form.find("Plain")->handler(ControlEvent::Click), Handler::Button1Click);
    EXPECT_EQ(form.find("Shape1")->handler(ControlEvent::MouseUp), Handler::Shape1MouseUp);
    EXPECT_EQ(form.find("Track")->integer("Position"), 0);      // not an integer: left as it was
    EXPECT_EQ(form.find("Bar")->integer("Position"), 100);      // clamped
    EXPECT_EQ(form.find("Status")->text("Caption"), "Copying files");
    EXPECT_FALSE(engine().Binding());                           // cleared after binding

    // Unbinding removes the handlers that binding attached, click and change alike.
    engine().UnbindDialog("7");
    EXPECT_EQ(form.find("Bit")->handler(ControlEvent::Click), Handler::None);
    EXPECT_EQ(form.find("Track")->handler(ControlEvent::Change), Handler::None);
}

TEST_F(Pages, FolderControlsAndNearestTargetFolder) {
    vars.StoreValue("TARGETDIR", R"(C:\Program Files\Maker\Product)");
    vars.StoreValue("DATA", R"(D:\Data)");
    Form& form = load(object("TPoolTemplate", "Page", {},
                             {object("TDriveComboBox", "Drive", {{"Hint", str("DATA")}}),
                              object("TDirectoryListBox", "Dirs", {{"Tag", num(1)}}),
                              object("TEdit", "Target", {{"Tag", num(2)}, {"Hint", str("TARGETDIR")}})}));
    engine().BindDialog("7");
    EXPECT_EQ(engine().NearestTargetFolder(), R"(C:\Program Files\)");
    // The drive combo takes the drive root of DATA, D:\, which PageFiles reports as existing.
    EXPECT_EQ(form.find("Drive")->folder(), R"(D:\)");
    // A Tag 1 directory list with no variable shows the nearest target folder.
    EXPECT_EQ(form.find("Dirs")->folder(), R"(C:\Program Files\)");

    // Browsing keeps the part of the target that does not exist yet.
    engine().FormShown(form);
    // The new base D:\Apps keeps the missing tail Maker\Product, and the result is stored in
    // TARGETDIR too.
    engine().SetTargetDirectoryEditText(form, R"(D:\Apps)");
    EXPECT_EQ(form.find("Target")->text("Text"), R"(D:\Apps\Maker\Product)");
    EXPECT_EQ(vars.FetchValue("TARGETDIR"), R"(D:\Apps\Maker\Product)");
    engine().FormShown(form);
    // A bare drive root, set after the form is shown again, leaves the edit text as it was.
    engine().SetTargetDirectoryEditText(form, R"(D:\)");
    EXPECT_EQ(form.find("Target")->text("Text"), R"(D:\Apps\Maker\Product)");
}

// Support files are named as base, LANGUAGE value and extension, so with no language the name has
// a double dot, as in readme..txt; with LANGUAGE German, license.German.txt is found.
TEST_F(Pages, SupportFilesByLanguage) {
    files.addFile(std::string(kSupport) + "readme..txt", "no language readme");
    files.addFile(std::string(kSupport) + "license.German.txt", "Lizenz");
    Form& form = load(object("TPoolTemplate", "Page", {},
                             {object("TMemo", "Readme", {{"Tag", num(1)}, {"ScrollBars", ident("ssVertical")}}),
                              object("TRichEdit", "License", {{"Tag", num(2)}}),
                              object("THTMLViewer", "Html", {{"Tag", num(1)}})}));
    engine().BindDialog("7");
    EXPECT_EQ(form.find("Readme")->joinedLines(), "no language readme");
    // A scroll bar: the memo is read to its end only once the user scrolls there.
    EXPECT_EQ(form.find("Readme")->integer("MaxLength"), 0);
    // There is no license file for the empty language, so the rich edit shows a hint text naming
    // the files it looks for.
    EXPECT_EQ(form.find("License")->joinedLines(),
              "Add a license..rtf or license.rtf, or license..txt or license.txt file to your project as a support "
              "file/creative to display it here.");
    EXPECT_EQ(form.find("Html")->joinedLines(),
              "Add an index.htm file to your project to display it here, along with any other additional "
              "support/linked files.");
    // Scrolling to the end counts the memo as read and raises MaxLength to 2147483647.
    engine().ScrolledToEnd(*form.find("Readme"));
    EXPECT_EQ(form.find("Readme")->integer("MaxLength"), 2147483647);

    vars.StoreValue("LANGUAGE", "German");
    engine().UnbindDialog("7");
    engine().BindDialog("7");
    EXPECT_EQ(form.find("License")->joinedLines(), "Lizenz");
}

// The Tag 1 tree and check list show the component model; the Tag 2 and Tag 3 static texts show
// the selected component's description and size.
TEST_F(Pages, ComponentViews) {
    // The flag passed as true for Program is the one that shows as a check mark in the list.
    components.DefineComponent("Program", "The program$NEWLINE$itself", true);
    components.DefineComponent("Program\\Help", "Help files", false);
    components.DefineComponent("Extras", "", false);
    Form& form = load(object("TPoolTemplate", "Page", {},
                             {object("TTreeView", "Tree", {{"Tag", num(1)}}),
                              object("TCheckListBox", "List", {{"Tag", num(1)}}),
                              object("TStaticText", "Description", {{"Tag", num(2)}}),
                              object("TStaticText", "Size", {{"Tag", num(3)}})}));
    engine().BindDialog("7");
    const auto& nodes = form.find("Tree")->nodes();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1].text, "Help");
    EXPECT_EQ(nodes[1].parent, 0);
    EXPECT_TRUE(nodes[0].expanded);
    // The check list holds only top-level components, so Program\Help is absent.
    EXPECT_EQ(form.find("List")->lines(), (std::vector<std::string>{"Program", "Extras"}));
    EXPECT_EQ(form.find("List")->checks(), (std::vector<bool>{true, false}));
    // The tree's first node was selected and its handler ran after binding.
    EXPECT_EQ(form.selectedComponent, "Program");
    EXPECT_EQ(form.find("Description")->text("Caption"), "The program\r\nitself");
    // Program's 2097152 bytes read as 2,048 KB, with a thousands separator.
    EXPECT_EQ(form.find("Size")->text("Caption"), "2,048 KB");
    SetMessageText(7, "KiB");   // the unit words are the setup language's
    engine().RefreshInfoTexts(form);
    // The caption keeps KiB because it was refreshed before the table was reset.
    ResetMessageTable();
    EXPECT_EQ(form.find("Size")->text("Caption"), "2,048 KiB");

    form.find("Tree")->setSelectedNode(1);
    // Selecting a node and raising Change moves selectedComponent to that node's component path.
    engine().RaiseEvent(*form.find("Tree"), ControlEvent::Change);
    EXPECT_EQ(form.selectedComponent, "Program\\Help");

    form.find("List")->setChecked(1, true);
    // Checking an item and raising ClickCheck selects its component in the model.
    engine().RaiseEvent(*form.find("List"), ControlEvent::ClickCheck);
    EXPECT_TRUE(components.IsComponentSelected("Extras"));
}

// The rules file holds one If ... THEN line. In silent mode binding sets no control; otherwise
// ACCEPTED "TRUE" checks the radio button, and the rule then enables Next.
TEST_F(Pages, RulesRunAtBindingAndSilentRunsBindNothing) {
    Form& form = load(object("TPoolTemplate", "Page", {},
                             {object("TRzRadioButton", "Accept", {{"Hint", str("ACCEPTED")}}),
                              object("TButton", "Next", {{"Enabled", boolean(false)}})}),
                      "page", "If (Accept.Checked = True)  THEN  Next.Enabled := True;\r\n");
    vars.StoreValue("ACCEPTED", "TRUE");
    vars.SetSilentMode(true);
    engine().BindDialog("7");
    EXPECT_FALSE(form.find("Accept")->flag("Checked"));
    vars.SetSilentMode(false);
    engine().BindDialog("7");
    EXPECT_TRUE(form.find("Accept")->flag("Checked"));
    EXPECT_TRUE(form.find("Next")->flag("Enabled"));
}

// A text-form definition lacks the binary resource header and fails with the stream's message; a
// missing .dfm.kelf or a missing .dfm throws runtime_error.
TEST_F(Pages, LoadFailures) {
    files.addFile(std::string(kSupport) + "text.dfm", "object Page: TPoolTemplate\r\nend\r\n");
    files.addFile(std::string(kSupport) + "text.dfm.kelf", "");
    try {
        engine().LoadDialog("1", std::string(kSupport) + "text.dfm");
        FAIL() << "a definition without the resource header loaded";
    } catch (const forms::FormError& e) {
        EXPECT_STREQ(e.what(), "Invalid stream format");
    }
    const auto bytes = forms::WriteComponentResource(object("TPoolTemplate", "Page"));
    files.addFile(std::string(kSupport) + "norules.dfm", std::string(bytes.begin(), bytes.end()));
    EXPECT_THROW(engine().LoadDialog("2", std::string(kSupport) + "norules.dfm"), std::runtime_error);
    EXPECT_THROW(engine().LoadDialog("3", std::string(kSupport) + "absent.dfm"), std::runtime_error);

    // Loading a key again replaces its page.
    Form& first = load(object("TPoolTemplate", "Page", {}, {object("TLabel", "Old")}));
    EXPECT_NE(first.find("Old"), nullptr);
    Form& second = load(object("TPoolTemplate", "Page", {}, {object("TLabel", "New")}));
    // Find returns the page loaded last under key 7.
    EXPECT_EQ(engine().Find("7"), &second);
    EXPECT_NE(second.find("New"), nullptr);
}

} // namespace
} // namespace velmora::dialogs

namespace velmora::dialogs {
namespace {

// One control of every registered class on one page: what binding attaches to each, and what
// unbinding leaves attached.
TEST_F(Pages, EveryKindBindsAndUnbinds) {
    // Each row gives the event checked, the handler binding attaches and the one left after
    // unbinding; ComboBox, CheckListBox and TreeView keep theirs.
    struct Expected { ControlClass kind; ControlEvent event; Handler bound; Handler afterUnbind; };
    using E = ControlEvent;
    using H = Handler;
    const Expected table[] = {
        {ControlClass::Label, E::Click, H::Label1Click, H::None},
        {ControlClass::Edit, E::Change, H::Edit1Change, H::None},
        {ControlClass::Memo, E::Change, H::Memo1Change, H::None},
        {ControlClass::Button, E::Click, H::Button1Click, H::None},
        {ControlClass::RzCheckBox, E::Click, H::CheckBox1Click, H::None},
        {ControlClass::RzRadioButton, E::Click, H::RadioButton1Click, H::None},
        {ControlClass::ListBox, E::Click, H::ListBox1Click, H::None},
        {ControlClass::ComboBox, E::Click, H::ComboBox1Click, H::ComboBox1Click},
        {ControlClass::GroupBox, E::Click, H::None, H::None},
        {ControlClass::Panel, E::Click, H::None, H::None},
        {ControlClass::BitBtn, E::Click, H::BitBtn1Click, H::None},
        {ControlClass::SpeedButton, E::Click, H::SpeedButton1Click, H::None},
        {ControlClass::MaskEdit, E::KeyUp, H::MaskEdit1KeyUp, H::None},
        {ControlClass::Image, E::Click, H::Image1Click, H::None},
        {ControlClass::Shape, E::MouseUp, H::Shape1MouseUp, H::None},
        {ControlClass::Bevel, E::Click, H::None, H::None},
        {ControlClass::StaticText, E::Click, H::None, H::None},
        {ControlClass::Gauge, E::Click, H::None, H::None},
        {ControlClass::PageControl, E::Change, H::None, H::None},
        {ControlClass::TabSheet, E::Click, H::None, H::None},
        {ControlClass::RichEdit, E::Change, H::RichEdit1Change, H::None},
        {ControlClass::TrackBar, E::Change, H::TrackBar1Change, H::None},
        {ControlClass::ProgressBar, E::Change, H::None, H::None},
        {ControlClass::UpDown, E::Change, H::None, H::None},
        {ControlClass::Animate, E::Change, H::None, H::None},
        {ControlClass::CheckListBox, E::ClickCheck, H::CheckListBox1ClickCheck, H::CheckListBox1ClickCheck},
        {ControlClass::TreeView, E::KeyUp, H::TreeView1KeyUp, H::TreeView1KeyUp},
        {ControlClass::HTMLViewer, E::HotSpotClick, H::HtmlHotSpotClick, H::None},
        {ControlClass::FileListBox, E::Change, H::FileListBox1Change, H::None},
        {ControlClass::DirectoryListBox, E::Change, H::DirectoryListBox1Change, H::None},
        {ControlClass::DriveComboBox, E::Change, H::DriveComboBox1Change, H::None},
        {ControlClass::FilterComboBox, E::Change, H::None, H::None},
        {ControlClass::PTShellTree, E::Change, H::PTShellTree1Change, H::None},
        {ControlClass::PTShellList, E::Change, H::PTShellList1Change, H::None},
        {ControlClass::PTShellCombo, E::Change, H::PTShellCombo1Change, H::None},
        {ControlClass::FlashFrame, E::Click, H::None, H::None},
        {ControlClass::RzFormShape, E::Click, H::None, H::None},
        {ControlClass::RzBmpButton, E::Click, H::RzBmpButton1Click, H::None},
        {ControlClass::VistaGlass, E::Click, H::None, H::None},
    };
    // The table length must equal the registered class count, so a newly registered class fails
    // here until it has a row.
    ASSERT_EQ(std::size(table), kRegisteredClassCount);
    vars.StoreValue("BOUND", "");
    std::vector<forms::FormObject> children;
    // Children are named C0, C1 and so on in table order, so components()[i] is the control of row
    // i; each gets Hint BOUND and Tag 1.
    for (const Expected& row : table)
        children.push_back(object(std::string(ClassName(row.kind)), "C" + std::to_string(children.size()),
                                  {{"Hint", str("BOUND")}, {"Tag", num(1)}}));
    Form& form = load(object("TPoolTemplate", "Page", {}, children));
    // A second round checks that binding after an unbinding attaches the same handlers again.
    for (int round = 0; round < 2; ++round) {
        engine().BindDialog("7");
        for (std::size_t i = 0; i < std::size(table); ++i) {
            SCOPED_TRACE(std::string(ClassName(table[i].kind)));
            EXPECT_EQ(form.components()[i]->handler(table[i].event), table[i].bound);
        }
        engine().UnbindDialog("7");
        for (std::size_t i = 0; i < std::size(table); ++i) {
            SCOPED_TRACE(std::string(ClassName(table[i].kind)) + " unbound");
            EXPECT_EQ(form.components()[i]->handler(table[i].event), table[i].afterUnbind);
        }
    }
    // The flash control path is built from the support folder.
    EXPECT_EQ(engine().FlashControlPath(), std::string(kSupport) + "flash.ocx");
    // Index 24 is the Animate row, control C24.
    EXPECT_TRUE(form.components()[24]->flag("Active"));   // the animation was started
}

} // namespace
} // namespace velmora::dialogs
