// Small builders for page definitions in tests: a form tree written as nested calls.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "forms/form_object.h"

namespace velmora::test {

// Each builder default-constructs a FormValue, sets its kind, and fills only the field that kind
// reads; every other field keeps its default.
inline forms::FormValue str(std::string text) {
    forms::FormValue v;
    v.kind = forms::ValueKind::String;
    v.text = std::move(text);
    return v;
}
inline forms::FormValue num(std::int64_t value) {
    forms::FormValue v;
    v.kind = forms::ValueKind::Integer;
    v.integer = value;
    return v;
}
// An identifier uses the same text field as a string, so only kind tells ident("Left") apart from
// str("Left").
inline forms::FormValue ident(std::string name) {
    forms::FormValue v;
    v.kind = forms::ValueKind::Identifier;
    v.text = std::move(name);
    return v;
}
// The flag is kept in the integer field as 0 or 1; there is no separate boolean field.
inline forms::FormValue boolean(bool value) {
    forms::FormValue v;
    v.kind = forms::ValueKind::Boolean;
    v.integer = value;
    return v;
}
// Each item is wrapped by str, in the given order, so lines({"a","b"}) gives a List of two String
// values; an empty list gives a List with no elements.
inline forms::FormValue lines(std::initializer_list<std::string> items) {
    forms::FormValue v;
    v.kind = forms::ValueKind::List;
    for (const std::string& item : items) v.list.push_back(str(item));
    return v;
}
// The bytes travel in text; std::string keeps its own length, so embedded zero bytes survive.
inline forms::FormValue binary(std::string bytes) {
    forms::FormValue v;
    v.kind = forms::ValueKind::Binary;
    v.text = std::move(bytes);
    return v;
}

// Properties and children default to empty, so object("Form", "Main") is a leaf; nesting object
// calls in the children argument writes a whole tree.
inline forms::FormObject object(std::string className, std::string name,
                                std::vector<forms::FormProperty> properties = {},
                                std::vector<forms::FormObject> children = {}) {
    forms::FormObject o;
    o.className = std::move(className);
    o.name = std::move(name);
    o.properties = std::move(properties);
    o.children = std::move(children);
    return o;
}

} // namespace velmora::test
