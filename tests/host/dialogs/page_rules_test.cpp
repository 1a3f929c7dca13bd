// The rules of a page: the exact line parser and evaluation on the page model.
#include <gtest/gtest.h>

#include "dialogs/page_rules.h"
#include "form_fixtures.h"

namespace velmora::dialogs {
namespace {

using test::boolean;
using test::num;
using test::object;
using test::str;

TEST(RuleParser, Lines) {
    struct Case {
        const char* line;
        RuleOperator op;
        bool complete;
        const char *comp, *prop, *value, *comp2, *prop2, *value2;
    };
    const Case cases[] = {
        {"If (rbAccept.Checked = True)  THEN  btnNext.Enabled := True;", RuleOperator::Equal, true,
         "rbAccept", "Checked", "True", "btnNext", "Enabled", "True"},
        {"If (Edit1.Text <> )  THEN  Next.Enabled := True;", RuleOperator::NotEqual, true,
         "Edit1", "Text", "", "Next", "Enabled", "True"},
        // Pieces are not trimmed, and the first four characters are skipped whatever they are.
        {"XXXXA.B =  v )  THEN  C.D :=  w ;", RuleOperator::Equal, true, "A", "B", " v ", "C", "D", " w "},
        // A value may itself hold dots: only the first dot ends the component.
        {"If (Memo1.MaxLength = 2147483647)  THEN  Accept.Enabled := Label1.Enabled;", RuleOperator::Equal, true,
         "Memo1", "MaxLength", "2147483647", "Accept", "Enabled", "Label1.Enabled"},
        // " <> " anywhere makes the rule a not-equal one, even in the assignment part, and then
        // the line no longer splits into its pieces.
        {"If (A.B = 1)  THEN  C.D := x <> y;", RuleOperator::NotEqual, false, "", "", "", "", "", ""},
        {"If (A.B = 1)  THEN  C.D := 2", RuleOperator::Equal, false, "", "", "", "", "", ""},
        {"If (", RuleOperator::Equal, false, "", "", "", "", "", ""},
        {"", RuleOperator::Equal, false, "", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const PageRule r = ParseRuleLine(c.line);
        EXPECT_EQ(r.op, c.op);
        EXPECT_EQ(r.complete, c.complete);
        if (!c.complete) continue;
        EXPECT_EQ(r.component, c.comp);
        EXPECT_EQ(r.property, c.prop);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.targetComponent, c.comp2);
        EXPECT_EQ(r.targetProperty, c.prop2);
        EXPECT_EQ(r.targetValue, c.value2);
    }
}

class RulesOnPage : public ::testing::Test {
protected:
    std::unique_ptr<Form> form = Form::FromDefinition(
        object("TPoolTemplate", "Page", {},
               {object("TRzRadioButton", "Accept", {{"Checked", boolean(false)}}),
                object("TButton", "Next", {{"Enabled", boolean(false)}, {"Caption", str("&Next")}}),
                object("TEdit", "Edit1", {{"Text", str("abc")}}),
                object("TLabel", "Label1", {{"Caption", str("1.5")}}),
                object("TMemo", "Memo1", {{"MaxLength", num(0)}})}),
        "page.dfm");

    void run(std::vector<std::string> lines) {
        form->rules = RulesCommaText(lines);
        EvaluateRules(*form);
    }
};

TEST_F(RulesOnPage, ComparesInInspectorFormAndAssigns) {
    run({"If (Accept.Checked = True)  THEN  Next.Enabled := True;"});
    EXPECT_FALSE(form->find("Next")->flag("Enabled"));
    form->find("Accept")->setFlag("Checked", true);
    run({"If (Accept.Checked = True)  THEN  Next.Enabled := True;"});
    EXPECT_TRUE(form->find("Next")->flag("Enabled"));
    // Comparison is exact: "true" is not the inspector's "True".
    form->find("Next")->setFlag("Enabled", false);
    run({"If (Accept.Checked = true)  THEN  Next.Enabled := True;"});
    EXPECT_FALSE(form->find("Next")->flag("Enabled"));
}

TEST_F(RulesOnPage, ValuesNamingAPropertyAreResolved) {
    // Edit1.Text names an owned edit: the rule compares against its text.
    run({"If (Label1.Caption <> Edit1.Text)  THEN  Label1.Caption := Edit1.Text;"});
    EXPECT_EQ(form->find("Label1")->text("Caption"), "abc");
    // 1.5 names no component "1": it stands for itself.
    form->find("Label1")->setText("Caption", "1.5");
    run({"If (Label1.Caption = 1.5)  THEN  Next.Caption := matched;"});
    EXPECT_EQ(form->find("Next")->text("Caption"), "matched");
}

TEST_F(RulesOnPage, RulesRunOnceInOrder) {
    run({"If (Next.Caption = B)  THEN  Next.Caption := C;",
         "If (Next.Caption = &Next)  THEN  Next.Caption := B;"});
    EXPECT_EQ(form->find("Next")->text("Caption"), "B");   // the first rule ran before the second
}

TEST_F(RulesOnPage, MissingComponentsAndBadValues) {
    // A missing control reads as the empty text and never takes an assignment.
    run({"If (Ghost.Text = )  THEN  Next.Caption := empty;", "If (Edit1.Text = abc)  THEN  Ghost.Text := x;"});
    EXPECT_EQ(form->find("Next")->text("Caption"), "empty");
    // A value its property cannot hold leaves the property as it was.
    run({"If (Edit1.Text = abc)  THEN  Next.Enabled := maybe;"});
    EXPECT_FALSE(form->find("Next")->flag("Enabled"));
    // Rule lines survive the comma text, blanks, quotes and commas included.
    const std::vector<std::string> lines = {"If (A.B = \"x, y\")  THEN  C.D := 'z';", ""};
    EXPECT_EQ(RuleLines(RulesCommaText(lines)), lines);
}

} // namespace
} // namespace velmora::dialogs
