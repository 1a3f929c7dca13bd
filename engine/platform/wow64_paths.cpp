// The WOW64 file-system redirector's path rules, as text.
#include "platform/wow64_paths.h"

#include "core/text.h"
#include "platform/file_utils.h"

#include <array>
#include <optional>

namespace velmora::platform {
namespace {

// The rest of path after folder ("" for the folder itself, else starting with a backslash);
// nullopt when path is not inside folder.
std::optional<std::string_view> restAfter(std::string_view path, std::string_view folder) {
    // Trimming the folder's backslash lets the check below demand the separator itself.
    const std::string bare = removeTrailingBackslash(folder);
    if (bare.empty() || !text::startsWithIgnoreCase(path, bare)) return std::nullopt;
    std::string_view rest = path.substr(bare.size());
    // A match that goes on with another character, as C:\Windows\System32x after
    // C:\Windows\System32, is a different folder.
    if (!rest.empty() && rest.front() != '\\') return std::nullopt;
    return rest;
}

bool isExemptFromRedirection(std::string_view rest) {
    // Each entry matches only a whole folder: \catroot matches \catroot and \catroot\x, but for
    // \catroot2 the separator test fails at its '2', so that path is only caught by its own entry.
    static constexpr std::array<std::string_view, 6> exempt = {
        "\\catroot", "\\catroot2", "\\driverstore", "\\drivers\\etc", "\\logfiles", "\\spool"};
    for (std::string_view folder : exempt) {
        if (!text::startsWithIgnoreCase(rest, folder)) continue;
        if (rest.size() == folder.size() || rest[folder.size()] == '\\') return true;
    }
    return false;
}

} // namespace

std::string redirectedPath(std::string_view path, const SystemFolders& folders) {
    const std::string wow = removeTrailingBackslash(folders.system32Bit);
    const std::string windows = removeTrailingBackslash(folders.windows);
    // Without a 32-bit system folder or a Windows folder there is nothing to map to, so the path
    // comes back as given.
    if (wow.empty() || windows.empty()) return std::string(path);

    // With System32 and SysWOW64 folders, C:\Windows\System32\x.dll gives rest \x.dll and becomes
    // C:\Windows\SysWOW64\x.dll, while C:\Windows\System32\spool\a stays as it is.
    if (const auto rest = restAfter(path, folders.system)) {
        if (isExemptFromRedirection(*rest)) return std::string(path);
        return wow + std::string(*rest);
    }
    if (const auto rest = restAfter(path, windows + "\\lastgood\\system32"))
        return windows + "\\lastgood\\SysWOW64" + std::string(*rest);
    if (const auto rest = restAfter(path, windows + "\\Sysnative"))
        return removeTrailingBackslash(folders.system) + std::string(*rest);
    // Only that exact file matches; any other path under the Windows folder falls through
    // unchanged.
    if (text::equalsIgnoreCase(path, windows + "\\regedit.exe")) return wow + "\\regedit.exe";
    return std::string(path);
}

std::string redirectedSearchPath(std::string_view path, const SystemFolders& folders) {
    // Only the text before the last backslash is mapped: for C:\Windows\System32\*.dll the folder
    // is mapped and \*.dll kept; for C:\Windows\System32 the folder is C:\Windows, which stays as
    // it is.
    const std::size_t slash = path.rfind('\\');
    if (slash == std::string_view::npos) return std::string(path);
    return redirectedPath(path.substr(0, slash), folders) + std::string(path.substr(slash));
}

} // namespace velmora::platform
