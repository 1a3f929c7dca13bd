// The kinds of object whose access-control list the engine changes, and the access levels it
// grants. Shared by the script's rules (no Windows there) and the Windows security layer.
#pragma once

#include <cstdint>

namespace velmora::platform {

// The order is the order in which Set Access Control looks at its kind flags.
enum class SecurityObjectKind : std::uint8_t { FileOrFolder, Share, RegistryKey, Service, Printer };

// Access masks and entry inheritance as the system's access-control entries carry them.
inline constexpr std::uint32_t kReadAndExecute = 0x1200A9;
inline constexpr std::uint32_t kFullControl = 0x1F01FF;
inline constexpr std::uint32_t kPrinterUse = 0x20008;        // PRINTER_ACCESS_USE | READ_CONTROL
inline constexpr std::uint32_t kPrinterAllAccess = 0xF000C;  // PRINTER_ALL_ACCESS
inline constexpr std::uint32_t kPrintJobAllAccess = 0xF0010; // for the jobs of the printer
inline constexpr std::uint8_t kObjectInherit = 0x1;
inline constexpr std::uint8_t kContainerInherit = 0x2;
inline constexpr std::uint8_t kInheritOnly = 0x8;

} // namespace velmora::platform
