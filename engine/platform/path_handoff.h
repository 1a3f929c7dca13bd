// Whether a folder the user or the script chose can be handed on (to the installer, to the
// file system) exactly as written. The engine's texts are single-byte: a character the code
// page cannot express has already become '?' on its way in (the wide interfaces are converted
// without best fit), and the system quietly drops dots and blanks at the end of a name, so
// either would make the engine work on a folder other than the one chosen. Such a path is
// refused with a message naming it, never altered.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::platform {

enum class PathFault : std::uint8_t {
    None,
    OutsideCodePage,      // a '?': a character the code page could not express was replaced
    TrailingDotOrBlank,   // a component ends in '.' or ' ' ("C:\App\Sub...", "C:\App \Sub")
};

// The first fault of the path, or None. The components "." and ".." and the prefixes "\\?\"
// and "\\.\" are part of the path syntax, not faults.
PathFault pathFault(std::string_view path);

// The message that refuses the folder for its fault (None: empty).
std::string pathRefusal(std::string_view path, PathFault fault);

} // namespace velmora::platform
