/*
 * Checks whether a chosen path can be passed on unchanged and words the refusal when it cannot.
 * pathFault strips a "\\?\" or "\\.\" prefix, refuses any '?', then walks each separator-delimited
 * component and refuses the first one that ends in a dot or a blank. pathRefusal turns each fault
 * into its message.
 */
#include "platform/path_handoff.h"

namespace velmora::platform {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string_view withoutDevicePrefix(std::string_view path) {
    for (std::string_view prefix : {R"(\\?\)", R"(\\.\)"})
        if (path.starts_with(prefix)) return path.substr(prefix.size());
    return path;
}

bool endsInDotOrBlank(std::string_view component) {
    if (component.empty() || component == "." || component == "..") return false;
    return component.back() == '.' || component.back() == ' ';
}

} // namespace

PathFault pathFault(std::string_view path) {
    path = withoutDevicePrefix(path);
    if (path.find('?') != std::string_view::npos) return PathFault::OutsideCodePage;
    std::size_t start = 0;
    // The <= also visits the text after the last separator: for "C:\A \B" the components are "C:",
    // "A " and "B", and "A " is refused.
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !isSeparator(path[end])) ++end;
        if (endsInDotOrBlank(path.substr(start, end - start))) return PathFault::TrailingDotOrBlank;
        start = end + 1;
    }
    return PathFault::None;
}

std::string pathRefusal(std::string_view path, PathFault fault) {
    const std::string folder = "The folder \"" + std::string(path) + "\" cannot be used: ";
    switch (fault) {
    case PathFault::None: break;
    case PathFault::OutsideCodePage:
        return folder + "its name has characters the system's code page cannot express. Please choose another folder.";
    case PathFault::TrailingDotOrBlank:
        return folder + "a folder name in it ends in a dot or a blank. Please choose another folder.";
    }
    // None gives the empty message.
    return {};
}

} // namespace velmora::platform
