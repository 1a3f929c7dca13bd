// The text form: a realistic page through text -> binary -> text, author-written text in its
// looser shapes, and mistakes reported with their line.
#include <gtest/gtest.h>

#include <string>

#include "forms/form_stream.h"
#include "forms/form_text.h"

using namespace velmora::forms;

namespace {

// Written exactly as WriteFormText lays it out, so the round trip must give it back unchanged.
const char* const kWelcome = R"(inherited Welcome: TPoolTemplate
  Caption = 'Bienvenue '#224' $TITLE$ '#8211' Gr'#252#223'e'
  ClientHeight = 360
  Color = clBtnFace
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = [fsBold, fsUnderline]
  Anchors = []
  OldCreateOrder = False
  Scaled = True
  Tag = 2147483648
  Designer.Scale = 1.25
  Opacity = 0.5s
  Price = 125000c
  Created = 45000.5d
  Variant = Null
  Action = nil
  Hint =
    'Click the button below to start the installation, or press Cance' +
    'l to leave it for later.'
  object imgBanner: TImage
    Align = alTop
    Picture.Data = {
      07544269746D6170404142434445464748494A4B4C4D4E4F5051525354555657
      58595A5B5C5D5E5F}
  end
  object pnlBody: TPanel [1]
    BevelOuter = bvNone
    object memLicense: TMemo
      Lines.Strings = (
        'First line'
        ''
        'It'#39's quoted'#13#10'and broken'
        'A line of the license that is long enough to be split over two l' +
        'ines by the writer'
        'Gr'#246#223'e')
      TabOrder = 0
    end
    object lvFeatures: TListView
      Columns = <
        item
          Caption = 'Feature'
          Width = 200
        end
        item [3]
          Caption = 'Gr'#246#223'e'
          Tags = (
            1
            (
              alTop
              'x'))
        end>
      Groups = <>
      Empty = ()
      Nothing = {}
      PopupMenu = Owner.mnuFeatures
    end
  end
  inline frmFooter: TFooterFrame
  end
end
)";

// Parses the canonical page, sends the tree through the binary resource form and back, and
// requires both that the tree is unchanged and that writing it as text reproduces kWelcome byte
// for byte.
TEST(FormText, RealisticPageSurvivesTextBinaryText) {
    const FormObject parsed = ParseFormText(kWelcome);
    const FormObject viaBinary = ReadComponentResource(WriteComponentResource(parsed));
    EXPECT_EQ(viaBinary, parsed);
    EXPECT_EQ(WriteFormText(viaBinary), kWelcome);
}

TEST(FormText, RealisticPageReadsToTheRightTree) {
    const FormObject form = ParseFormText(kWelcome);
    EXPECT_EQ(form.className, "TPoolTemplate");
    // The `inherited` keyword alone sets kObjectInherited; with no `[n]` after the class, no
    // child-position flag joins it.
    EXPECT_EQ(form.flags, kObjectInherited);

    const FormValue* caption = form.find("Caption");
    ASSERT_NE(caption, nullptr);
    // The #-coded characters make Caption a WideString, while plain 'Tahoma' stays a String; the
    // expected bytes show that a wide string's text still holds one single-byte character per
    // letter.
    EXPECT_EQ(caption->kind, ValueKind::WideString);
    EXPECT_EQ(caption->text, "Bienvenue \xE0 $TITLE$ \x96 Gr\xFC\xDF" "e");  // the dash is 0x96 in Windows-1252
    EXPECT_EQ(form.find("Font.Name")->kind, ValueKind::String);
    EXPECT_EQ(form.find("Font.Style")->elements, (std::vector<std::string>{"fsBold", "fsUnderline"}));
    // 2147483648 is one past the largest 32-bit int, so it only fits because the integer field
    // holds 64 bits.
    EXPECT_EQ(form.find("Tag")->integer, 2147483648LL);
    EXPECT_EQ(form.find("Font.Height")->integer, -11);
    EXPECT_EQ(form.find("Designer.Scale")->kind, ValueKind::Extended);
    EXPECT_EQ(form.find("Designer.Scale")->number, 1.25);
    // The trailing letter picks the kind: `s` gives Single, `c` gives Currency and `d` gives Date.
    EXPECT_EQ(form.find("Opacity")->kind, ValueKind::Single);
    EXPECT_EQ(form.find("Price")->kind, ValueKind::Currency);
    // Currency keeps the digits as written: 125000c reads as 125000, not scaled.
    EXPECT_EQ(form.find("Price")->integer, 125000);
    EXPECT_EQ(form.find("Created")->kind, ValueKind::Date);
    EXPECT_EQ(form.find("Variant")->kind, ValueKind::Null);
    EXPECT_EQ(form.find("Action")->kind, ValueKind::Nil);
    EXPECT_EQ(form.find("OldCreateOrder")->kind, ValueKind::Boolean);
    // The two quoted pieces joined by '+' are concatenated with nothing added, so the split inside
    // "Cancel" disappears.
    EXPECT_EQ(form.find("Hint")->text, "Click the button below to start the installation, or press Cancel to leave it for later.");

    // The three children are imgBanner, pnlBody and the inline frmFooter; properties all come
    // before them.
    ASSERT_EQ(form.children.size(), 3u);
    const FormValue* picture = form.children[0].find("Picture.Data");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->kind, ValueKind::Binary);
    // The two hex lines hold 64 + 16 = 80 digits, which is 80 / 2 = 40 bytes.
    ASSERT_EQ(picture->text.size(), 40u);
    // Hex pairs become raw bytes, so the 07 at the start of the data is the first byte of text.
    EXPECT_EQ(picture->text.substr(0, 8), "\x07TBitmap");
    EXPECT_EQ(static_cast<unsigned char>(picture->text.back()), 0x5F);

    const FormObject& body = form.children[1];
    // `[1]` after the class sets kObjectHasChildPosition and stores 1 in childPosition.
    EXPECT_EQ(body.flags, kObjectHasChildPosition);
    EXPECT_EQ(body.childPosition, 1);
    const FormValue* lines = body.children[0].find("Lines.Strings");
    ASSERT_NE(lines, nullptr);
    // Five entries: the empty '' counts as one, and the string joined by '+' counts as one.
    ASSERT_EQ(lines->list.size(), 5u);
    EXPECT_EQ(lines->list[1].text, "");
    // #39 and #13#10 are spliced between the quoted runs, giving an apostrophe and a CR LF inside
    // one entry.
    EXPECT_EQ(lines->list[2].text, "It's quoted\r\nand broken");
    EXPECT_EQ(lines->list[3].text, "A line of the license that is long enough to be split over two lines by the writer");
    EXPECT_EQ(lines->list[4].kind, ValueKind::WideString);
    EXPECT_EQ(lines->list[4].text, "Gr\xF6\xDF" "e");

    const FormValue* columns = body.children[1].find("Columns");
    ASSERT_NE(columns, nullptr);
    ASSERT_EQ(columns->items.size(), 2u);
    // A bare `item` leaves index empty; `item [3]` sets it to 3.
    EXPECT_FALSE(columns->items[0].index.has_value());
    EXPECT_EQ(columns->items[1].index, 3);
    // Path: properties[1] is Tags (Caption is [0]), list[1] is the nested list, and its list[0] is
    // the identifier alTop, kept as text.
    EXPECT_EQ(columns->items[1].properties[1].value.list[1].list[0].text, "alTop");
    // A dotted reference such as Owner.mnuFeatures is kept whole as text.
    EXPECT_EQ(body.children[1].find("PopupMenu")->text, "Owner.mnuFeatures");
    // The `inline` keyword maps to kObjectInline.
    EXPECT_EQ(form.children[2].flags, kObjectInline);
}

// What an author may write besides the canonical layout, read to the same tree the canonical
// text gives.
TEST(FormText, LooserShapesReadAsTheCanonicalOnes) {
    // Each loose text must write as its canonical text, and the canonical text must read back to
    // the same tree.
    const struct {
        const char* loose;
        const char* canonical;
    } cases[] = {
        // Keywords in any case, everything on one line, blanks around dots and colons.
        {"OBJECT Welcome : TForm Font . Name = 'A' END", "object Welcome: TForm\n  Font.Name = 'A'\nend\n"},
        // An unnamed object; a child position.
        {"object TForm\nend", "object TForm\nend\n"},
        {"inherited P: TPanel[2] end", "inherited P: TPanel [2]\nend\n"},
        // Strings: doubled quotes, hex codes, joins across lines, a raw UTF-8 letter.
        {"object F: TForm\n S = 'It''s'#$41 +\n\n   'b'\nend", "object F: TForm\n  S = 'It'#39'sAb'\nend\n"},
        {"object F: TForm S = '\xC3\xA4' end", "object F: TForm\n  S = #228\nend\n"},
        // A byte that is not UTF-8 is the engine's single-byte text.
        {"object F: TForm S = '\xE4' end", "object F: TForm\n  S = #228\nend\n"},
        {"\xEF\xBB\xBFobject F: TForm end", "object F: TForm\nend\n"},
        // Numbers: hex, exponents, suffixes in either case, f for an explicit Extended.
        {"object F: TForm A = $FF B = -$10 C = 1E3 D = 2.5F E = 3S G = 10C end",
         "object F: TForm\n  A = 255\n  B = -16\n  C = 1000.0\n  D = 2.5\n  E = 3s\n  G = 10c\nend\n"},
        // Booleans and nil in any case; binary split anywhere.
        {"object F: TForm A = TRUE B = false C = NIL D = {0A 0b\n 0C} end",
         "object F: TForm\n  A = True\n  B = False\n  C = nil\n  D = {\n    0A0B0C}\nend\n"},
        // A set without blanks, a list of lists.
        {"object F: TForm S = [a,b] L = ((1)()) end", "object F: TForm\n  S = [a, b]\n  L = (\n    (\n      1)\n    ())\nend\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loose);
        const FormObject loose = ParseFormText(c.loose);
        EXPECT_EQ(WriteFormText(loose), c.canonical);
        // Comparing trees, not text, proves that the loose and canonical shapes parse alike.
        EXPECT_EQ(ParseFormText(c.canonical), loose);
    }
}

// Kinds the text cannot tell apart settle after one pass: Double reads back as Extended, a
// UTF-8 string as a wide one, and a character without a single-byte form as '?'.
TEST(FormText, KindsWithoutTextFormSettleAfterOnePass) {
    // Built directly rather than parsed, so it can hold Double and Utf8String, which no text
    // spelling produces.
    FormObject form{"TForm", "F", 0, 0, {}, {}};
    form.properties.push_back({"D", {ValueKind::Double, 0, 0.1, {}, {}, {}, {}}});
    form.properties.push_back({"U", {ValueKind::Utf8String, 0, 0, "\xE4", {}, {}, {}}});
    const FormObject once = ParseFormText(WriteFormText(form));
    EXPECT_EQ(once.find("D")->kind, ValueKind::Extended);
    EXPECT_EQ(once.find("D")->number, 0.1);
    EXPECT_EQ(once.find("U")->kind, ValueKind::WideString);
    EXPECT_EQ(once.find("U")->text, "\xE4");
    // A second trip through text changes nothing, so the kinds are settled after one pass.
    EXPECT_EQ(ParseFormText(WriteFormText(once)), once);

    // #1049 has no single-byte form, so it becomes '?' and the value stays a plain String.
    const FormObject unmapped = ParseFormText("object F: TForm S = 'Ok '#1049 end");
    EXPECT_EQ(unmapped.find("S")->text, "Ok ?");
    EXPECT_EQ(unmapped.find("S")->kind, ValueKind::String);
    EXPECT_EQ(WriteFormText(unmapped), "object F: TForm\n  S = 'Ok ?'\nend\n");
}

TEST(FormText, NumbersSurviveExactly) {
    FormObject form{"TForm", "F", 0, 0, {}, {}};
    // 0.1 is inexact in binary, -0.0 carries only its sign, 5e-324 is the smallest subnormal and
    // 1e300 is near the top; the writer must emit text that reads back to the identical double.
    const double values[] = {0.1, -0.0, 1e300, 5e-324, 123456789.125, 100};
    for (double v : values) {
        form.properties.push_back({"E", {ValueKind::Extended, 0, v, {}, {}, {}, {}}});
        form.properties.push_back({"D", {ValueKind::Date, 0, v, {}, {}, {}, {}}});
    }
    // The float 0.1 widened to double must come back as exactly that float, not as the double
    // nearest 0.1.
    form.properties.push_back({"S", {ValueKind::Single, 0, static_cast<float>(0.1), {}, {}, {}, {}}});
    // 9007199254740993 is 2^53 + 1, which no double can hold, so Currency must travel through the
    // text as an integer.
    form.properties.push_back({"C", {ValueKind::Currency, 9007199254740993LL, 0, {}, {}, {}, {}}});
    // INT64_MIN has no positive counterpart, so parsing a minus sign and then a magnitude would
    // overflow.
    form.properties.push_back({"I", {ValueKind::Integer, INT64_MIN, 0, {}, {}, {}, {}}});
    EXPECT_EQ(ParseFormText(WriteFormText(form)), form);
}

TEST(FormText, MistakesNameTheirLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "line 1: expected 'object', 'inherited' or 'inline'"},
        {"object F: TForm\n  Caption 'x'\nend", "line 2: expected '=' after Caption, found a string"},
        {"object F: TForm\n  Caption = 'x\nend", "line 2: unterminated string"},
        {"object F: TForm\n  A = 1\n", "line 3: missing 'end'"},
        {"object F: TForm\n  object L: TLabel\n  end\n  A = 1\nend",
         "line 4: expected a child object or 'end' (properties come before children), found 'A'"},
        {"object F: TForm\n  A = 'x' +\nend", "line 3: expected a string after '+', found 'end'"},
        {"object F: TForm\n  A = {0A\n  0}\nend", "line 3: binary data with an odd number of hex digits"},
        {"object F: TForm\n  A = {0G}\nend", "line 2: binary data holds 'G'"},
        {"object F: TForm\n  A = 99999999999999999999\nend", "line 2: integer out of range: 99999999999999999999"},
        {"object F: TForm\n  A = 1e999\nend", "line 2: number out of range: 1e999"},
        {"object F: TForm\n  A = 1e39s\nend", "line 2: number out of range for a single: 1e39"},
        {"object F: TForm\n  A = 12px\nend", "line 2: malformed number 12p"},
        {"object F: TForm\n  A = (1\n  Null)\nend", "line 3: Null cannot be a list element"},
        {"object F: TForm\n  A = <\n    thing\n  >\nend", "line 3: expected 'item' or '>' in a collection, found 'thing'"},
        {"object F: TForm\n  A = [a b]\nend", "line 2: expected ',' between set elements, found 'b'"},
        {"object F: TForm [x]\nend", "line 1: expected a child position, found 'x'"},
        {"object F: TForm\n  A = ;\nend", "line 2: unexpected character ';'"},
        {"object F: TForm\nend\nobject G: TForm\nend", "line 3: text after the form's last 'end'"},
    };
    for (const auto& c : cases) {
        try {
            ParseFormText(c.text);
            // Reached only when parsing did not throw.
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const FormError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
}

TEST(FormText, NestingIsCappedLikeTheStream) {
    // Builds `A = ((...))` with `lists` nested empty lists on a single property.
    auto nested = [](int lists) {
        return "object F: TForm\n  A = " + std::string(static_cast<std::size_t>(lists), '(') +
               std::string(static_cast<std::size_t>(lists), ')') + "\nend";
    };
    // One level under kMaxFormDepth parses, and its stream form reads back, so the text and stream
    // caps agree at this depth.
    const FormObject atLimit = ParseFormText(nested(kMaxFormDepth - 1));
    EXPECT_NO_THROW(ReadFormStream(WriteFormStream(atLimit)));
    // At kMaxFormDepth the text parser refuses the input, and at 100000 levels it still ends in
    // FormError.
    EXPECT_THROW(ParseFormText(nested(kMaxFormDepth)), FormError);
    EXPECT_THROW(ParseFormText(nested(100000)), FormError);
}

} // namespace
