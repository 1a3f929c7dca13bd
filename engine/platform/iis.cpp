// The small rules both IIS implementations share.
#include "platform/iis.h"

namespace velmora::platform {

std::string virtualFolderPath(std::string_view folder) {
    return folder.empty() ? std::string("Root") : "Root/" + std::string(folder);
}

// Folds the version into one number: 7.0 gives 70, above 69, while 6.0 gives 60.
bool isIis7OrLater(std::uint32_t major, std::uint32_t minor) { return major * 10 + minor > 69; }

std::string wrapperLibraryPath(std::string_view supportDir) {
    std::string path(supportDir);
    // An empty support folder leaves only the library's bare file name.
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path + "ahadmin_wrapper.dll";
}

} // namespace velmora::platform
