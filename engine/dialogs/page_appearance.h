// How a page's controls look, read from the model: colours given by identifier or number, the
// font each control inherits or sets, and the background a control paints (see-through kinds
// take their parent's). The window layer turns these values into brushes and fonts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dialogs/control_model.h"

namespace velmora::dialogs {

struct PageColor {
    enum class Kind : std::uint8_t {
        System,    // value: a system colour index (COLOR_BTNFACE is 15)
        Rgb,       // value: 0x00BBGGRR
        None,      // clNone: nothing painted
        Default,   // clDefault: the control's own default
    };
    Kind kind = Kind::System;
    std::uint32_t value = 0;

    bool operator==(const PageColor&) const = default;
};

// A colour as a property holds it: an identifier ("clBtnFace", "clRed"), or a number in decimal
// or "$" hexadecimal, where a high byte of 0xFF marks a system colour. None when it is neither.
std::optional<PageColor> ParseColor(std::string_view text);

struct PageFont {
    std::string name = "MS Sans Serif";
    int height = -11;              // as a font request: negative is the character height in pixels
    bool bold = false, italic = false, underline = false, strikeOut = false;
    int charset = 1;               // DEFAULT_CHARSET
    PageColor color{PageColor::Kind::System, 8};   // clWindowText

    bool operator==(const PageFont&) const = default;
};

// The font a control shows: its parent's (up to the page's), overridden by whatever of its own
// Font the definition stores. A control that stores no Font therefore follows its parent.
PageFont ResolveFont(const Control& control);

// The colour a control's background is painted with. Labels, check boxes, radio buttons, static
// texts and group boxes that keep their class's default colour show their parent's background
// (a label on a white header is white), as the framework's parent colour does.
PageColor BackgroundColor(const Control& control);

} // namespace velmora::dialogs
