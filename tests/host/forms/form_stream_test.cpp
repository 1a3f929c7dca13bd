// The binary form stream and its resource wrapper: every value type from hand-written bytes,
// the writer's choice of widths, and damaged input that must end in FormError (under ASan a
// read or an allocation driven by an unchecked length fails the run too).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "forms/form_stream.h"

using namespace velmora::forms;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the left operand by value, so a chain of + builds one growing copy and leaves its inputs
// unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes shortString(std::string_view s) {
    // The length is a single byte, so callers must keep strings under 256 bytes or the prefix
    // wraps.
    Bytes b{static_cast<std::uint8_t>(s.size())};
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

// "TPF0", an object TForm "F" with the given property bytes, no children.
Bytes formWith(const Bytes& properties) {
    // The first zero ends the property list and the second ends the child list. After the 4-byte
    // signature, "TForm" takes 6 bytes and "F" 2.
    return Bytes{'T', 'P', 'F', '0'} + shortString("TForm") + shortString("F") + properties + Bytes{0, 0};
}

// The value of a single property "P" holding valueBytes.
FormValue readOne(const Bytes& valueBytes) {
    // With the name "P" the value starts at offset 4 + 6 + 2 + 2 = 14, the offset the damage test
    // expects for errors in the first value.
    const FormObject form = ReadFormStream(formWith(shortString("P") + valueBytes));
    EXPECT_EQ(form.properties.size(), 1u);
    // The check guards the index when the EXPECT above has failed, so a bad stream reports a
    // mismatch instead of reading past the end.
    return form.properties.empty() ? FormValue{} : form.properties[0].value;
}

FormValue integer(std::int64_t v) {
    FormValue f;
    f.kind = ValueKind::Integer;
    f.integer = v;
    return f;
}

FormValue number(ValueKind kind, double v) {
    FormValue f;
    f.kind = kind;
    f.number = v;
    return f;
}

FormValue textual(ValueKind kind, std::string text) {
    FormValue f;
    f.kind = kind;
    f.text = std::move(text);
    return f;
}

// For kinds whose content sits in the integer field: Boolean as 0 or 1, Currency as its stored
// integer, and Null, Nil or containers as 0.
FormValue plain(ValueKind kind, std::int64_t integerPart = 0) {
    FormValue f;
    f.kind = kind;
    f.integer = integerPart;
    return f;
}

FormProperty prop(std::string name, FormValue value) { return {std::move(name), std::move(value)}; }

struct ValueCase {
    const char* name;
    Bytes bytes;
    FormValue expected;
};

std::vector<ValueCase> valueCases() {
    FormValue set = plain(ValueKind::Set);
    set.elements = {"fsBold", "fsItalic"};
    FormValue list = plain(ValueKind::List);
    list.list = {textual(ValueKind::String, "a"), integer(7), plain(ValueKind::Boolean, 1)};
    FormValue collection = plain(ValueKind::Collection);
    // The first item has index 3 and one property; the second has neither. In the bytes below, an
    // index is an ordinary integer value before the item's 0x01, and a 0x00 ends each item and
    // then the collection.
    collection.items.push_back({3, {prop("Width", integer(40))}});
    collection.items.push_back({std::nullopt, {}});
    // Each case starts with its type byte, followed by little-endian payload. For example, Int16
    // 0x03 34 12 reads as 0x1234, and Currency 48 E8 01 reads as 125000.
    return {
        {"Int8", {0x02, 0xFB}, integer(-5)},
        {"Int16", {0x03, 0x34, 0x12}, integer(0x1234)},
        {"Int32", {0x04, 0xFE, 0xFF, 0xFF, 0x7F}, integer(0x7FFFFFFE)},
        {"Int64", {0x13, 0, 0, 0, 0, 1, 0, 0, 0x80}, integer(static_cast<std::int64_t>(0x8000000100000000ull))},
        // 1.5 and the 80-bit 0.1, whose 64-bit mantissa rounds to the double 0.1.
        {"Extended", {0x05, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F}, number(ValueKind::Extended, 1.5)},
        {"ExtendedRounded", {0x05, 0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}, number(ValueKind::Extended, 0.1)},
        {"ExtendedNegative", {0x05, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}, number(ValueKind::Extended, -2.0)},
        {"Single", {0x0F, 0x00, 0x00, 0x20, 0x40}, number(ValueKind::Single, 2.5)},
        {"Double", {0x15, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, number(ValueKind::Double, 1.5)},
        {"Date", {0x11, 0, 0, 0, 0, 0, 0x80, 0x46, 0x40}, number(ValueKind::Date, 45.0)},
        {"Currency", {0x10, 0x48, 0xE8, 0x01, 0, 0, 0, 0, 0}, plain(ValueKind::Currency, 125000)},
        {"String", {0x06, 3, 'a', 'b', 'c'}, textual(ValueKind::String, "abc")},
        {"LString", {0x0C, 2, 0, 0, 0, 'h', 'i'}, textual(ValueKind::String, "hi")},
        // a-umlaut has a single-byte form, Cyrillic short I does not.
        {"WString", {0x12, 2, 0, 0, 0, 0xE4, 0x00, 0x19, 0x04}, textual(ValueKind::WideString, "\xE4?")},
        // a-umlaut, the euro sign, and a character outside the basic plane (one '?').
        {"UTF8String", {0x14, 9, 0, 0, 0, 0xC3, 0xA4, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80},
         textual(ValueKind::Utf8String, "\xE4\x80?")},
        {"Ident", {0x07, 5, 'a', 'l', 'T', 'o', 'p'}, textual(ValueKind::Identifier, "alTop")},
        {"False", {0x08}, plain(ValueKind::Boolean, 0)},
        {"True", {0x09}, plain(ValueKind::Boolean, 1)},
        {"Nil", {0x0D}, plain(ValueKind::Nil)},
        {"Null", {0x00}, plain(ValueKind::Null)},
        {"Binary", {0x0A, 3, 0, 0, 0, 0x00, 0xFF, 0x10}, textual(ValueKind::Binary, std::string("\x00\xFF\x10", 3))},
        {"Set", Bytes{0x0B} + shortString("fsBold") + shortString("fsItalic") + Bytes{0}, set},
        {"List", {0x01, 0x06, 1, 'a', 0x02, 7, 0x09, 0x00}, list},
        {"Collection", Bytes{0x0E, 0x02, 3, 0x01} + shortString("Width") + Bytes{0x02, 40, 0x00, 0x01, 0x00, 0x00}, collection},
    };
}

TEST(FormStream, ReadsEveryValueType) {
    for (const auto& c : valueCases()) {
        SCOPED_TRACE(c.name);
        // FormValue equality compares the kind and the fields the case filled.
        EXPECT_EQ(readOne(c.bytes), c.expected);
    }
}

// Every value read back from what the writer makes of it, and that in its canonical width.
TEST(FormStream, WriterRoundTripsEveryValueType) {
    for (const auto& c : valueCases()) {
        SCOPED_TRACE(c.name);
        // The fields in order are class name, name, flags, child position, properties and
        // children.
        FormObject form{"TForm", "F", 0, 0, {prop("P", c.expected)}, {}};
        // The comparison is made on values, so a case read from a wider form, like LString "hi",
        // may come back in another width and still pass.
        EXPECT_EQ(ReadFormStream(WriteFormStream(form)), form);
    }
}

TEST(FormStream, ObjectHeaderFlagsAndChildren) {
    // Position 300 is 0x012C, stored little-endian as 2C 01 after the Int16 type 0x03. The inline
    // TPanel holds TButton "Ok", and the final zeros close the children.
    const Bytes stream = Bytes{'T', 'P', 'F', '0'} + shortString("TPoolTemplate") + shortString("Welcome") +
                         shortString("Tag") + Bytes{0x02, 1, 0} +
                         // inherited + child position 300 as a 16-bit integer
                         Bytes{0xF3, 0x03, 0x2C, 0x01} + shortString("TLabel") + shortString("Label1") + Bytes{0, 0} +
                         // inline, no position; unnamed
                         Bytes{0xF4} + shortString("TPanel") + shortString("") + Bytes{0} +
                         shortString("TButton") + shortString("Ok") + Bytes{0, 0} + Bytes{0} +
                         Bytes{0};
    const FormObject form = ReadFormStream(stream);
    EXPECT_EQ(form.className, "TPoolTemplate");
    EXPECT_EQ(form.name, "Welcome");
    ASSERT_NE(form.find("Tag"), nullptr);
    EXPECT_EQ(form.find("Tag")->integer, 1);
    ASSERT_EQ(form.children.size(), 2u);
    // Flags byte 0xF3 must give exactly these two flags, and 0xF4 must give kObjectInline.
    EXPECT_EQ(form.children[0].flags, kObjectInherited | kObjectHasChildPosition);
    EXPECT_EQ(form.children[0].childPosition, 300);
    EXPECT_EQ(form.children[1].flags, kObjectInline);
    EXPECT_EQ(form.children[1].name, "");
    ASSERT_EQ(form.children[1].children.size(), 1u);
    EXPECT_EQ(form.children[1].children[0].name, "Ok");
    // The writer must reproduce the input byte for byte, flag prefixes and the 16-bit position
    // included.
    EXPECT_EQ(WriteFormStream(form), stream);
}

TEST(FormStream, WriterUsesTheNarrowestIntegerAndShortStringsUpTo255) {
    // Each boundary pair: -128 and 127 fit in 8 bits; -129 and 32767 need 16; 32768 and INT32_MIN
    // need 32; anything past the 32-bit range takes the 64-bit type 0x13.
    const std::pair<std::int64_t, std::uint8_t> widths[] = {
        {-128, 0x02}, {127, 0x02}, {-129, 0x03}, {32767, 0x03}, {32768, 0x04},
        {-2147483648LL, 0x04}, {2147483648LL, 0x13}, {-2147483649LL, 0x13},
    };
    const std::size_t valueAt = 4 + 6 + 2 + 2;  // signature, "TForm", "F", "P"
    for (const auto& [value, type] : widths) {
        const Bytes stream = WriteFormStream({"TForm", "F", 0, 0, {prop("P", integer(value))}, {}});
        EXPECT_EQ(stream[valueAt], type) << value;
    }
    // A 255-byte string still has a one-byte length (0x06), while 256 bytes need the long string
    // (0x0C).
    for (const auto& [length, type] : {std::pair<std::size_t, std::uint8_t>{255, 0x06}, {256, 0x0C}}) {
        const Bytes stream = WriteFormStream({"TForm", "F", 0, 0, {prop("P", textual(ValueKind::String, std::string(length, 'x')))}, {}});
        EXPECT_EQ(stream[valueAt], type) << length;
    }
    // Writing -2.0 as Extended must give the same 11 bytes as the ExtendedNegative read case.
    const Bytes ext = WriteFormStream({"TForm", "F", 0, 0, {prop("P", number(ValueKind::Extended, -2.0))}, {}});
    EXPECT_EQ(Bytes(ext.begin() + static_cast<long>(valueAt), ext.begin() + static_cast<long>(valueAt) + 11),
              (Bytes{0x05, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}));
}

// A class name of 240 bytes or more starts with a byte that reads as a flags prefix.
TEST(FormStream, LongClassNameGetsAnEmptyPrefix) {
    // Both the root class (250 bytes) and the child class (241 bytes) are long enough to trip the
    // prefix check.
    const FormObject form{std::string(250, 'T'), "F", 0, 0, {}, {{std::string(241, 'C'), "", 0, 0, {}, {}}}};
    EXPECT_EQ(ReadFormStream(WriteFormStream(form)), form);
}

TEST(FormStream, WriterRefusesWhatCannotBeReadBack) {
    // In a list, 0x00 is the end marker, so a Null element could not be told apart from it.
    FormValue nullInList = plain(ValueKind::List);
    nullInList.list.push_back(plain(ValueKind::Null));
    FormValue bigIndex = plain(ValueKind::Collection);
    bigIndex.items.push_back({std::int64_t{1} << 40, {}});
    // Each case breaks a limit of the format: a Null in a list, a collection index beyond 32 bits,
    // an empty property name, a 256-byte name, an empty identifier, a Single out of range, and an
    // empty class name.
    const FormObject cases[] = {
        {"TForm", "F", 0, 0, {prop("P", nullInList)}, {}},
        {"TForm", "F", 0, 0, {prop("P", bigIndex)}, {}},
        {"TForm", "F", 0, 0, {prop("", integer(1))}, {}},
        {"TForm", "F", 0, 0, {prop(std::string(256, 'p'), integer(1))}, {}},
        {"TForm", "F", 0, 0, {prop("P", textual(ValueKind::Identifier, ""))}, {}},
        {"TForm", "F", 0, 0, {prop("P", number(ValueKind::Single, 1e300))}, {}},
        {"", "F", 0, 0, {}, {}},
    };
    for (const auto& form : cases) EXPECT_THROW(WriteFormStream(form), FormError);
}

// Returns the message, or "no error" so a stream that reads fine fails the expectation with a
// readable value.
std::string readError(const Bytes& stream) {
    try {
        ReadFormStream(stream);
    } catch (const FormError& e) {
        return e.what();
    }
    return "no error";
}

TEST(FormStream, EveryTruncationIsAFormError) {
    FormObject form{"TPoolTemplate", "Welcome", 0, 0, {}, {}};
    // One form holding every value type, plus a positioned child, so each cut point falls inside
    // some kind of value.
    for (const auto& c : valueCases()) form.properties.push_back(prop(c.name, c.expected));
    form.children.push_back({"TLabel", "L", kObjectHasChildPosition, 2, {prop("Caption", textual(ValueKind::WideString, "x"))}, {}});
    const Bytes full = WriteFormStream(form);
    ASSERT_EQ(ReadFormStream(full), form);
    // Every proper prefix, from empty up to one byte short, must throw FormError.
    for (std::size_t size = 0; size < full.size(); ++size)
        EXPECT_THROW(ReadFormStream(Bytes(full.begin(), full.begin() + static_cast<long>(size))), FormError) << size;
}

TEST(FormStream, DamageIsReportedWithItsOffset) {
    const struct {
        const char* name;
        Bytes stream;
        std::string message;
    } cases[] = {
        {"signature", {'T', 'P', 'F', '1'}, "Invalid stream format: no form signature (TPF0) at offset 0"},
        {"unknown type", formWith(shortString("P") + Bytes{0x16}), "unknown value type 0x16 at offset 14"},
        {"item without list", formWith(shortString("P") + Bytes{0x0E, 0x02, 1, 0x06}),
         "a collection item without its property list at offset 17"},
        {"child position not an integer", Bytes{'T', 'P', 'F', '0', 0xF2, 0x06, 1, 'x'}, "the child position is not an integer (type 0x06) at offset 5"},
        {"no class name", Bytes{'T', 'P', 'F', '0', 0xF0, 0, 0, 0, 0}, "an object without a class name at offset 4"},
        {"empty identifier", formWith(shortString("P") + Bytes{0x07, 0}), "an empty identifier at offset 14"},
        // Lengths far beyond the input: refused before anything is taken or allocated.
        {"huge string", formWith(shortString("P") + Bytes{0x0C, 0xFF, 0xFF, 0xFF, 0xFF}),
         "a string of 4294967295 bytes runs past the end (2 left) at offset 19"},
        {"huge wide string", formWith(shortString("P") + Bytes{0x12, 0xFF, 0xFF, 0xFF, 0xFF}),
         "a wide string of 8589934590 bytes runs past the end (2 left) at offset 19"},
        {"huge binary", formWith(shortString("P") + Bytes{0x0A, 0x00, 0x00, 0x00, 0x80}),
         "binary data of 2147483648 bytes runs past the end (2 left) at offset 19"},
    };
    // Messages starting with "Invalid" are compared as given; all others must carry the "Form
    // stream: " prefix. For huge string, the offset is 14 + 1 + 4 = 19, and the 2 bytes left are
    // formWith's closing zeros. A wide string of 0xFFFFFFFF units counts as 8589934590 bytes.
    for (const auto& c : cases)
        EXPECT_EQ(readError(c.stream), c.message.starts_with("Invalid") ? c.message : "Form stream: " + c.message) << c.name;
}

// Objects, lists and collections each take a level; the limit holds exactly.
TEST(FormStream, NestingIsCappedAtTheLimit) {
    // Opens the given number of lists with 0x01 and then closes each with 0x00.
    auto nestedLists = [](int lists) {
        Bytes value;
        for (int i = 0; i < lists; ++i) value.push_back(0x01);
        for (int i = 0; i < lists; ++i) value.push_back(0x00);
        return formWith(shortString("P") + value);
    };
    // The form object takes a level of its own, so kMaxFormDepth - 1 lists is the deepest the
    // reader accepts.
    EXPECT_NO_THROW(ReadFormStream(nestedLists(kMaxFormDepth - 1)));
    EXPECT_THROW(ReadFormStream(nestedLists(kMaxFormDepth)), FormError);
    // A depth far past the limit must also end in FormError.
    EXPECT_THROW(ReadFormStream(nestedLists(100000)), FormError);

    auto nestedObjects = [](int depth) {
        Bytes s{'T', 'P', 'F', '0'};
        // Each object is class, name and an empty property list, with the next object as its only
        // child. The trailing zeros close each child list.
        for (int i = 0; i < depth; ++i) s = s + shortString("TPanel") + shortString("P") + Bytes{0};
        for (int i = 0; i < depth; ++i) s.push_back(0);
        return s;
    };
    EXPECT_NO_THROW(ReadFormStream(nestedObjects(kMaxFormDepth)));
    EXPECT_THROW(ReadFormStream(nestedObjects(kMaxFormDepth + 1)), FormError);

    FormObject deep{"TPanel", "P", 0, 0, {}, {}};
    // The loop wraps the innermost object kMaxFormDepth times, giving kMaxFormDepth + 1 levels:
    // one more than the reader accepts, so the writer must refuse it.
    for (int i = 0; i < kMaxFormDepth; ++i) deep = FormObject{"TPanel", "P", 0, 0, {}, {deep}};
    EXPECT_THROW(WriteFormStream(deep), FormError);
}

TEST(FormResource, WrapsTheStreamUnderTheUpperCasedClassName) {
    const FormObject form{"TPoolTemplate", "Welcome", 0, 0, {prop("Tag", integer(3))}, {}};
    const Bytes file = WriteComponentResource(form);
    const Bytes stream = WriteFormStream(form);
    // 0xFF, then 0x0A 0x00, then the upper-cased name ended by NUL, two flag bytes, and a 32-bit
    // little-endian size. Here the stream is short enough for its size to fit the low byte.
    const Bytes header = Bytes{0xFF, 0x0A, 0x00} + Bytes{'T', 'P', 'O', 'O', 'L', 'T', 'E', 'M', 'P', 'L', 'A', 'T', 'E', 0} +
                         Bytes{0x30, 0x10, static_cast<std::uint8_t>(stream.size()), 0, 0, 0};
    EXPECT_EQ(file, header + stream);
    EXPECT_EQ(ReadComponentResource(file), form);
    // Bytes after the declared stream are not part of it.
    EXPECT_EQ(ReadComponentResource(file + Bytes{1, 2, 3}), form);
    // A NUL inside the class name cannot end the resource name early.
    const FormObject odd{std::string("T\0x", 3), "F", 0, 0, {}, {}};
    // The name round trips with its inner NUL intact.
    EXPECT_EQ(ReadComponentResource(WriteComponentResource(odd)), odd);
}

TEST(FormResource, DamagedHeaders) {
    const Bytes good = WriteComponentResource({"TForm", "F", 0, 0, {}, {}});
    auto error = [](const Bytes& file) -> std::string {
        try {
            ReadComponentResource(file);
        } catch (const FormError& e) {
            return e.what();
        }
        return "no error";
    };
    // A bare stream, a text form, a 16-bit resource of another type.
    EXPECT_EQ(error(WriteFormStream({"TForm", "F", 0, 0, {}, {}})), "Invalid stream format");
    EXPECT_EQ(error(Bytes{'o', 'b', 'j', 'e', 'c', 't'}), "Invalid stream format");
    EXPECT_EQ(error(Bytes{0xFF, 0x05, 0x00, 'X', 0}), "Invalid stream format");
    // A header cut off right after the resource type must also be refused.
    EXPECT_EQ(error(Bytes{0xFF, 0x0A}), "Invalid stream format");
    EXPECT_EQ(error(Bytes{0xFF, 0x0A, 0x00, 'T', 'F'}), "Invalid stream format: the resource name at offset 3 is not terminated");
    EXPECT_EQ(error(Bytes{0xFF, 0x0A, 0x00, 'T', 0, 0x30, 0x10, 0}), "Invalid stream format: the resource header is cut short at offset 5");
    Bytes oversized = good;
    // The size sits at offset 3 + 6 + 2 = 11. The header is 15 bytes in all, so raising the low
    // size byte by one claims one byte more than follows.
    oversized[11] = static_cast<std::uint8_t>(oversized[11] + 1);  // the size, after "TFORM\0" and the flags
    EXPECT_EQ(error(oversized), "Form resource: stream size " + std::to_string(good.size() - 15 + 1) +
                                    " at offset 11 exceeds the " + std::to_string(good.size() - 15) + " bytes that follow");
}

} // namespace
