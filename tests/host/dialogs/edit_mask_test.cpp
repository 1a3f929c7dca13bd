// Input masks: reading a mask, the text a box shows for a value and the value it stands for,
// and what typing, Backspace and Delete do.
#include <gtest/gtest.h>

#include "dialogs/edit_mask.h"

using namespace velmora::dialogs;

TEST(EditMask, FieldsPositionsAndCase) {
    const EditMask serial = ParseEditMask("!>LL-0000;1;_");
    ASSERT_EQ(serial.positions.size(), 7u);
    EXPECT_TRUE(serial.saveLiterals);
    EXPECT_EQ(serial.blank, '_');
    EXPECT_EQ(serial.positions[0].kind, MaskPosition::Kind::Letter);
    EXPECT_EQ(serial.positions[0].letterCase, MaskPosition::Case::Upper);
    EXPECT_EQ(serial.positions[2].literal, '-');

    // Escaped characters are literals, an escaped semicolon too; "<>" ends case conversion.
    const EditMask escaped = ParseEditMask(R"(\L\;0<>a;0;*)");
    ASSERT_EQ(escaped.positions.size(), 4u);
    EXPECT_EQ(escaped.positions[0].literal, 'L');
    EXPECT_EQ(escaped.positions[1].literal, ';');
    EXPECT_EQ(escaped.positions[3].letterCase, MaskPosition::Case::AsTyped);
    EXPECT_FALSE(escaped.saveLiterals);
    EXPECT_EQ(escaped.blank, '*');

    EXPECT_TRUE(ParseEditMask("").empty());
    EXPECT_EQ(ParseEditMask("000").blank, '_');   // the default fields
    EXPECT_TRUE(ParseEditMask("000").saveLiterals);
}

TEST(EditMask, ShownTextsAndValues) {
    struct Case {
        const char* mask;
        const char* value;
        const char* shown;
        const char* valueBack;
    };
    const Case cases[] = {
        {"(999) 000-0000;1;_", "", "(___) ___-____", "(   )    -    "},
        {"(999) 000-0000;1;_", "(555) 123-4567", "(555) 123-4567", "(555) 123-4567"},
        {"(999) 000-0000;1;_", "(55 ) 12", "(55_) 12_-____", "(55 ) 12 -    "},
        // Without saved literals the value's characters fill the free positions in order.
        {"AAAAA-AAAAA;0;*", "ABCDE12345", "ABCDE-12345", "ABCDE12345"},
        {"AAAAA-AAAAA;0;*", "AB", "AB***-*****", "AB        "},
        // Characters that do not fit their position are not shown; case rules apply.
        {">LL-00;1;_", "a1-x9", "A_-_9", "A - 9"},
    };
    for (const Case& c : cases) {
        const EditMask mask = ParseEditMask(c.mask);
        EXPECT_EQ(MaskedDisplay(mask, c.value), c.shown) << c.mask << " " << c.value;
        EXPECT_EQ(MaskedValue(mask, c.shown), c.valueBack) << c.mask << " " << c.value;
    }
}

TEST(EditMask, TypingBackspaceAndDelete) {
    const EditMask mask = ParseEditMask(">LL-00;1;_");
    MaskedEdit edit = SelectAt(mask, MaskedEdit{MaskedDisplay(mask, "")}, 0);
    ASSERT_EQ(edit.shown, "__-__");
    EXPECT_EQ(edit.selectionLength, 1u);
    const auto type = [&](char ch) { edit = TypeIntoMask(mask, edit, ch); };
    type('a');
    EXPECT_EQ(edit.shown, "A_-__");
    EXPECT_EQ(edit.caret, 1u);
    type('1');   // a digit where a letter belongs: refused
    EXPECT_EQ(edit.shown, "A_-__");
    type('b');   // the literal is skipped
    EXPECT_EQ(edit.shown, "AB-__");
    EXPECT_EQ(edit.caret, 3u);
    type('5');
    type('7');
    EXPECT_EQ(edit.shown, "AB-57");
    EXPECT_EQ(edit.caret, 5u);
    EXPECT_EQ(edit.selectionLength, 0u);   // full: the page moves the focus on
    type('9');
    EXPECT_EQ(edit.shown, "AB-57");

    edit = BackspaceInMask(mask, edit);
    EXPECT_EQ(edit.shown, "AB-5_");
    EXPECT_EQ(edit.caret, 4u);
    edit = BackspaceInMask(mask, BackspaceInMask(mask, edit));   // over the literal
    EXPECT_EQ(edit.shown, "A_-__");
    EXPECT_EQ(edit.caret, 1u);

    edit = DeleteInMask(mask, SelectAt(mask, edit, 0));
    EXPECT_EQ(edit.shown, "__-__");
    edit = TypeIntoMask(mask, MaskedEdit{"AB-57", 1, 3}, 'x');   // a selection is cleared first
    EXPECT_EQ(edit.shown, "AX-_7");
    EXPECT_EQ(DeleteInMask(mask, MaskedEdit{"AB-57", 0, 5}).shown, "__-__");
}
