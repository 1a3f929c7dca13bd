// The SHA-256 digest of a file, in lower-case hexadecimal; none when the file cannot be read
// or the system offers no SHA-256 (Windows: bcrypt.dll from the system folder).
#pragma once

#include <optional>
#include <string>

namespace velmora::platform {

std::optional<std::string> sha256OfFile(const std::string& path);

} // namespace velmora::platform
