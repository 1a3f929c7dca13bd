// The rules of the program and message commands that do not need the system: the working
// folder a program is started in, which window Terminate Program closes, and the message box's
// flags and button names. The handlers (commands.h) combine them with ProgramPlatform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/commands/programs_platform.h"

namespace velmora::commands::programs {

// Exit codes that report a launch failure rather than a program's own code.
inline constexpr std::int32_t kNothingStarted = -1;
inline constexpr std::int32_t kStillActive = 259;

// The folder of a program path with its trailing backslash; empty for a bare name or address
// without a backslash.
std::string programFolder(std::string_view program);

// The first window whose title contains title and whose class name contains className
// (case-sensitive; an empty text matches everything). None when both texts are empty: the
// command then closes nothing.
std::optional<std::intptr_t> firstMatchingWindow(const std::vector<TopWindow>& windows, std::string_view title,
                                                 std::string_view className);

// The MB_* flags for the script's icon (0 information, 1 question, 2 warning, 3 error) and
// buttons (0 Abort/Retry/Ignore, 1 OK, 2 OK/Cancel, 3 Retry/Cancel, 4 Yes/No, 5 Yes/No/Cancel).
// An index outside these gives no icon, or the OK button.
std::uint32_t messageBoxFlags(std::int32_t icon, std::int32_t buttons);

// "OK", "CANCEL", "ABORT", "RETRY", "IGNORE", "YES" or "NO" for the button a box returned;
// empty when no box was shown.
std::string buttonName(int button);

// Whether a failed box is worth showing again without its owner: the owner window was gone
// (ERROR_INVALID_WINDOW_HANDLE) or the system could not find the procedure it needed.
bool retryWithoutOwner(const MessageAnswer& answer);

} // namespace velmora::commands::programs
