// The single-byte form of stored wide text, shared by the binary stream and the text form
// (UTF-8 and UTF-16 themselves are core/unicode.h): a character without one becomes '?'.
#pragma once

#include <string>
#include <string_view>

namespace velmora::forms::detail {

// UTF-16 to single-byte text. A character outside the basic plane (a surrogate pair) is one
// character and becomes one '?', as does any unit without a single-byte form.
std::string toSingleByte(std::u16string_view wide);

} // namespace velmora::forms::detail
