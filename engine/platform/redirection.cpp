// Switching the redirector off and back on around a command, or mapping its paths.
#include "platform/redirection.h"

#include "platform/path_names.h"
#include "platform/wow64_paths.h"

namespace velmora::platform {
namespace {

SystemFolders foldersOf(const SystemInfo& system) {
    return {system.windowsFolder(), system.systemFolder(), system.system32BitFolder()};
}

} // namespace

RedirectionScope::RedirectionScope(const SystemInfo& system, std::string_view platformMode)
    : system_(system), saved_(system.disableRedirection(platformMode)),
      mapsLike32BitProgram_(system.is64BitProcess() && platformMode == kPlatformWin32) {}

RedirectionScope::~RedirectionScope() {
    if (saved_) system_.revertRedirection(*saved_);
}

std::string RedirectionScope::path(std::string_view scriptPath) const {
    if (!mapsLike32BitProgram_) return std::string(scriptPath);
    return redirectedPath(scriptPath, foldersOf(system_));
}

std::string RedirectionScope::searchPath(std::string_view scriptPath) const {
    return redirectedSearchPath(scriptPath, foldersOf(system_));
}

std::string RedirectionScope::longPath(std::string_view scriptPath) const {
    if (!mapsLike32BitProgram_) return system_.longPath(std::string(scriptPath));
    // Component by component, each looked up where a redirected program's search would look.
    return platform::longPath(scriptPath, [this](const std::string& p) { return system_.storedName(searchPath(p)); });
}

std::string RedirectionScope::shortPath(std::string_view scriptPath) const {
    const std::string path(scriptPath);
    if (!mapsLike32BitProgram_) return system_.shortPath(path);
    const std::string reached = searchPath(path);
    if (reached == path) return system_.shortPath(path);
    // The last component as the system folder the search reaches names it, after the short form
    // of the folder as the script names it.
    const std::string folder = shortPath(std::string_view(path).substr(0, path.rfind('\\')));
    const std::string found = system_.shortPath(reached);
    const std::size_t name = found.rfind('\\');
    if (folder.empty() || name == std::string::npos) return {};
    return folder + found.substr(name);
}

} // namespace velmora::platform
