#include "platform/file_digest.h"

namespace velmora::platform {

// Native tools and tests have no need of it: no digest.
std::optional<std::string> sha256OfFile(const std::string&) { return std::nullopt; }

} // namespace velmora::platform
