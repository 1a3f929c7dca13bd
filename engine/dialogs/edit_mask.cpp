// Input masks: parsing and the editing rules of a box that shows its mask.
#include "dialogs/edit_mask.h"

#include <cctype>
#include <utility>

namespace velmora::dialogs {
namespace {

using Kind = MaskPosition::Kind;
using Case = MaskPosition::Case;

bool isFree(const MaskPosition& p) { return p.kind != Kind::Literal; }

// The character as the position keeps it; '\0' when it does not fit.
char fitted(const MaskPosition& p, char typed) {
    const unsigned char u = static_cast<unsigned char>(typed);
    // Letters of the code page's upper half count as letters, as a user typing a name expects.
    const bool letter = std::isalpha(u) || u >= 0xC0;
    const bool digit = std::isdigit(u) != 0;
    // Each fit test below sees the unsigned value, so a byte from the upper half reaches Kind::Any
    // as 0x80 or more and passes its u >= 0x20 test.
    bool fits = false;
    switch (p.kind) {
    case Kind::Digit: fits = digit; break;
    case Kind::DigitOrSign: fits = digit || typed == '+' || typed == '-'; break;
    case Kind::Letter: fits = letter; break;
    case Kind::AlphaNumeric: fits = letter || digit; break;
    case Kind::Any: fits = u >= 0x20; break;
    case Kind::Literal: break;
    }
    if (!fits) return '\0';
    // Case is forced only on ASCII letters; an upper-half letter is kept as typed even under '>'
    // or '<'.
    if (u < 0x80 && p.letterCase == Case::Upper) return static_cast<char>(std::toupper(u));
    if (u < 0x80 && p.letterCase == Case::Lower) return static_cast<char>(std::tolower(u));
    return typed;
}

// Returns positions.size() when no free position lies at or after from, which callers read as
// "past the end".
std::size_t nextFree(const EditMask& mask, std::size_t from) {
    while (from < mask.positions.size() && !isFree(mask.positions[from])) ++from;
    return from;
}

// Blanks the free positions in [from, to).
void blankRange(const EditMask& mask, MaskedEdit& edit, std::size_t from, std::size_t to) {
    // Literal positions inside the range keep their character, and the loop stops at the shown
    // text's end even if the range runs past it.
    for (std::size_t i = from; i < to && i < edit.shown.size(); ++i)
        if (isFree(mask.positions[i])) edit.shown[i] = mask.blank;
}

// The shown text always has one character per position.
MaskedEdit normalised(const EditMask& mask, MaskedEdit edit) {
    // A shown text of the wrong length is rebuilt through its value, so every editing call below
    // can index shown by position; the caret is then clamped to the end.
    if (edit.shown.size() != mask.positions.size()) edit.shown = MaskedDisplay(mask, MaskedValue(mask, edit.shown));
    if (edit.caret > edit.shown.size()) edit.caret = edit.shown.size();
    return edit;
}

} // namespace

EditMask ParseEditMask(std::string_view text) {
    EditMask mask;
    // The fields are split at the last two unescaped semicolons.
    std::vector<std::size_t> separators;
    // A backslash skips the character after it, so an escaped semicolon stays part of the mask
    // body.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == ';') separators.push_back(i);
    }
    std::string_view body = text;
    // With three or more separators the body ends at the second-to-last one, so earlier semicolons
    // become literal positions. Example: "!000;0;_" gives body "!000", literals not saved, blank
    // '_'.
    if (separators.size() >= 2) {
        const std::size_t first = separators[separators.size() - 2], second = separators.back();
        body = text.substr(0, first);
        mask.saveLiterals = text.substr(first + 1, second - first - 1) != "0";
        // No character after the last semicolon leaves the blank unset here.
        if (second + 1 < text.size()) mask.blank = text[second + 1];
    } else if (separators.size() == 1) {
        body = text.substr(0, separators[0]);
        mask.saveLiterals = text.substr(separators[0] + 1) != "0";
    }
    Case letterCase = Case::AsTyped;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char ch = body[i];
        MaskPosition p;
        switch (ch) {
        case '!': continue;   // right-aligned entry: the positions stay as they are
        case '>':
            letterCase = Case::Upper;
            continue;
        case '<':
            if (i + 1 < body.size() && body[i + 1] == '>') {
                ++i;
                letterCase = Case::AsTyped;
            } else {
                letterCase = Case::Lower;
            }
            continue;
        case '\\':
            // A trailing lone backslash adds no position.
            if (++i >= body.size()) continue;
            p.literal = body[i];
            break;
        case 'L': case 'l': p.kind = Kind::Letter; p.required = ch == 'L'; break;
        case 'A': case 'a': p.kind = Kind::AlphaNumeric; p.required = ch == 'A'; break;
        case 'C': case 'c': p.kind = Kind::Any; p.required = ch == 'C'; break;
        case '0': case '9': p.kind = Kind::Digit; p.required = ch == '0'; break;
        case '#': p.kind = Kind::DigitOrSign; break;
        case '_': p.literal = ' '; break;
        default: p.literal = ch; break;
        }
        // The case set by '>', '<' or "<>" applies to every later position until changed again.
        p.letterCase = letterCase;
        mask.positions.push_back(p);
    }
    // A blank still at '\0' falls back to '_'.
    if (mask.blank == '\0') mask.blank = '_';
    return mask;
}

std::string MaskedDisplay(const EditMask& mask, std::string_view value) {
    std::string shown;
    std::size_t next = 0;   // the value's next character (literals not saved)
    for (std::size_t i = 0; i < mask.positions.size(); ++i) {
        const MaskPosition& p = mask.positions[i];
        if (!isFree(p)) {
            shown += p.literal;
            continue;
        }
        char ch = ' ';
        // Saved literals mean the value lines up with positions one to one; otherwise only free
        // positions consume value characters. Example: "(000)" without saved literals and value
        // "12" shows "(12_)".
        if (mask.saveLiterals) ch = i < value.size() ? value[i] : ' ';
        else if (next < value.size()) ch = value[next++];
        // A space or a character the position refuses is shown as the blank.
        const char kept = ch == ' ' ? '\0' : fitted(p, ch);
        shown += kept ? kept : mask.blank;
    }
    return shown;
}

std::string MaskedValue(const EditMask& mask, std::string_view shown) {
    std::string value;
    for (std::size_t i = 0; i < mask.positions.size(); ++i) {
        const MaskPosition& p = mask.positions[i];
        if (!isFree(p)) {
            if (mask.saveLiterals) value += p.literal;
            continue;
        }
        const char ch = i < shown.size() ? shown[i] : mask.blank;
        // Blanks turn back into spaces, so "(12_)" without saved literals yields "12 ".
        value += ch == mask.blank ? ' ' : ch;
    }
    return value;
}

MaskedEdit SelectAt(const EditMask& mask, MaskedEdit edit, std::size_t caret) {
    edit = normalised(mask, std::move(edit));
    edit.caret = nextFree(mask, caret);
    // The selection covers the one free character at the caret, or nothing when the caret has
    // passed the last free position.
    edit.selectionLength = edit.caret < edit.shown.size() ? 1 : 0;
    return edit;
}

MaskedEdit TypeIntoMask(const EditMask& mask, MaskedEdit edit, char typed) {
    edit = normalised(mask, std::move(edit));
    const std::size_t at = nextFree(mask, edit.caret);
    // A caret after the last free position, or a character that does not fit, leaves the edit and
    // its selection unchanged.
    if (at >= edit.shown.size()) return edit;
    const char kept = fitted(mask.positions[at], typed);
    if (!kept) return edit;
    // A wider selection is blanked from the caret before the typed character lands at its first
    // free position.
    if (edit.selectionLength > 1) blankRange(mask, edit, edit.caret, edit.caret + edit.selectionLength);
    edit.shown[at] = kept;
    return SelectAt(mask, std::move(edit), at + 1);
}

MaskedEdit BackspaceInMask(const EditMask& mask, MaskedEdit edit) {
    edit = normalised(mask, std::move(edit));
    const std::size_t caret = edit.caret;
    if (edit.selectionLength > 1) {
        blankRange(mask, edit, caret, caret + edit.selectionLength);
        return SelectAt(mask, std::move(edit), caret);
    }
    std::size_t at = caret;
    while (at > 0 && !isFree(mask.positions[at - 1])) --at;
    if (at == 0) return SelectAt(mask, std::move(edit), caret);
    // Example: "(12_)" with the caret at 3 blanks position 2, giving "(1__)" with position 2
    // selected.
    edit.shown[at - 1] = mask.blank;
    return SelectAt(mask, std::move(edit), at - 1);
}

MaskedEdit DeleteInMask(const EditMask& mask, MaskedEdit edit) {
    edit = normalised(mask, std::move(edit));
    const std::size_t caret = edit.caret;
    // Characters after the deleted ones do not shift left; a caret on a literal blanks nothing and
    // only moves the selection to the next free position.
    blankRange(mask, edit, caret, caret + (edit.selectionLength > 1 ? edit.selectionLength : 1));
    return SelectAt(mask, std::move(edit), caret);
}

} // namespace velmora::dialogs
