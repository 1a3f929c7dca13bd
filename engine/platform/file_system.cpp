// The parts of FileSystem that follow from its other operations.
#include "platform/file_system.h"

namespace velmora {

bool FileSystem::CreateFolders(const std::string& path) {
    // Each prefix that ends before a separator is one level; a drive ("C:") or the root of a
    // share ("\\server\share") is never created.
    std::size_t start = 0;
    if (path.size() >= 2 && path[1] == ':') start = 2;
    if (path.rfind("\\\\", 0) == 0) {
        const std::size_t server = path.find('\\', 2);
        const std::size_t share = server == std::string::npos ? std::string::npos : path.find('\\', server + 1);
        if (share == std::string::npos) return FolderExists(path);
        start = share;
    }
    for (std::size_t at = start; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '\\' && path[at] != '/') continue;
        if (at == 0 || path[at - 1] == '\\' || path[at - 1] == '/' || (at == 2 && path[1] == ':')) continue;
        const std::string level = path.substr(0, at);
        if (!FolderExists(level) && !CreateFolder(level)) return false;
    }
    return true;
}

// Stand-ins built on the other operations, for file systems without access lists (fakes):
// a name counts as taken when anything of that name exists.
std::optional<std::string> FileSystem::CreatePrivateFolder(const std::string& parent, const platform::PrivateName& name) {
    if (parent.empty()) return std::nullopt;
    const std::string base = parent.back() == '\\' ? parent : parent + "\\";
    const auto made = platform::createUnderFreeName(name, [&](const std::string& candidate) {
        if (FolderExists(base + candidate) || FileExists(base + candidate)) return platform::CreateAttempt::NameTaken;
        return CreateFolder(base + candidate) ? platform::CreateAttempt::Created : platform::CreateAttempt::Failed;
    });
    if (!made) return std::nullopt;
    return base + *made + "\\";
}

bool FileSystem::WritePrivateFile(const std::string& path, std::string_view bytes) {
    if (FileExists(path) || FolderExists(path)) return false;
    return WriteWholeFile(path, bytes);
}

FolderTrust secureFolderWithMarkers(FileSystem& files, const std::string& folder, const std::string& marker) {
    std::string path = folder;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    const std::size_t parent = path.find_last_of("\\/");
    if (parent != std::string::npos && !files.CreateFolders(path.substr(0, parent + 1))) return FolderTrust::Refused;
    const FolderTrust trust = files.SecureFolder(path);
    if (trust != FolderTrust::Resecured) return trust;
    for (const std::string& name : files.FolderNames(path)) {
        const std::string file = path + "\\" + name + "\\" + marker;
        files.RemoveFile(file);
        if (files.FileExists(file)) return FolderTrust::Refused;
    }
    return trust;
}

} // namespace velmora

