// Reading the engine's command line into CommandLine (state/command_line.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/command_line.h"

namespace velmora {

// Splits a raw command line into arguments with the Windows rules (the program path first).
std::vector<std::string> splitCommandLine(std::string_view raw);
// The raw command line minus the program path.
std::string commandLineTail(std::string_view raw);
// Reads the switches and assignments from the arguments after the program path.
CommandLine parseCommandLine(std::string_view raw);

} // namespace velmora
