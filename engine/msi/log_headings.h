// The headings of the block an installer run writes into the trace log before it starts. Log
// texts for support staff, not user texts: they are not translated.
#pragma once

#include <string_view>

namespace velmora::msi {

inline constexpr std::string_view kLogVariables = "*** Variables ***";
inline constexpr std::string_view kLogProperties = "*** Properties ***";
inline constexpr std::string_view kLogDatabase = "*** MSI Database ***";
inline constexpr std::string_view kLogGuid = "*** GUID ***";
inline constexpr std::string_view kLogDataDirectory = "*** Data Directory ***";
inline constexpr std::string_view kLogMediaDirectory = "*** Media Directory ***";
inline constexpr std::string_view kLogMsiDirectory = "*** MSI Directory ***";

} // namespace velmora::msi
