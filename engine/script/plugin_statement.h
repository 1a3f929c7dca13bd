// Statements whose command a plug-in library carries out. The interpreter hands such a
// statement (runPluginStatement, command_registry.h) the whole variable store goes to the
// plug-in in comma form together with the statement's own parameter text, the plug-in runs on a
// worker while the windows stay responsive, and the variables it returns replace the store.
// The rules that need no system are here for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "script/plugin_platform.h"

namespace velmora {

class WorkerChannel;

namespace plugins {

// The box shown (in silent runs too) when the library is not where the statement expects it;
// the statement is then skipped.
inline constexpr std::string_view kLibraryMissing =
    "Unable to load plug-in library. Please rebuild your project and make sure all required plug-ins are "
    "installed.\r\rAction skipped";

// The execution library of a statement. Without media it was unpacked from the resource archive
// with the support files: the support folder + the file name of relativePath. With media it lies
// in the media's folder: the data folder + media + relativePath ("Plugin\library.dll").
std::string libraryPath(std::string_view supportDir, std::string_view dataDir, std::string_view media,
                        std::string_view relativePath);

// The plug-in's progress callback: the report becomes the worker's progress on the scale 1 to
// 100 (a percent of -1 leaves the numbers, the text "$IGNORE$" the text), and the answer is
// false once the plug-in has been asked to stop.
bool reportProgress(WorkerChannel& channel, std::int32_t percent, const std::string& text, bool stopRequested);

// The one plug-in record of the process: its context slot keeps what a plug-in left there from
// one statement to the next.
PluginCall& processPluginCall();

} // namespace plugins
} // namespace velmora
