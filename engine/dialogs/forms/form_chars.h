// Character conversions shared by the binary stream and the text form: UTF-8 and UTF-16 to and
// from the engine's single-byte text (core/text.h), a character without a single-byte form
// becoming '?'.
#pragma once

#include <string>
#include <string_view>

namespace velmora::forms::detail {

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD (and so '?' in single-byte text).
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view wide);
// True when the bytes are well-formed UTF-8 (plain ASCII included).
bool isUtf8(std::string_view bytes);

// UTF-16 to single-byte text. A character outside the basic plane (a surrogate pair) is one
// character and becomes one '?', as does any unit without a single-byte form.
std::string toSingleByte(std::u16string_view wide);

} // namespace velmora::forms::detail
