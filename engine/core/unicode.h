// UTF-8 and UTF-16, for the places where text leaves the engine's single-byte world: stored
// forms, archive names written to a native file system. Malformed input becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace velmora::text {

std::u16string utf8ToUtf16(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view wide);
// True when the bytes are well-formed UTF-8 (plain ASCII included).
bool isUtf8(std::string_view bytes);

} // namespace velmora::text
