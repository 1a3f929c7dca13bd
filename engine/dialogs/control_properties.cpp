/*
 * Expands each control kind's compact property rows into lists of published properties (name, type
 * and default), and checks inspector text against a property's type. PublishedProperties builds
 * the lists for every class on its first call into one static table; every later call returns a
 * view into it. NormalizePropertyText does not use the table. It writes its canonical form only
 * when it accepts the text, and leaves the output untouched otherwise.
 */
#include "dialogs/control_properties.h"

#include <array>
#include <vector>

#include "dialogs/control_kinds.h"

#include "core/integers.h"
#include "core/text.h"

namespace velmora::dialogs {
namespace {

// The groups of a kind's row expanded; see control_kinds.cpp for their form.
std::vector<PropertyDef> expand(std::span<const std::string_view> groups) {
    std::vector<PropertyDef> out;
    for (std::string_view group : groups) {
        std::size_t pos = 0;
        while (pos < group.size()) {
            // Items are split at single blanks, so a run of blanks yields empty items, which are
            // skipped below.
            std::size_t end = group.find(' ', pos);
            if (end == std::string_view::npos) end = group.size();
            const std::string_view item = group.substr(pos, end - pos);
            pos = end + 1;
            if (item.empty()) continue;
            const std::size_t colon = item.find(':');
            // The default starts after the first '=' that follows the colon. For example,
            // "Caption:T=Label1" gives the name Caption, the letter T and the default "Label1"; an
            // unlisted letter such as T falls to the default branch and stays Text.
            const std::size_t equals = item.find('=', colon);
            PropertyDef def{std::string(item.substr(0, colon)), PropertyType::Text, ""};
            switch (item[colon + 1]) {
            case 'B': def.type = PropertyType::Boolean; def.defaultText = "False"; break;
            case 'I': def.type = PropertyType::Integer; def.defaultText = "0"; break;
            case 'E': def.type = PropertyType::Enumeration; break;
            case 'S': def.type = PropertyType::Set; def.defaultText = "[]"; break;
            case 'L': def.type = PropertyType::Strings; def.defaultText = "(TStrings)"; break;
            case 'O': def.type = PropertyType::Object; break;
            case 'R': def.type = PropertyType::Reference; break;
            default: break;
            }
            // An object's default is built from its own name, so "Font:O" gives "(TFont)". An
            // explicit "=..." still wins because the next line runs afterwards.
            if (def.type == PropertyType::Object) def.defaultText = "(T" + def.name + ")";
            if (equals != std::string_view::npos) def.defaultText = std::string(item.substr(equals + 1));
            // A name seen again, in the same or a later group, overwrites the earlier entry in
            // place. The property keeps its first position in the inspector order but takes the
            // newest type and default.
            bool replaced = false;
            for (PropertyDef& existing : out)
                if (existing.name == def.name) {
                    existing = def;
                    replaced = true;
                }
            if (!replaced) out.push_back(std::move(def));
        }
    }
    return out;
}

} // namespace

std::span<const PropertyDef> PublishedProperties(ControlClass kind) {
    static const auto table = [] {
        // One slot per class value from 0 to kRegisteredClassCount, indexed directly by the enum's
        // numeric value.
        std::array<std::vector<PropertyDef>, kRegisteredClassCount + 1> out;
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = expand(KindOf(static_cast<ControlClass>(i)).properties);
            // Blanks inside a default are written "\ ".
            for (PropertyDef& def : out[i]) {
                std::string unescaped;
                for (std::size_t k = 0; k < def.defaultText.size(); ++k) {
                    // Only a backslash directly followed by a blank is dropped; the blank is kept,
                    // and any other backslash stays.
                    if (def.defaultText[k] == '\\' && k + 1 < def.defaultText.size() && def.defaultText[k + 1] == ' ')
                        continue;
                    unescaped += def.defaultText[k];
                }
                def.defaultText = std::move(unescaped);
            }
        }
        return out;
    }();
    // The span points into the static table, so it stays valid for the rest of the program.
    return table[static_cast<std::size_t>(kind)];
}

bool NormalizePropertyText(PropertyType type, std::string_view text, std::string& canonical) {
    switch (type) {
    case PropertyType::Boolean:
        // Matched ignoring case, stored with the inspector's capitals.
        if (text::equalsIgnoreCase(text, "True")) canonical = "True";
        else if (text::equalsIgnoreCase(text, "False")) canonical = "False";
        else return false;
        return true;
    case PropertyType::Integer: {
        const auto value = parseInt64(text);
        if (!value) return false;
        canonical = text::decimal(*value);
        return true;
    }
    case PropertyType::Enumeration:
    case PropertyType::Reference:
        // Identifiers may not contain blanks, tabs or line breaks. A reference may be empty; an
        // enumeration may not.
        if (text.find_first_of(" \t\r\n") != std::string_view::npos) return false;
        if (type == PropertyType::Enumeration && text.empty()) return false;
        canonical = std::string(text);
        return true;
    case PropertyType::Set:
        // Only the brackets are checked, not the members: "[]" and "[akLeft,akTop]" pass, while
        // "akLeft" fails.
        if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
        canonical = std::string(text);
        return true;
    case PropertyType::Text:
        canonical = std::string(text);
        return true;
    case PropertyType::Strings:
    case PropertyType::Object:
        return false;   // edited through their own editors, never as one text
    }
    // Reached only for a value outside the listed types.
    return false;
}

} // namespace velmora::dialogs
