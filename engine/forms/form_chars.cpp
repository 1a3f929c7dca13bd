/*
 * Turns UTF-16 into the engine's single-byte text by replacing surrogates with '?' and passing the
 * rest to text::fromUtf16.
 */
#include "forms/form_chars.h"

#include <cstdint>

#include "core/text.h"
#include "core/unicode.h"

namespace velmora::forms::detail {
std::string toSingleByte(std::u16string_view wide) {
    std::u16string units;
    units.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char16_t w = wide[i];
        // A high surrogate followed by a low one counts as one character. For example, D83D DE00
        // gives a single '?', not two.
        if (w >= 0xD800 && w <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            units.push_back(u'?');
            ++i;
        } else if (w >= 0xD800 && w <= 0xDFFF) {
            units.push_back(u'?');
        } else {
            units.push_back(w);
        }
    }
    return text::fromUtf16(units);
}

} // namespace velmora::forms::detail
