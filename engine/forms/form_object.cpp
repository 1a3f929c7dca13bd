/*
 * Equality and lookup for the stored form tree. find scans the properties in stream order and
 * returns the first exact match.
 */
#include "forms/form_object.h"

#include <bit>

namespace velmora::forms {

bool FormValue::operator==(const FormValue& other) const {
    // Numbers are compared by their bits, so 0.0 and -0.0 compare unequal.
    return kind == other.kind && integer == other.integer &&
           std::bit_cast<std::uint64_t>(number) == std::bit_cast<std::uint64_t>(other.number) &&
           text == other.text && elements == other.elements && list == other.list && items == other.items;
}

bool CollectionItem::operator==(const CollectionItem& other) const {
    return index == other.index && properties == other.properties;
}

const FormValue* FormObject::find(std::string_view property) const {
    for (const auto& p : properties)
        if (p.name == property) return &p.value;
    return nullptr;
}

} // namespace velmora::forms
