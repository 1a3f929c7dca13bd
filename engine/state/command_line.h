// What the engine's command line gave: switches, NAME=VALUE assignments and the raw tail. The
// start-up reads it (bootstrap/command_line.h); every layer above may look at it.
#pragma once

#include <string>

#include "core/text_list.h"

namespace velmora {

struct CommandLine {
    bool silent = false;            // /s, /qn: no windows, no message boxes
    bool update = false;            // /update, /updatesetup: no start-up windows
    std::string logFile;            // /l=
    std::string sourceOverride;     // /p=
    std::string groupPolicyPath;    // /g=
    std::string selfExtractorPath;  // /m=
    TextList assignments;           // NAME (upper case) / VALUE pairs on alternating lines
    std::string tail;               // the raw command line minus the program path
};

} // namespace velmora
