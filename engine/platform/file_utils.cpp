// Path text helpers (no file system access).
#include "platform/file_utils.h"

namespace velmora::platform {
namespace {

std::size_t nameStart(std::string_view path) {
    // A ':' counts as a separator too, so "C:name" splits after the drive just as a backslash or
    // slash would.
    const std::size_t sep = path.find_last_of("\\/:");
    // Index just past the last separator, or 0 when there is none: "C:\Apps\a.txt" gives 8, where
    // "a.txt" starts.
    return sep == std::string_view::npos ? 0 : sep + 1;
}

} // namespace

std::string addTrailingBackslash(std::string_view path) {
    std::string out(path);
    // An empty path stays empty instead of becoming a lone backslash.
    if (!out.empty() && out.back() != '\\') out += '\\';
    return out;
}

std::string removeTrailingBackslash(std::string_view path) {
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    return std::string(path);
}

std::string extension(std::string_view path) {
    const std::string_view name = path.substr(nameStart(path));
    // Searching only the name part keeps a dot in a folder ("C:\v1.2\readme") from yielding an
    // extension.
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string nameWithoutExtension(std::string_view path) {
    std::string name(path.substr(nameStart(path)));
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return name;
    // The first occurrence of the extension text (dot included) is what goes.
    const std::string ext = name.substr(dot);
    name.erase(name.find(ext), ext.size());
    return name;
}

std::string fileNamePart(std::string_view path) { return std::string(path.substr(nameStart(path))); }
std::string folderPart(std::string_view path) { return std::string(path.substr(0, nameStart(path))); }

std::string driveRoot(std::string_view path) {
    // A ':' as second character marks a drive letter: "C:\Apps\Tool" gives "C:\".
    if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2)) + "\\";
    if (path.substr(0, 2) == "\\\\") {
        const std::size_t server = path.find('\\', 2);
        // In "\\srv\share\dir" the server ends at index 5 and the share at 11, giving
        // "\\srv\share\"; without both separators the whole path is kept.
        const std::size_t share = server == std::string_view::npos ? server : path.find('\\', server + 1);
        return addTrailingBackslash(share == std::string_view::npos ? path : path.substr(0, share));
    }
    // A relative path such as "Apps" comes back as "Apps\".
    return addTrailingBackslash(path);
}

} // namespace velmora::platform
