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
#include "script/script_host.h"

namespace velmora::commands::programs {

// Exit codes that report a launch failure rather than a program's own code.
inline constexpr std::int32_t kNothingStarted = -1;
inline constexpr std::int32_t kStillActive = 259;
inline constexpr std::int32_t kNoLogonStart = -1;        // the system offers no start under another account
inline constexpr std::int32_t kShellNotOpened = -7;      // the desktop shell's process
inline constexpr std::int32_t kShellTokenNotOpened = -8;
inline constexpr std::int32_t kTokenNotDuplicated = -9;
inline constexpr std::int32_t kNoTokenStart = 0;         // the system offers no start with a token
inline constexpr std::int32_t kNotCreated = -11;

// The user name of Run Program As that asks for the desktop user's unelevated rights.
inline constexpr std::string_view kDesktopUser = "$QORV_UAC$";

// Privileges taken from the desktop shell's token before a program starts with it, so that a
// de-elevated program cannot gain back what an elevated setup holds.
inline constexpr std::string_view kRemovedPrivileges[] = {
    "SeCreateGlobalPrivilege",        "SeBackupPrivilege",        "SeCreatePagefilePrivilege",
    "SeCreateSymbolicLinkPrivilege",  "SeDebugPrivilege",         "SeImpersonatePrivilege",
    "SeIncreaseBasePriorityPrivilege", "SeIncreaseQuotaPrivilege", "SeLoadDriverPrivilege",
    "SeManageVolumePrivilege",        "SeProfileSingleProcessPrivilege", "SeRemoteShutdownPrivilege",
    "SeRestorePrivilege",             "SeSecurityPrivilege",      "SeSystemEnvironmentPrivilege",
    "SeSystemProfilePrivilege",       "SeSystemtimePrivilege",    "SeTakeOwnershipPrivilege"};

// The folder of a program path with its trailing backslash; empty for a bare name or address
// without a backslash.
std::string programFolder(std::string_view program);

// The command line of a direct start: the program always in quotes, a blank, the parameters.
std::string quotedCommandLine(std::string_view program, std::string_view parameters);

// The environment block of NAME=VALUE lines separated by CR LF: each line followed by a zero
// byte, then one more. Empty lines are left out (one would end the block early); no lines give
// an empty block, which lets the program inherit the engine's environment.
std::string environmentBlock(std::string_view lines);

// Run Program As's show mode 0-4; a number outside gives the normal window.
ShowMode showModeOf(std::int32_t mode);

// MessageBalloon's icon: 0 information, 1 warning, 2 error; another number gives information.
BalloonIcon balloonIconOf(std::int32_t icon);

// The balloon's time-out in milliseconds: the script's seconds, 10 when they are not a whole
// number, kept within 10-30 seconds (the range the shell honours).
std::uint32_t balloonTimeout(std::string_view seconds);

// The Run-key value that resumes a setup after a restart: the first eight hexadecimal digits of
// the product code (after its brace). Empty for a product code too short to have them.
std::string resumeValueName(std::string_view productCode);
// What the Run key starts: the self-extractor when the engine came from one, else the engine;
// the command line's tail after a blank. Not quoted.
std::string resumeCommand(std::string_view selfExtractor, std::string_view engine, std::string_view tail);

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
