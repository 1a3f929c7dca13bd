// A stored form as the component framework streams it: a tree of objects, each with its class,
// name, flags and properties in stream order. Both the binary stream (what the engine loads)
// and the readable text form (what authors write) convert to and from this tree, so one model
// serves the loader, the builder and `velmora-build dump`.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::forms {

// A form definition that cannot be read: damaged, truncated or not a form at all. The message
// is the one a user sees in the load error.
class FormError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The kinds of value the framework streams. The string kinds are kept apart so that a stream
// written back uses the kind it was read with.
enum class ValueKind : std::uint8_t {
    Integer,      // 8/16/32/64-bit on the stream; the narrowest that holds it on writing
    Extended,     // 80-bit float
    Single,
    Double,
    Currency,     // fixed point, 4 decimals
    Date,         // days since 1899-12-30 as a double
    String,       // single-byte text (short or long on the stream)
    WideString,   // UTF-16 on the stream
    Utf8String,
    Identifier,   // an enumeration value, a reference to another component, nil-free names
    Boolean,
    Nil,
    Null,         // a property's null (variant) value; never a list element, whose end it marks
    Set,
    List,
    Collection,
    Binary,       // e.g. Picture.Data, image lists
};

struct FormProperty;

// One item of a collection property: an optional index and its own properties.
struct CollectionItem {
    std::optional<std::int64_t> index;
    std::vector<FormProperty> properties;

    bool operator==(const CollectionItem&) const;
};

struct FormValue {
    ValueKind kind = ValueKind::Integer;
    std::int64_t integer = 0;          // Integer; Boolean as 0/1; Currency in 1/10000 units
    double number = 0;                 // Extended, Single, Double, Date
    // String kinds in the engine's single-byte text (Windows-1252 on the host, the system code
    // page on Windows; see core/text.h); Identifier; Binary's bytes.
    std::string text;
    std::vector<std::string> elements; // Set
    std::vector<FormValue> list;       // List
    std::vector<CollectionItem> items; // Collection

    bool isText() const {
        return kind == ValueKind::String || kind == ValueKind::WideString || kind == ValueKind::Utf8String;
    }
    // Every field equal; numbers by their bits, so a NaN read twice compares equal.
    bool operator==(const FormValue& other) const;
};

struct FormProperty {
    std::string name;   // dotted for nested objects: "Font.Name", "Picture.Data", "Lines.Strings"
    FormValue value;

    bool operator==(const FormProperty&) const = default;
};

// Object header flags (the stream's "inherited", "child position" and "inline" prefixes).
enum ObjectFlags : std::uint8_t { kObjectInherited = 1, kObjectHasChildPosition = 2, kObjectInline = 4 };

struct FormObject {
    std::string className;
    std::string name;
    std::uint8_t flags = 0;
    std::int32_t childPosition = 0;    // meaningful with kObjectHasChildPosition
    std::vector<FormProperty> properties;
    std::vector<FormObject> children;

    // The first property of that name (exact), or none.
    const FormValue* find(std::string_view property) const;

    bool operator==(const FormObject&) const = default;
};

// Nesting deeper than this is refused as damaged (a form has a handful of levels). Objects,
// lists and collections each count one level, in the binary stream and in the text form alike,
// so whatever one of them reads the other can hold.
inline constexpr int kMaxFormDepth = 64;

} // namespace velmora::forms
