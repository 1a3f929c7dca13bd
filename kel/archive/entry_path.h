// Where an entry may be written: its stored name split into path components that cannot lead
// outside the output folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::kel {

using RelativePath = std::vector<std::u16string>;

// Splits a stored name at '/' and '\'. Throws KelError(UnsafePath) for a name that is absolute
// (leading separator, which covers UNC paths), carries a drive or stream (':'), or has a
// component ending in a dot or blank (which covers "..") or naming a device (CON, PRN, AUX,
// NUL, COM1-9, LPT1-9, with or without an extension). Empty and "." components are dropped.
RelativePath safeRelativePath(std::u16string_view name);

} // namespace velmora::kel
