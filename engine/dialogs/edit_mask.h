// Input masks of masked edit boxes ("!>LL-0000;1;_"): the mask's positions, the text a box
// shows for a value (blanks where nothing is typed yet), the value a shown text stands for, and
// what typing, Backspace and Delete do to the shown text. Without windows, so the rules are
// tested natively; the page window feeds keys through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::dialogs {

struct MaskPosition {
    enum class Kind : std::uint8_t { Literal, Digit, DigitOrSign, Letter, AlphaNumeric, Any };
    enum class Case : std::uint8_t { AsTyped, Upper, Lower };
    Kind kind = Kind::Literal;
    char literal = ' ';     // Literal: the character shown and kept
    bool required = false;  // informative: a box does not refuse to be left half filled
    Case letterCase = Case::AsTyped;
};

struct EditMask {
    std::vector<MaskPosition> positions;
    bool saveLiterals = true;   // the value keeps the literal characters
    char blank = '_';           // shown where nothing is typed yet

    bool empty() const { return positions.empty(); }
};

// "mask;save-literals;blank": 0 as the second field leaves literals out of the value; the third
// field's first character is the blank. An empty text is no mask at all.
EditMask ParseEditMask(std::string_view text);

// The text a box shows for a value: literals in place, the value's characters in the free
// positions (in order without saved literals, position by position with them), blanks elsewhere.
std::string MaskedDisplay(const EditMask& mask, std::string_view value);
// The value a shown text stands for: blanks become spaces; literals only when they are saved.
std::string MaskedValue(const EditMask& mask, std::string_view shown);

struct MaskedEdit {
    std::string shown;
    std::size_t caret = 0;            // where the selection starts
    std::size_t selectionLength = 0;  // 1 on a free position waiting for a character, 0 at the end
};

// Typing a character at the caret (a selection is cleared first): the first free position from
// there takes it when the character fits the position (case converted); the caret moves to the
// next free position. A character that does not fit changes nothing.
MaskedEdit TypeIntoMask(const EditMask& mask, MaskedEdit edit, char typed);
// Backspace: the selection's free positions blanked, or the free position before the caret.
MaskedEdit BackspaceInMask(const EditMask& mask, MaskedEdit edit);
// Delete: the selection's free positions blanked, or the free position at the caret.
MaskedEdit DeleteInMask(const EditMask& mask, MaskedEdit edit);
// The selection a box puts on a caret position: the free position there (or the next one).
MaskedEdit SelectAt(const EditMask& mask, MaskedEdit edit, std::size_t caret);

} // namespace velmora::dialogs
