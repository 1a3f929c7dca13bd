#include "script/commands/programs.h"

#include <array>

namespace velmora::commands::programs {

std::string programFolder(std::string_view program) {
    const std::size_t slash = program.find_last_of('\\');
    return slash == std::string_view::npos ? std::string() : std::string(program.substr(0, slash + 1));
}

std::optional<std::intptr_t> firstMatchingWindow(const std::vector<TopWindow>& windows, std::string_view title,
                                                 std::string_view className) {
    if (title.empty() && className.empty()) return std::nullopt;
    for (const TopWindow& w : windows)
        if (w.title.find(title) != std::string::npos && w.className.find(className) != std::string::npos) return w.handle;
    return std::nullopt;
}

std::uint32_t messageBoxFlags(std::int32_t icon, std::int32_t buttons) {
    // MB_ICONINFORMATION, MB_ICONQUESTION, MB_ICONWARNING, MB_ICONERROR.
    constexpr std::array<std::uint32_t, 4> kIcons{0x40, 0x20, 0x30, 0x10};
    // MB_ABORTRETRYIGNORE, MB_OK, MB_OKCANCEL, MB_RETRYCANCEL, MB_YESNO, MB_YESNOCANCEL.
    constexpr std::array<std::uint32_t, 6> kButtons{2, 0, 1, 5, 4, 3};
    std::uint32_t flags = 0;
    if (icon >= 0 && icon < static_cast<std::int32_t>(kIcons.size())) flags |= kIcons[static_cast<std::size_t>(icon)];
    if (buttons >= 0 && buttons < static_cast<std::int32_t>(kButtons.size()))
        flags |= kButtons[static_cast<std::size_t>(buttons)];
    return flags;
}

std::string buttonName(int button) {
    // IDOK (1) ... IDNO (7).
    constexpr std::array<const char*, 7> kNames{"OK", "CANCEL", "ABORT", "RETRY", "IGNORE", "YES", "NO"};
    return button >= 1 && button <= 7 ? kNames[static_cast<std::size_t>(button - 1)] : "";
}

bool retryWithoutOwner(const MessageAnswer& answer) {
    constexpr std::uint32_t kInvalidWindowHandle = 1400, kProcedureNotFound = 127;
    return answer.button == 0 && (answer.error == kInvalidWindowHandle || answer.error == kProcedureNotFound);
}

} // namespace velmora::commands::programs
