/*
 * Resolves a project path: backslashes become slashes, and a relative path is joined onto the base
 * folder when one is set.
 */
#include "builder/project_paths.h"

#include <algorithm>
#include <filesystem>

namespace velmora::builder {

std::string projectPath(const BuildInputs& in, const std::string& path) {
    std::string portable = path;
    std::replace(portable.begin(), portable.end(), '\\', '/');
    const std::filesystem::path p = portable;
    return p.is_absolute() || in.baseDir.empty() ? portable : (std::filesystem::path(in.baseDir) / p).string();
}

} // namespace velmora::builder
