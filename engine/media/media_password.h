// The stored form of a media archive's password: the builder scrambles it into the payload's
// media password list, the engine unscrambles it before opening the archive.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Undoes the stored form: each character XOR its position (mod 256), then pairs of hexadecimal
// digits, low half first. An empty value gives an empty password; a value that is not of this
// form (odd length, a character that is not a hexadecimal digit) gives none.
std::optional<std::string> unscrambleMediaPassword(std::string_view stored);

// The stored form of a password, or none when it cannot travel on one payload line (the
// position mask would turn a digit into a line break). Letters are written in whichever case
// keeps the line whole.
std::optional<std::string> scrambleMediaPassword(std::string_view password);

} // namespace velmora
