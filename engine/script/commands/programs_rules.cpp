/*
 * Pure rules of the program and message commands: script values become a working folder, command
 * line, environment block, show mode, balloon setting, Run-key entry, chosen window or message box
 * flags, and a box's answer becomes a button name or a retry decision. No function keeps state or
 * calls the system, so each result depends on its arguments alone.
 */
#include "script/commands/programs.h"

#include <algorithm>
#include <array>

#include "core/integers.h"

namespace velmora::commands::programs {

// Only backslashes count, so "C:/Tools/app.exe" gives an empty folder.
std::string programFolder(std::string_view program) {
    const std::size_t slash = program.find_last_of('\\');
    return slash == std::string_view::npos ? std::string() : std::string(program.substr(0, slash + 1));
}

// The 3 reserved characters are the two quotes and the blank; empty parameters still leave that
// trailing blank.
std::string quotedCommandLine(std::string_view program, std::string_view parameters) {
    std::string line;
    line.reserve(program.size() + parameters.size() + 3);
    line.append("\"").append(program).append("\" ").append(parameters);
    return line;
}

std::string environmentBlock(std::string_view lines) {
    std::string block;
    std::size_t start = 0;
    // Running while start equals the size reads a last line without CR LF; after it start passes
    // the size by two and the loop stops. "A=1\r\n\r\nB=2" gives A=1, zero, B=2, zero, zero.
    while (start <= lines.size()) {
        std::size_t end = lines.find("\r\n", start);
        if (end == std::string_view::npos) end = lines.size();
        const std::string_view line = lines.substr(start, end - start);
        if (!line.empty()) block.append(line).push_back('\0');
        start = end + 2;
    }
    if (!block.empty()) block.push_back('\0');
    return block;
}

// Relies on the enumerators following the script's order 0-4, so the number converts straight to
// ShowMode.
ShowMode showModeOf(std::int32_t mode) {
    return mode >= 0 && mode <= static_cast<std::int32_t>(ShowMode::MinimizedNoActivate) ? static_cast<ShowMode>(mode)
                                                                                         : ShowMode::Normal;
}

BalloonIcon balloonIconOf(std::int32_t icon) {
    switch (icon) {
    case 1: return BalloonIcon::Warning;
    case 2: return BalloonIcon::Error;
    default: return BalloonIcon::Information;
    }
}

std::uint32_t balloonTimeout(std::string_view seconds) {
    constexpr std::int32_t kDefault = 10, kShortest = 10, kLongest = 30;
    // "45" becomes 30000 and "3" becomes 10000; kDefault applies only when parseInt32 gives no
    // value.
    const std::int32_t s = std::clamp(parseInt32(seconds).value_or(kDefault), kShortest, kLongest);
    return static_cast<std::uint32_t>(s) * 1000u;
}

std::string resumeValueName(std::string_view productCode) {
    constexpr std::size_t kDigits = 8;
    // Needs at least nine characters and does not check that the first is a brace: "{1A2B3C4D-..."
    // gives "1A2B3C4D".
    return productCode.size() > kDigits ? std::string(productCode.substr(1, kDigits)) : std::string();
}

std::string resumeCommand(std::string_view selfExtractor, std::string_view engine, std::string_view tail) {
    std::string command(selfExtractor.empty() ? engine : selfExtractor);
    if (!tail.empty()) command.append(" ").append(tail);
    return command;
}

std::optional<std::intptr_t> firstMatchingWindow(const std::vector<TopWindow>& windows, std::string_view title,
                                                 std::string_view className) {
    // find of an empty text returns 0, so with both texts empty every window would match. Ties go
    // by vector order, so with topWindows the topmost match wins.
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
    // Icon 3 with buttons 4 gives 0x10 | 4 = 0x14; an out-of-range buttons index adds 0, which is
    // MB_OK.
    if (icon >= 0 && icon < static_cast<std::int32_t>(kIcons.size())) flags |= kIcons[static_cast<std::size_t>(icon)];
    if (buttons >= 0 && buttons < static_cast<std::int32_t>(kButtons.size()))
        flags |= kButtons[static_cast<std::size_t>(buttons)];
    return flags;
}

std::string buttonName(int button) {
    // IDOK (1) ... IDNO (7).
    constexpr std::array<const char*, 7> kNames{"OK", "CANCEL", "ABORT", "RETRY", "IGNORE", "YES", "NO"};
    // IDOK 1 indexes "OK" and IDNO 7 indexes "NO".
    return button >= 1 && button <= 7 ? kNames[static_cast<std::size_t>(button - 1)] : "";
}

bool retryWithoutOwner(const MessageAnswer& answer) {
    constexpr std::uint32_t kInvalidWindowHandle = 1400, kProcedureNotFound = 127;
    // A box that returned a button is never retried, whatever error is recorded.
    return answer.button == 0 && (answer.error == kInvalidWindowHandle || answer.error == kProcedureNotFound);
}

} // namespace velmora::commands::programs
