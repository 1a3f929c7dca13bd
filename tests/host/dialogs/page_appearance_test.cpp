// How pages look and are laid out, read from the model: colours, inherited fonts and
// backgrounds, stored bitmaps, the creation (tab) order, the focus advance of full edit boxes,
// when a scrolled memo shows its end, and radio buttons as one group.
#include <gtest/gtest.h>

#include <cstring>

#include "dialogs/page_appearance.h"
#include "dialogs/page_layout.h"
#include "dialogs/page_picture.h"
#include "form_fixtures.h"

namespace velmora::dialogs {
namespace {

using test::binary;
using test::boolean;
using test::ident;
using test::num;
using test::object;
using test::str;

// Builds a set-kind form value from element names; the fonts test uses it for Title's Font.Style,
// where the element fsBold is what turns the resolved font bold.
forms::FormValue set(std::vector<std::string> elements) {
    forms::FormValue v;
    v.kind = forms::ValueKind::Set;
    v.elements = std::move(elements);
    return v;
}

// The cases cover names matched without regard to case ("clwindow"), decimal and $-prefixed hex
// numbers, and numbers whose top byte is 0xFF, which read as system colours by their low byte:
// "-16777201" and "$FF000005" give system colours 15 and 5. Named colours keep red in the low
// byte, so clRed is 0x0000FF and clNavy is 0x800000.
TEST(PageAppearance, Colors) {
    using K = PageColor::Kind;
    struct Case { const char* text; std::optional<PageColor> want; };
    const Case cases[] = {
        {"clBtnFace", PageColor{K::System, 15}},
        {"clwindow", PageColor{K::System, 5}},
        {"clHighlight", PageColor{K::System, 13}},
        {"clRed", PageColor{K::Rgb, 0x0000FF}},
        {"clNavy", PageColor{K::Rgb, 0x800000}},
        {"16777215", PageColor{K::Rgb, 0xFFFFFF}},
        {"-16777201", PageColor{K::System, 15}},   // 0xFF00000F: a system colour by number
        {"$00FF8000", PageColor{K::Rgb, 0xFF8000}},
        {"$FF000005", PageColor{K::System, 5}},
        {"clNone", PageColor{K::None, 0}},
        {"536870912", PageColor{K::Default, 0}},
        {"clPurplish", std::nullopt},
        {"$12G", std::nullopt},
        {"", std::nullopt},
    };
    // EXPECT_EQ compares optionals here, so a text that must fail has to give an empty optional;
    // clNone is not a failure but a real colour of kind None.
    for (const Case& c : cases) EXPECT_EQ(ParseColor(c.text), c.want) << c.text;
}

// Title turns ParentFont off yet still reports the name Tahoma, so the test expects the font
// fields a control leaves unset to be filled from its ancestors even then.
TEST(PageAppearance, FontsAndBackgroundsComeFromTheParentUnlessSet) {
    const auto form = Form::FromDefinition(
        object("TPoolTemplate", "Page",
               {{"Font.Name", str("Tahoma")}, {"Font.Height", num(-11)}, {"Color", ident("clBtnFace")}},
               {object("TPanel", "Header", {{"Color", ident("clWindow")}},
                       {object("TLabel", "Title", {{"Font.Style", set({"fsBold"})}, {"Font.Height", num(-16)},
                                                   {"Font.Color", ident("clRed")}, {"ParentFont", boolean(false)}}),
                        object("TLabel", "Body"),
                        object("TLabel", "Marked", {{"Color", ident("clYellow")}}),
                        object("TEdit", "Edit1")}),
                object("TRzCheckBox", "Check1", {{"Font.Size", num(12)}})}),
        "page.dfm");
    const PageFont title = ResolveFont(*form->find("Title"));
    EXPECT_EQ(title.name, "Tahoma");
    EXPECT_EQ(title.height, -16);
    EXPECT_TRUE(title.bold);
    EXPECT_EQ(title.color, (PageColor{PageColor::Kind::Rgb, 0x0000FF}));
    const PageFont body = ResolveFont(*form->find("Body"));
    EXPECT_EQ(body.name, "Tahoma");
    EXPECT_EQ(body.height, -11);
    EXPECT_FALSE(body.bold);
    // Font.Size 12 converts to a height of -16 because 12 points × 96 / 72 = 16 pixels, with the
    // sign kept negative like the page's own -11.
    EXPECT_EQ(ResolveFont(*form->find("Check1")).height, -16);   // 12 points at 96 pixels per inch
    // The page itself resolves too, from its own Font properties, since it has no parent to
    // inherit from.
    EXPECT_EQ(ResolveFont(form->self()).name, "Tahoma");

    // A label on a white header is white; one with its own colour keeps it; an edit box has
    // its own background.
    EXPECT_EQ(BackgroundColor(*form->find("Body")), (PageColor{PageColor::Kind::System, 5}));
    // Marked's own clYellow wins over the header's clWindow and is returned as the RGB value
    // 0x00FFFF.
    EXPECT_EQ(BackgroundColor(*form->find("Marked")), (PageColor{PageColor::Kind::Rgb, 0x00FFFF}));
    EXPECT_EQ(BackgroundColor(*form->find("Edit1")), (PageColor{PageColor::Kind::System, 5}));
    // Check1 sits directly on the page, so it takes the page's clBtnFace, system colour 15.
    EXPECT_EQ(BackgroundColor(*form->find("Check1")), (PageColor{PageColor::Kind::System, 15}));
}

// A 2 x 2 bitmap of 24 bits per pixel as the framework stores a picture.
std::string storedBitmap(std::uint32_t declaredSize = 0, std::int32_t height = 2, std::uint16_t bits = 24) {
    // The buffer holds a 14-byte file header, a 40-byte info header and 16 bytes of pixels, 70
    // bytes in all.
    std::string file(14 + 40 + 16, '\0');
    // Both helpers copy the value's bytes in host order to the given offset of the buffer.
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&file[at], &v, 4); };
    auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&file[at], &v, 2); };
    file[0] = 'B';
    file[1] = 'M';
    // The file size field is 70, and the pixel data starts at offset 54, right after the two
    // headers.
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    // The height is written as given, so the damaged cases can declare 0 rows or 3 rows over pixel
    // data sized for 2.
    put32(22, static_cast<std::uint32_t>(height));
    put16(26, 1);
    put16(28, bits);
    // The prefix is a length byte of 7 and the seven letters of TBitmap, then a 4-byte size, so
    // the file itself starts 12 bytes in.
    std::string out = "\x07TBitmap";
    // A declaredSize of 0 means the true 70 bytes; any other value is written as given, so 1000
    // claims more bytes than follow.
    std::uint32_t size = declaredSize ? declaredSize : static_cast<std::uint32_t>(file.size());
    out.append(reinterpret_cast<const char*>(&size), 4);
    return out + file;
}

TEST(PagePicture, StoredBitmaps) {
    const std::string good = storedBitmap();
    const auto bitmap = ReadStoredBitmap(good);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 2);
    EXPECT_EQ(bitmap->height, 2);
    EXPECT_EQ(bitmap->info.size(), 40u);
    // Each row needs 2 pixels × 3 bytes = 6 bytes, padded to the next multiple of 4, which is 8;
    // two rows make 16.
    EXPECT_EQ(bitmap->bits.size(), 16u);   // two rows of 6 bytes padded to 8

    std::string icon = good;
    // Only the seven name letters are replaced, keeping the length byte 7, so the record stays
    // well formed but names another class.
    icon.replace(1, 7, "TIconXX");
    struct Case { const char* what; std::string data; };
    // "taller than its pixels" declares 3 rows, which need 24 bytes where only 16 exist; "cut
    // short" drops the last pixel byte.
    const Case damaged[] = {
        {"empty", ""},
        {"another picture class", icon},
        {"size beyond the data", storedBitmap(1000)},
        {"cut short", good.substr(0, good.size() - 1)},
        {"no rows", storedBitmap(0, 0)},
        {"taller than its pixels", storedBitmap(0, 3)},
        {"odd bit count", storedBitmap(0, 2, 7)},
    };
    for (const Case& c : damaged) EXPECT_FALSE(ReadStoredBitmap(c.data)) << c.what;

    // A bitmap property (a button's glyph) is stored without the class name.
    const auto glyph = ReadGlyphBitmap(good.substr(8));
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->bits.size(), 16u);
    // Dropping 8 bytes above removes the length byte and the class name, leaving the size and the
    // file; the full string still starts with the class name, so as a glyph it is rejected.
    EXPECT_FALSE(ReadGlyphBitmap(good));
    EXPECT_FALSE(ReadGlyphBitmap(storedBitmap(1000).substr(8)));
}

// The expected order puts the controls with a TabOrder first, ascending from Box at 0; NoOrder,
// with none, follows them but comes before Caption1 although it is declared later, and the label
// and the bevel close the list in declaration order.
TEST(PageLayout, CreationOrderFocusAdvanceAndTheEndOfAMemo) {
    const auto form = Form::FromDefinition(
        object("TPoolTemplate", "Page", {},
               {object("TLabel", "Caption1"),
                object("TEdit", "Part2", {{"TabOrder", num(2)}, {"MaxLength", num(5)}}),
                object("TEdit", "Part1", {{"TabOrder", num(1)}, {"MaxLength", num(5)}}),
                object("TBevel", "Line"),
                object("TButton", "NoOrder"),
                object("TEdit", "Part3", {{"TabOrder", num(3)}}),
                object("TPanel", "Box", {{"TabOrder", num(0)}}, {object("TEdit", "Inner", {{"TabOrder", num(3)}})})}),
        "page.dfm");
    std::vector<std::string> order;
    // Only the page's own children are listed: the panel's Inner is absent despite its TabOrder.
    for (const Control* c : CreationOrder(form->self())) order.push_back(c->name());
    const std::vector<std::string> wanted = {"Box", "Part1", "Part2", "Part3", "NoOrder", "Caption1", "Line"};
    EXPECT_EQ(order, wanted);

    // Only the page's own children with the next tab order; the panel's edit is not one.
    const auto targets = FocusAdvanceTargets(*form->find("Part2"));
    // Both Part3 and the panel's Inner have tab order 3, so a single target shows the search stays
    // among Part2's siblings.
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0]->name(), "Part3");

    // Every case agrees with position + page >= maximum: 78 + 20 = 98 falls short of 99, 79 + 20 =
    // 99 reaches it, and 0 + 0 >= 0 holds for the empty range.
    struct Case { int maximum, position; unsigned page; bool end; };
    const Case cases[] = {
        {99, 0, 20, false}, {99, 78, 20, false}, {99, 79, 20, true},
        {9, 0, 10, true},    // everything fits
        {99, 120, 20, true}, // past the range
        {0, 0, 0, true},
    };
    for (const Case& c : cases) EXPECT_EQ(ShowsEnd(c.maximum, c.position, c.page), c.end) << c.maximum << " " << c.position;
}

TEST(ControlModel, RadioButtonsOfOneParentAreOneGroup) {
    const auto form = Form::FromDefinition(
        object("TPoolTemplate", "Page", {},
               {object("TRzRadioButton", "Accept"), object("TRzRadioButton", "Decline", {{"Checked", boolean(true)}}),
                object("TPanel", "Other", {}, {object("TRzRadioButton", "Elsewhere", {{"Checked", boolean(true)}})})}),
        "page.dfm");
    // Decline starts checked; checking Accept must clear it, since both have the page as parent,
    // while Elsewhere under the panel keeps its own check.
    form->find("Accept")->setFlag("Checked", true);
    EXPECT_FALSE(form->find("Decline")->flag("Checked"));
    EXPECT_TRUE(form->find("Elsewhere")->flag("Checked"));   // another parent, another group
    form->find("Accept")->setFlag("Checked", false);            // unchecking leaves the others alone
    EXPECT_FALSE(form->find("Decline")->flag("Checked"));
}

} // namespace
} // namespace velmora::dialogs
