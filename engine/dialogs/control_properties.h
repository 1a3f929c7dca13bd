// The published properties of each control class: what a definition may set, what rules read
// and assign by name, and what a property holds when the definition leaves it at its default.
// Values travel in the property inspector's text form: booleans "True"/"False", enumerations
// and colours by identifier, integers in decimal, texts unchanged.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "dialogs/control_classes.h"

namespace velmora::dialogs {

enum class PropertyType : std::uint8_t {
    Boolean,
    Integer,
    Enumeration,   // an identifier ("ssVertical", "clBtnFace"); colours may also be decimal
    Text,
    Set,           // "[akLeft,akTop]"
    Strings,       // a string list (Lines, Items): the inspector shows "(TStrings)"
    Object,        // a nested object (Font, Picture): its parts are design data ("(TFont)")
    Reference,     // another component of the form, by name
};

struct PropertyDef {
    std::string name;
    PropertyType type;
    std::string defaultText;   // the value when the definition does not store one
};

// The published properties of a class, in the order the inspector lists them.
std::span<const PropertyDef> PublishedProperties(ControlClass kind);

// Whether text is a valid inspector value for the type; canonical receives the stored form
// ("true" gives "True", "0010" gives "10").
bool NormalizePropertyText(PropertyType type, std::string_view text, std::string& canonical);

} // namespace velmora::dialogs
