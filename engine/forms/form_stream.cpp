// The binary form stream. Layout (all numbers little-endian):
//
//   stream     "TPF0" object
//   object     [0xF0|flags [integer child position when flags has 2]] class:short name:short
//              property* 0 object* 0
//   property   name:short value
//   value      one type byte, then its data (the type names below are the stream's own)
//   short      one length byte, then that many bytes
//
// Lists and collections end with a 0 byte (the Null type), sets with an empty name. The reader
// never trusts a count or length: each is checked against what is left before anything is
// taken or allocated, so a damaged file costs no more memory than its own size.
#include "forms/form_stream.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/text.h"
#include "core/unicode.h"
#include "forms/form_chars.h"

namespace velmora::forms {
namespace {

// Each enumerator's value is the type byte written on the stream. readValue casts a byte to Tag
// only after checking it against kLastTag, so the values must run without gaps from 0 to that last
// one.
enum class Tag : std::uint8_t {
    Null = 0, List = 1, Int8 = 2, Int16 = 3, Int32 = 4, Extended = 5, String = 6, Ident = 7,
    False = 8, True = 9, Binary = 10, Set = 11, LString = 12, Nil = 13, Collection = 14,
    Single = 15, Currency = 16, Date = 17, WString = 18, Int64 = 19, Utf8String = 20, Double = 21,
};
// The highest type byte readValue accepts. It must equal the largest Tag value, or valid types are
// refused or unknown bytes reach the switch.
constexpr std::uint8_t kLastTag = 21;
constexpr std::uint8_t kPrefixMark = 0xF0;
// Only these flag bits survive a round trip: both the reader and the writer mask the prefix byte
// with this value, so any other bit is dropped.
constexpr std::uint8_t kKnownFlags = kObjectInherited | kObjectHasChildPosition | kObjectInline;
constexpr char kSignature[4] = {'T', 'P', 'F', '0'};
constexpr std::uint16_t kResourceFlags = 0x1030;  // moveable, pure, discardable: what the framework writes
constexpr char kInvalidFormat[] = "Invalid stream format";

// 80-bit extended precision <-> double. Done by hand so every target agrees (the mingw and
// host compilers' long double differ); every double survives the trip out and back.
double extendedToDouble(const std::uint8_t* p) {
    std::uint64_t mantissa = 0;
    std::memcpy(&mantissa, p, 8);
    // The last two bytes hold the sign in bit 15 and the biased exponent in bits 0 to 14.
    const unsigned exponentSign = static_cast<unsigned>(p[8]) | static_cast<unsigned>(p[9]) << 8;
    const bool negative = (exponentSign & 0x8000) != 0;
    const int exponent = static_cast<int>(exponentSign & 0x7FFF);
    // An all-ones exponent means infinity or NaN. The low 63 mantissa bits tell them apart,
    // because the integer bit alone (as doubleToExtended writes it) is an infinity.
    if (exponent == 0x7FFF) {
        const std::uint64_t fraction = (mantissa >> 11) & ((std::uint64_t{1} << 52) - 1);
        std::uint64_t bits = std::uint64_t{0x7FF} << 52;
        // For a NaN, the top 52 fraction bits become the double's payload. If those bits are all
        // zero, the quiet bit is set so that the result still reads as a NaN and not an infinity.
        if ((mantissa & ~(std::uint64_t{1} << 63)) != 0) bits |= fraction != 0 ? fraction : std::uint64_t{1} << 51;
        if (negative) bits |= std::uint64_t{1} << 63;
        return std::bit_cast<double>(bits);
    }
    // The explicit integer bit makes the value mantissa * 2^(exponent - bias - 63) for normal,
    // denormal and the odd unnormal forms alike.
    const double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return negative ? -value : value;
}

// Writes value into 10 bytes at p: the mantissa with an explicit integer bit, then the sign and
// biased exponent. Zero keeps a zero mantissa and exponent and only carries the sign.
void doubleToExtended(double value, std::uint8_t* p) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    unsigned exponentSign = (bits >> 63) != 0 ? 0x8000 : 0;
    std::uint64_t mantissa = 0;
    if (std::isnan(value) || std::isinf(value)) {
        exponentSign |= 0x7FFF;
        // Infinity and NaN get the all-ones exponent. The integer bit is set, and the double's 52
        // fraction bits are shifted to the top of the mantissa, where extendedToDouble shifts them
        // back.
        mantissa = std::uint64_t{1} << 63 | (bits & ((std::uint64_t{1} << 52) - 1)) << 11;
    } else if (value != 0) {
        int exponent = 0;
        const double fraction = std::frexp(std::fabs(value), &exponent);  // in [0.5, 1)
        // Scaling the fraction by 2^64 gives an integer in [2^63, 2^64), so the integer bit is
        // always set. The double's 53 bits fit, so nothing is lost.
        mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
        // value = fraction * 2^e = mantissa * 2^(e - 64), and the reader computes mantissa * 2^(E
        // - 16383 - 63), so E = e - 1 + 16383. For 1.0, frexp gives 0.5 with e = 1, the mantissa
        // is 2^63 and E is 16383.
        exponentSign |= static_cast<unsigned>(exponent - 1 + 16383);
    }
    std::memcpy(p, &mantissa, 8);
    p[8] = static_cast<std::uint8_t>(exponentSign);
    p[9] = static_cast<std::uint8_t>(exponentSign >> 8);
}

// Formats only the low byte of value, as "0x" and two upper-case digits, for error messages.
std::string hexByte(unsigned value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(value >> 4) & 0xF] + digits[value & 0xF];
}

// Parses one stream held in data_, moving pos_ forward. Every read goes through peek, need or
// little, so running out of input becomes a FormError and never a read past the span.
class StreamReader {
public:
    // base is the stream's offset inside an enclosing file. It is added only to the offsets in
    // error messages, so errors point into the whole file.
    StreamReader(std::span<const std::uint8_t> data, std::size_t base) : data_(data), base_(base) {}

    FormObject readRoot() {
        if (data_.size() < 4 || std::memcmp(data_.data(), kSignature, 4) != 0)
            throw FormError(std::string(kInvalidFormat) + ": no form signature (TPF0) at offset " + text::decimal(static_cast<long long>(base_)));
        // Reading starts just past the four-byte signature, which was checked above.
        pos_ = 4;
        return readObject();
    }

private:
    // Objects, lists and collections each hold one level while they are read.
    class Level {
    public:
        // Counts one level of nesting and throws once depth_ passes kMaxFormDepth. This bounds the
        // recursion that a deeply nested damaged stream could otherwise cause.
        explicit Level(StreamReader& r) : r_(r) {
            if (++r_.depth_ > kMaxFormDepth) r_.fail("nesting deeper than " + text::decimal(kMaxFormDepth) + " levels", r_.pos_);
        }
        ~Level() { --r_.depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        StreamReader& r_;
    };

    // Every reader error goes through here, with the offset relative to the whole file (base_ +
    // at).
    [[noreturn]] void fail(const std::string& what, std::size_t at) const {
        throw FormError("Form stream: " + what + " at offset " + text::decimal(static_cast<long long>(base_ + at)));
    }

    // pos_ never passes data_.size(), because every advance is checked first, so this subtraction
    // cannot wrap.
    std::size_t left() const { return data_.size() - pos_; }

    // count is 64-bit so that a 32-bit length doubled for a wide string cannot overflow before it
    // is compared.
    void need(std::uint64_t count, const char* what) const {
        if (count > left())
            fail(std::string(what) + " of " + text::decimal(static_cast<long long>(count)) + " bytes runs past the end (" +
                     text::decimal(static_cast<long long>(left())) + " left)",
                 pos_);
    }

    // Every loop that waits for a terminating 0 byte calls this. On truncated input the loop ends
    // with this error and does not spin or overrun.
    std::uint8_t peek() const {
        if (left() == 0) fail("the stream ends inside an object, list or value", pos_);
        return data_[pos_];
    }

    std::uint8_t byte() {
        const std::uint8_t b = peek();
        ++pos_;
        return b;
    }

    // Assembles size bytes (1 to 8) in little-endian order into an unsigned value. Callers
    // sign-extend it by casting it to a narrower signed type.
    std::uint64_t little(int size, const char* what) {
        need(static_cast<std::uint64_t>(size), what);
        std::uint64_t v = 0;
        for (int i = 0; i < size; ++i) v |= static_cast<std::uint64_t>(data_[pos_ + static_cast<std::size_t>(i)]) << (8 * i);
        pos_ += static_cast<std::size_t>(size);
        return v;
    }

    // The length is checked before the string is built, so a huge declared length fails and does
    // not cause an allocation.
    std::string bytes(std::uint64_t count, const char* what) {
        need(count, what);
        std::string s(reinterpret_cast<const char*>(data_.data() + pos_), static_cast<std::size_t>(count));
        pos_ += static_cast<std::size_t>(count);
        return s;
    }

    std::string shortString(const char* what) {
        const std::uint8_t length = byte();
        return bytes(length, what);
    }

    // Sign-extends through the matching signed width. For example, Int8 byte 0xFF gives -1 and
    // Int16 bytes 00 80 give -32768. Any other tag gives 0, and only integer tags are passed in.
    std::int64_t integerOf(Tag tag) {
        switch (tag) {
        case Tag::Int8: return static_cast<std::int8_t>(little(1, "an integer"));
        case Tag::Int16: return static_cast<std::int16_t>(little(2, "an integer"));
        case Tag::Int32: return static_cast<std::int32_t>(little(4, "an integer"));
        case Tag::Int64: return static_cast<std::int64_t>(little(8, "an integer"));
        default: return 0;
        }
    }

    // An integer that must be 8, 16 or 32 bits wide on the stream (child positions, item indexes).
    std::int32_t smallInteger(const char* what) {
        // The start offset is kept so that a wrong type is reported at its type byte.
        const std::size_t at = pos_;
        const auto tag = static_cast<Tag>(byte());
        if (tag != Tag::Int8 && tag != Tag::Int16 && tag != Tag::Int32)
            fail(std::string(what) + " is not an integer (type " + hexByte(static_cast<unsigned>(tag)) + ")", at);
        return static_cast<std::int32_t>(integerOf(tag));
    }

    // Reads the optional prefix, the class and object names, the properties up to their 0, and
    // then child objects up to a second 0.
    FormObject readObject() {
        Level level(*this);
        FormObject object;
        const std::size_t start = pos_;
        // Any first byte from 0xF0 to 0xFF is a prefix, since a class name's length byte in that
        // range would look the same. The writer adds an empty prefix for such long names.
        if ((peek() & 0xF0) == kPrefixMark) {
            object.flags = byte() & kKnownFlags;
            if (object.flags & kObjectHasChildPosition) object.childPosition = smallInteger("the child position");
        }
        object.className = shortString("a class name");
        // An empty class name would mean a 0 length byte. That byte is refused here so that it
        // cannot be confused with a terminator.
        if (object.className.empty()) fail("an object without a class name", start);
        object.name = shortString("an object name");
        readProperties(object.properties);
        while (peek() != 0) object.children.push_back(readObject());
        // This consumes the 0 that ends the children. peek has just proved that the byte exists.
        ++pos_;
        return object;
    }

    // A property name's length byte is the byte tested for 0, so a name read here is never empty.
    // The 0 byte ends the property list.
    void readProperties(std::vector<FormProperty>& properties) {
        while (peek() != 0) {
            FormProperty property;
            property.name = shortString("a property name");
            property.value = readValue();
            properties.push_back(std::move(property));
        }
        ++pos_;
    }

    FormValue readValue() {
        const std::size_t at = pos_;
        const std::uint8_t type = byte();
        // This check makes the cast to Tag below safe and lets the switch cover every accepted
        // byte.
        if (type > kLastTag) fail("unknown value type " + hexByte(type), at);
        const auto tag = static_cast<Tag>(type);
        FormValue v;
        switch (tag) {
        case Tag::Null:  // a property's null; in a list the same byte ends the list instead
            v.kind = ValueKind::Null;
            break;
        case Tag::List: {
            // Lists, like objects and collections, count toward the nesting limit.
            Level level(*this);
            v.kind = ValueKind::List;
            while (peek() != 0) v.list.push_back(readValue());
            ++pos_;
            break;
        }
        case Tag::Int8:
        case Tag::Int16:
        case Tag::Int32:
        case Tag::Int64:
            v.kind = ValueKind::Integer;
            v.integer = integerOf(tag);
            break;
        case Tag::Extended:
            // All 10 bytes are checked before extendedToDouble reads them through a raw pointer.
            need(10, "an extended number");
            v.kind = ValueKind::Extended;
            v.number = extendedToDouble(data_.data() + pos_);
            pos_ += 10;
            break;
        case Tag::Single:
            v.kind = ValueKind::Single;
            // The float's bits are reinterpreted and then widened to double, which is exact. The
            // kind records that it was a Single.
            v.number = std::bit_cast<float>(static_cast<std::uint32_t>(little(4, "a single number")));
            break;
        case Tag::Double:
        case Tag::Date:
            v.kind = tag == Tag::Double ? ValueKind::Double : ValueKind::Date;
            v.number = std::bit_cast<double>(little(8, "a double number"));
            break;
        case Tag::Currency:
            v.kind = ValueKind::Currency;
            // The stored 64-bit integer is kept as it is, with no scaling.
            v.integer = static_cast<std::int64_t>(little(8, "a currency value"));
            break;
        case Tag::String:
            v.kind = ValueKind::String;
            v.text = shortString("a string");
            break;
        case Tag::LString:
            v.kind = ValueKind::String;
            // The 4-byte length is read first and checked against the remaining bytes inside
            // bytes().
            v.text = bytes(little(4, "a string length"), "a string");
            break;
        case Tag::Utf8String:
            v.kind = ValueKind::Utf8String;
            // The UTF-8 bytes go through UTF-16 and are then turned into the engine's single-byte
            // text, while the kind stays Utf8String.
            v.text = detail::toSingleByte(text::utf8ToUtf16(bytes(little(4, "a string length"), "a UTF-8 string")));
            break;
        case Tag::WString: {
            v.kind = ValueKind::WideString;
            const std::uint64_t count = little(4, "a string length");
            // The 2 * count bytes are checked here before the count-sized u16string below is
            // allocated. With the order swapped, a damaged length of 0xFFFFFFFF would allocate
            // about 8 GB.
            const std::string raw = bytes(count * 2, "a wide string");
            std::u16string wide(static_cast<std::size_t>(count), u'\0');
            for (std::size_t i = 0; i < wide.size(); ++i)
                wide[i] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i]) | static_cast<unsigned char>(raw[2 * i + 1]) << 8);
            v.text = detail::toSingleByte(wide);
            break;
        }
        case Tag::Ident:
            v.kind = ValueKind::Identifier;
            v.text = shortString("an identifier");
            // The error points at the type byte, not at the empty name after it.
            if (v.text.empty()) fail("an empty identifier", at);
            break;
        case Tag::False:
        case Tag::True:
            v.kind = ValueKind::Boolean;
            v.integer = tag == Tag::True ? 1 : 0;
            break;
        case Tag::Nil:
            v.kind = ValueKind::Nil;
            break;
        case Tag::Binary:
            v.kind = ValueKind::Binary;
            v.text = bytes(little(4, "a binary length"), "binary data");
            break;
        case Tag::Set:
            // Elements are short strings up to the first empty one, which ends the set. This is
            // why the writer refuses empty elements.
            v.kind = ValueKind::Set;
            for (std::string element = shortString("a set element"); !element.empty(); element = shortString("a set element"))
                v.elements.push_back(std::move(element));
            break;
        // Each item is an optional Int8, Int16 or Int32 index, then a List type byte, then
        // properties ending in 0. A 0 where the next item would start ends the collection.
        case Tag::Collection: {
            Level level(*this);
            v.kind = ValueKind::Collection;
            while (peek() != 0) {
                CollectionItem item;
                const auto next = static_cast<Tag>(peek());
                if (next == Tag::Int8 || next == Tag::Int16 || next == Tag::Int32) item.index = smallInteger("an item index");
                // Only the List type byte may follow, so an Int64 before an item is not taken as
                // an index. It is refused here.
                if (static_cast<Tag>(peek()) != Tag::List) fail("a collection item without its property list", pos_);
                ++pos_;
                readProperties(item.properties);
                v.items.push_back(std::move(item));
            }
            ++pos_;
            break;
        }
        }
        return v;
    }

    std::span<const std::uint8_t> data_;
    std::size_t base_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

// Builds the stream in out_, enforcing the same limits the reader applies. A tree it accepts
// therefore reads back, and one the reader would refuse throws FormError here.
class StreamWriter {
public:
    // The signature goes out first, then the root object. out_ is moved out as the result.
    std::vector<std::uint8_t> finish(const FormObject& root) {
        for (char c : kSignature) out_.push_back(static_cast<std::uint8_t>(c));
        writeObject(root);
        return std::move(out_);
    }

private:
    class Level {
    public:
        // Objects, lists and collections count the same levels as in StreamReader, so any output
        // the writer finishes stays within the reader's depth limit.
        explicit Level(StreamWriter& w) : w_(w) {
            if (++w_.depth_ > kMaxFormDepth)
                throw FormError("Form stream: nesting deeper than " + text::decimal(kMaxFormDepth) + " levels cannot be read back");
        }
        ~Level() { --w_.depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        StreamWriter& w_;
    };

    void put(Tag tag) { out_.push_back(static_cast<std::uint8_t>(tag)); }

    // Writes the low size bytes of v in little-endian order. Negative values pass as their two's
    // complement.
    void little(std::uint64_t v, int size) {
        for (int i = 0; i < size; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }

    void raw(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }

    // One length byte limits short strings to 255 bytes. The error message quotes only the first
    // 40 bytes.
    void shortString(std::string_view s, const char* what) {
        if (s.size() > 255) throw FormError("Form stream: " + std::string(what) + " '" + std::string(s.substr(0, 40)) + "...' is longer than 255 bytes");
        out_.push_back(static_cast<std::uint8_t>(s.size()));
        raw(s);
    }

    // Long lengths are 4 bytes on the stream, so anything larger is refused and not truncated.
    void longLength(std::uint64_t length) {
        if (length > std::numeric_limits<std::uint32_t>::max()) throw FormError("Form stream: a value longer than 4 GB");
        little(length, 4);
    }

    // Picks the narrowest tag that holds v. For example, 100 becomes Int8 64, 200 becomes Int16 C8
    // 00, and -129 becomes Int16 7F FF. The reader sign-extends each back to the same value.
    void integer(std::int64_t v) {
        if (v >= INT8_MIN && v <= INT8_MAX) {
            put(Tag::Int8);
            little(static_cast<std::uint64_t>(v), 1);
        } else if (v >= INT16_MIN && v <= INT16_MAX) {
            put(Tag::Int16);
            little(static_cast<std::uint64_t>(v), 2);
        } else if (v >= INT32_MIN && v <= INT32_MAX) {
            put(Tag::Int32);
            little(static_cast<std::uint64_t>(v), 4);
        } else {
            put(Tag::Int64);
            little(static_cast<std::uint64_t>(v), 8);
        }
    }

    void writeObject(const FormObject& object) {
        Level level(*this);
        if (object.className.empty()) throw FormError("Form stream: object '" + object.name + "' has no class name");
        // Unknown flag bits are dropped, as the reader drops them.
        const std::uint8_t flags = object.flags & kKnownFlags;
        // A class name of 240 bytes or more would read as a prefix: give it an empty one.
        if (flags != 0 || object.className.size() >= kPrefixMark) {
            out_.push_back(static_cast<std::uint8_t>(kPrefixMark | flags));
            // smallInteger on the reader side takes only Int8, Int16 or Int32, so the child
            // position must fit 32 bits for integer() to choose one of those.
            if (flags & kObjectHasChildPosition) integer(object.childPosition);
        }
        shortString(object.className, "class name");
        shortString(object.name, "object name");
        writeProperties(object.properties);
        for (const auto& child : object.children) writeObject(child);
        out_.push_back(0);
    }

    void writeProperties(const std::vector<FormProperty>& properties) {
        for (const auto& p : properties) {
            // An empty name would write a 0 length byte, which the reader takes as the end of the
            // properties.
            if (p.name.empty()) throw FormError("Form stream: a property without a name");
            shortString(p.name, "property name");
            writeValue(p.value, false);
        }
        out_.push_back(0);
    }

    // inList is true only for list elements, where a Null type byte would end the list.
    void writeValue(const FormValue& v, bool inList) {
        switch (v.kind) {
        case ValueKind::Integer: integer(v.integer); break;
        case ValueKind::Extended: {
            put(Tag::Extended);
            std::uint8_t ext[10];
            doubleToExtended(v.number, ext);
            out_.insert(out_.end(), ext, ext + 10);
            break;
        }
        case ValueKind::Single: {
            // A finite value beyond float range is refused instead of becoming infinity.
            // Infinities and NaNs convert as they are.
            if (std::isfinite(v.number) && std::fabs(v.number) > std::numeric_limits<float>::max())
                throw FormError("Form stream: " + std::to_string(v.number) + " is out of range for a single");
            put(Tag::Single);
            little(std::bit_cast<std::uint32_t>(static_cast<float>(v.number)), 4);
            break;
        }
        case ValueKind::Double:
        case ValueKind::Date:
            put(v.kind == ValueKind::Double ? Tag::Double : Tag::Date);
            little(std::bit_cast<std::uint64_t>(v.number), 8);
            break;
        case ValueKind::Currency:
            put(Tag::Currency);
            little(static_cast<std::uint64_t>(v.integer), 8);
            break;
        case ValueKind::String:
            // Up to 255 bytes uses the short String form; anything longer uses LString with a
            // 4-byte length.
            if (v.text.size() <= 255) {
                put(Tag::String);
                shortString(v.text, "string");
            } else {
                put(Tag::LString);
                longLength(v.text.size());
                raw(v.text);
            }
            break;
        case ValueKind::WideString: {
            put(Tag::WString);
            // The length counts UTF-16 units, not bytes. Each unit goes out little-endian, as the
            // reader decodes it.
            const std::u16string wide = text::toUtf16(v.text);
            longLength(wide.size());
            for (char16_t c : wide) little(c, 2);
            break;
        }
        case ValueKind::Utf8String: {
            put(Tag::Utf8String);
            // The engine text is converted to UTF-8 through UTF-16, and the length is the UTF-8
            // byte count.
            const std::string utf8 = text::utf16ToUtf8(text::toUtf16(v.text));
            longLength(utf8.size());
            raw(utf8);
            break;
        }
        case ValueKind::Identifier:
            if (v.text.empty()) throw FormError("Form stream: an empty identifier");
            put(Tag::Ident);
            shortString(v.text, "identifier");
            break;
        // Any nonzero integer is written as True, so it reads back as 1.
        case ValueKind::Boolean: put(v.integer != 0 ? Tag::True : Tag::False); break;
        case ValueKind::Nil: put(Tag::Nil); break;
        case ValueKind::Null:
            if (inList) throw FormError("Form stream: Null cannot be a list element (it ends the list)");
            put(Tag::Null);
            break;
        case ValueKind::Set:
            put(Tag::Set);
            for (const auto& e : v.elements) {
                // An empty element would write the 0 length that ends the set.
                if (e.empty()) throw FormError("Form stream: an empty set element");
                shortString(e, "set element");
            }
            out_.push_back(0);
            break;
        case ValueKind::List: {
            Level level(*this);
            put(Tag::List);
            for (const auto& e : v.list) writeValue(e, true);
            out_.push_back(0);
            break;
        }
        case ValueKind::Collection: {
            Level level(*this);
            put(Tag::Collection);
            for (const auto& item : v.items) {
                // The index must fit 32 bits because the reader accepts only Int8, Int16 or Int32
                // there. integer() then picks the narrowest of these.
                if (item.index) {
                    if (*item.index < INT32_MIN || *item.index > INT32_MAX)
                        throw FormError("Form stream: item index " + text::decimal(*item.index) + " is out of range");
                    integer(*item.index);
                }
                // The List type byte is written even when an item has no index. The 0 from
                // writeProperties ends the item.
                put(Tag::List);
                writeProperties(item.properties);
            }
            out_.push_back(0);
            break;
        }
        case ValueKind::Binary:
            put(Tag::Binary);
            longLength(v.text.size());
            raw(v.text);
            break;
        }
    }

    std::vector<std::uint8_t> out_;
    int depth_ = 0;
};

} // namespace

// A bare stream is read with base 0, so error offsets count from its first byte.
FormObject ReadFormStream(std::span<const std::uint8_t> stream) { return StreamReader(stream, 0).readRoot(); }

// Reads a 16-bit resource header: type bytes FF 0A 00, a NUL-terminated name, 2 flag bytes and a
// 4-byte size, followed by the stream.
FormObject ReadComponentResource(std::span<const std::uint8_t> file) {
    // 0xFF: the type is given by number; 10: RT_RCDATA.
    if (file.size() < 3 || file[0] != 0xFF || file[1] != 0x0A || file[2] != 0x00) throw FormError(kInvalidFormat);
    // The name runs from offset 3 to its NUL. It is skipped without being checked.
    std::size_t pos = 3;
    while (pos < file.size() && file[pos] != 0) ++pos;
    if (pos == file.size()) throw FormError(std::string(kInvalidFormat) + ": the resource name at offset 3 is not terminated");
    ++pos;
    // pos is at most file.size() here, so the subtraction cannot wrap. The 6 bytes are the flags
    // and the size.
    if (file.size() - pos < 6)
        throw FormError(std::string(kInvalidFormat) + ": the resource header is cut short at offset " + text::decimal(static_cast<long long>(pos)));
    pos += 2;  // memory flags: not checked
    const std::uint32_t size = static_cast<std::uint32_t>(file[pos]) | static_cast<std::uint32_t>(file[pos + 1]) << 8 |
                               static_cast<std::uint32_t>(file[pos + 2]) << 16 | static_cast<std::uint32_t>(file[pos + 3]) << 24;
    const std::size_t sizeAt = pos;
    pos += 4;
    // The comparison is against the bytes that remain, never against pos + size, so a huge size
    // cannot overflow.
    if (size > file.size() - pos)
        throw FormError("Form resource: stream size " + text::decimal(size) + " at offset " + text::decimal(static_cast<long long>(sizeAt)) +
                        " exceeds the " + text::decimal(static_cast<long long>(file.size() - pos)) + " bytes that follow");
    // Only size bytes are given to the reader, and its base is the file offset so that errors
    // point into the file. For a 6-byte name, the stream starts at offset 3 + 7 + 2 + 4 = 16.
    return StreamReader(file.subspan(pos, size), pos).readRoot();
}

std::vector<std::uint8_t> WriteFormStream(const FormObject& root) { return StreamWriter().finish(root); }

std::vector<std::uint8_t> WriteComponentResource(const FormObject& root) {
    const std::vector<std::uint8_t> stream = WriteFormStream(root);
    // The type bytes match the three that ReadComponentResource requires.
    std::vector<std::uint8_t> out{0xFF, 0x0A, 0x00};
    // The name ends at a NUL, so a class name holding one is cut there (the name is not read).
    const std::string name = text::upper(std::string_view(root.className).substr(0, root.className.find('\0')));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    // The flags go out low byte first: 0x30, then 0x10.
    out.push_back(static_cast<std::uint8_t>(kResourceFlags & 0xFF));
    out.push_back(static_cast<std::uint8_t>(kResourceFlags >> 8));
    // The stream size is written as 4 little-endian bytes, as ReadComponentResource reads it back.
    const auto size = static_cast<std::uint32_t>(stream.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

} // namespace velmora::forms
