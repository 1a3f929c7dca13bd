// The page model: classes, published properties in the inspector's text form, content read
// from a definition, and the definitions that must not load.
#include <gtest/gtest.h>

#include <cstring>

#include "dialogs/control_model.h"
#include "form_fixtures.h"

namespace velmora::dialogs {
namespace {

using test::boolean;
using test::ident;
using test::lines;
using test::num;
using test::object;
using test::str;

// Class lookup by name ignores case, as the lower-case name shows; IsA follows derivation one way
// only, and the mask edit and rich edit do not count as derived from edit or memo.
TEST(ControlClasses, RegistryAndDerivation) {
    EXPECT_EQ(RegisteredClass("TLabel"), ControlClass::Label);
    EXPECT_EQ(RegisteredClass("tvistaglass"), ControlClass::VistaGlass);
    EXPECT_FALSE(RegisteredClass("TPoolTemplate"));   // the form is not a registered control
    // An unregistered control class gives no class rather than throwing.
    EXPECT_FALSE(RegisteredClass("TRadioGroup"));
    EXPECT_EQ(ClassName(ControlClass::RzBmpButton), "TRzBmpButton");
    EXPECT_TRUE(IsA(ControlClass::BitBtn, ControlClass::Button));
    EXPECT_FALSE(IsA(ControlClass::Button, ControlClass::BitBtn));
    EXPECT_FALSE(IsA(ControlClass::MaskEdit, ControlClass::Edit));
    EXPECT_FALSE(IsA(ControlClass::RichEdit, ControlClass::Memo));
}

TEST(ControlModel, PropertiesInInspectorForm) {
    const auto form = Form::FromDefinition(
        object("TPoolTemplate", "Welcome", {{"Caption", str("Setup")}, {"ClientWidth", num(462)}},
               {object("TEdit", "Edit1", {{"Text", str("abc")}, {"MaxLength", num(5)}, {"Hint", str("$TARGETDIR$")}}),
                object("TMemo", "Memo1", {{"Lines.Strings", lines({"one", "two"})}, {"ScrollBars", ident("ssVertical")}}),
                object("TRzCheckBox", "Check1", {{"Checked", boolean(true)}, {"Font.Name", str("Tahoma")}})}),
        "welcome.dfm");
    // The form's own Hint reports the file name the definition was loaded under, here welcome.dfm.
    EXPECT_EQ(form->self().text("Caption"), "Setup");
    EXPECT_EQ(form->self().hint(), "welcome.dfm");
    // find matches component names without regard to case, so Edit1 is found as edit1.
    Control& edit = *form->find("edit1");
    // property() returns the inspector's text form, so the stored integer 5 reads back as the
    // string "5".
    EXPECT_EQ(edit.property("MaxLength"), "5");
    EXPECT_EQ(edit.property("enabled"), "True");       // a default the definition did not store
    EXPECT_EQ(edit.property("ReadOnly"), "False");
    EXPECT_FALSE(edit.property("Checked"));            // not a property of an edit
    Control& memo = *form->find("Memo1");
    EXPECT_EQ(memo.joinedLines(), "one\r\ntwo");
    // A string-list property shows only its type name in brackets; the content itself is read
    // through joinedLines, joined with CRLF.
    EXPECT_EQ(memo.property("Lines"), "(TStrings)");
    EXPECT_EQ(memo.property("ScrollBars"), "ssVertical");
    Control& check = *form->find("Check1");
    EXPECT_TRUE(check.flag("Checked"));
    // design() gives the raw stored value of a dotted sub-property; ASSERT stops the test before a
    // null result would be dereferenced.
    ASSERT_NE(check.design("Font.Name"), nullptr);
    EXPECT_EQ(check.design("Font.Name")->text, "Tahoma");

    // Each row assigns one value through setProperty, then reads the property back; a null stored
    // skips the read-back for a property the edit does not have.
    struct Assignment { const char* property; const char* value; bool accepted; const char* stored; };
    // All rows share the one edit, so a rejected value is checked against what the row before
    // left: "12x" fails and MaxLength stays 2147483647. Anchors and Name reject plain text, and
    // Anchors keeps its set form.
    const Assignment cases[] = {
        {"Enabled", "false", true, "False"},
        {"Enabled", "no", false, "False"},   // the rows run in order: still the last value
        {"MaxLength", "2147483647", true, "2147483647"},
        {"MaxLength", "12x", false, "2147483647"},
        {"Text", "any text at all", true, "any text at all"},
        {"Color", "clRed", true, "clRed"},
        {"Anchors", "akLeft", false, "[akLeft,akTop]"},
        {"Name", "Other", false, "Edit1"},
        {"NoSuchProperty", "1", false, nullptr},
    };
    for (const Assignment& a : cases) {
        SCOPED_TRACE(std::string(a.property) + " := " + a.value);
        EXPECT_EQ(edit.setProperty(a.property, a.value), a.accepted);
        if (a.stored) {
            EXPECT_EQ(edit.property(a.property), std::string(a.stored));
        }
    }
}

TEST(ControlModel, CheckBoxClicksStepTheMark) {
    // Each click moves a box on from the mark it shows; a box that may be grayed goes
    // unchecked, checked, grayed and round again, the others toggle.
    struct Case {
        const char* name;
        bool allowGrayed;
        std::vector<CheckMark> marks;   // the mark before the first click, then after each
    };
    using M = CheckMark;
    const Case cases[] = {
        {"two states", false, {M::Unchecked, M::Checked, M::Unchecked, M::Checked}},
        {"three states", true, {M::Unchecked, M::Checked, M::Grayed, M::Unchecked, M::Checked}},
    };
    for (const Case& c : cases) {
        const auto form = Form::FromDefinition(
            object("TPoolTemplate", "Page", {}, {object("TRzCheckBox", "Check1", {{"AllowGrayed", boolean(c.allowGrayed)}})}),
            "page.dfm");
        Control& box = *form->find("Check1");
        for (std::size_t i = 0; i < c.marks.size(); ++i) {
            // No click happens before the first check, so marks[0] is the mark loaded straight
            // from the definition.
            if (i) ClickCheckBox(box);
            EXPECT_EQ(CheckBoxMark(box), c.marks[i]) << c.name << " after click " << i;
            // Checked and State agree with the mark (rules read both).
            EXPECT_EQ(box.flag("Checked"), c.marks[i] == M::Checked) << c.name << " after click " << i;
            // State is compared as the inspector's identifier text for each of the three marks.
            EXPECT_EQ(box.text("State"), c.marks[i] == M::Checked  ? "cbChecked"
                                         : c.marks[i] == M::Grayed ? "cbGrayed"
                                                                   : "cbUnchecked")
                << c.name << " after click " << i;
        }
    }
    // A grayed state without AllowGrayed shows as its Checked flag.
    const auto form = Form::FromDefinition(
        object("TPoolTemplate", "Page", {},
               {object("TRzCheckBox", "Check1", {{"State", ident("cbGrayed")}, {"Checked", boolean(true)}})}),
        "page.dfm");
    EXPECT_EQ(CheckBoxMark(*form->find("Check1")), CheckMark::Checked);
}

// components() lists controls depth-first in definition order, each child right after its
// container; parent() points to the enclosing control, or to the form's self for a top-level
// control.
TEST(ControlModel, OwnershipOrderAndParents) {
    const auto form = Form::FromDefinition(
        object("TPoolTemplate", "Page", {},
               {object("TPanel", "Panel1", {}, {object("TLabel", "Inner", {}), object("TButton", "Button1", {})}),
                object("TLabel", "Outer", {}),
                object("TRFDesigner", "cmpFormDesigner", {})}),
        "page.dfm");
    std::vector<std::string> names;
    for (const auto& c : form->components()) names.push_back(c->name());
    // The designer object in the definition does not appear among the components.
    EXPECT_EQ(names, (std::vector<std::string>{"Panel1", "Inner", "Button1", "Outer"}));
    EXPECT_EQ(form->find("Inner")->parent(), form->find("Panel1"));
    EXPECT_EQ(form->find("Outer")->parent(), &form->self());
    EXPECT_EQ(form->find("Page"), nullptr);   // the form is not one of its own components
}

// Each case must make FromDefinition throw FormError rather than return a partly built form.
TEST(ControlModel, DefinitionsThatDoNotLoad) {
    struct Case { const char* why; forms::FormObject root; };
    forms::FormObject deep = object("TPoolTemplate", "Page");
    forms::FormObject* level = &deep;
    // Nests kMaxFormDepth + 2 panels, each inside the one before, so the chain runs past the
    // allowed depth.
    for (int i = 0; i < forms::kMaxFormDepth + 2; ++i) {
        level->children.push_back(object("TPanel", "P" + std::to_string(i)));
        level = &level->children.back();
    }
    const Case cases[] = {
        {"unregistered class", object("TPoolTemplate", "Page", {}, {object("TRadioGroup", "Group1")})},
        {"duplicate name", object("TPoolTemplate", "Page", {}, {object("TLabel", "A"), object("TEdit", "a")})},
        {"boolean with a number", object("TPoolTemplate", "Page", {}, {object("TLabel", "A", {{"Visible", num(3)}})})},
        {"lines not a list", object("TPoolTemplate", "Page", {}, {object("TMemo", "M", {{"Lines.Strings", str("x")}})})},
        {"nested too deeply", deep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_THROW(Form::FromDefinition(c.root, "page.dfm"), forms::FormError);
    }
}

// Builds the binary Items.Data layout by hand: a 4-byte node count, then for each node a 4-byte
// record size followed by the record.
TEST(ControlModel, TreeNodesFromStoredData) {
    // Two top-level nodes, the first with one child.
    auto node = [](const std::string& text, std::int32_t children, std::int32_t image) {
        // A record is six 32-bit fields, then one length byte and the text, so 24 bytes of fields
        // plus one before the text.
        std::string record(4 * 6 + 1, '\0');
        // The first two fields both take the image value and the sixth the child count; the rest
        // are filled with -1, -1 and 0.
        std::int32_t fields[6] = {image, image, -1, -1, 0, children};
        std::memcpy(record.data(), fields, sizeof fields);
        // The length sits in the single byte at offset 24, so it holds only values up to 255.
        record[24] = static_cast<char>(text.size());
        record += text;
        // The size prefix counts the fields, the length byte and the text, not the prefix itself.
        std::int32_t size = static_cast<std::int32_t>(record.size());
        std::string out(4, '\0');
        std::memcpy(out.data(), &size, 4);
        return out + record;
    };
    std::string data(4, '\0');
    // Count 2 means two top-level nodes; Program claims one child, so Help nests under it and Docs
    // becomes the second top-level node.
    data[0] = 2;
    data += node("Program", 1, 3) + node("Help", 0, 0) + node("Docs", 0, 1);
    const auto form = Form::FromDefinition(
        object("TPoolTemplate", "Page", {}, {object("TTreeView", "Tree", {{"Items.Data", test::binary(data)}})}),
        "page.dfm");
    const auto& nodes = form->find("Tree")->nodes();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].text, "Program");
    EXPECT_EQ(nodes[0].imageIndex, 3);
    EXPECT_EQ(nodes[1].text, "Help");
    EXPECT_EQ(nodes[1].parent, 0);
    EXPECT_EQ(nodes[2].parent, -1);

    // A single top-level node claims 0x7fffffff children with no data behind them, and loading
    // must reject this with FormError.
    std::string hostile(4, '\0');
    hostile[0] = 1;
    hostile += node("A", 0x7fffffff, 0);   // a child count far beyond the data
    EXPECT_THROW(Form::FromDefinition(object("TPoolTemplate", "Page", {},
                                             {object("TTreeView", "Tree", {{"Items.Data", test::binary(hostile)}})}),
                                      "page.dfm"),
                 forms::FormError);
}

} // namespace
} // namespace velmora::dialogs
