// Process-wide values of one setup run: folders, command line, the parsed payload, the trace
// log, the caption, the cancel state and the exit code. Created by the start-up; every layer
// from here up may read it.
#pragma once

#include <string>

#include "payload/payload.h"
#include "core/trace_log.h"
#include "state/command_line.h"
#include "state/message_table.h"
#include "state/worker_channel.h"

namespace velmora {

// The code deployment tools read as "another installation is in progress".
inline constexpr int kExitAnotherSetupRunning = 1618;

struct RunContext {
    std::string exePath;          // the engine's own file
    std::string exeDir;           // its folder, with trailing backslash
    std::string exeName;          // its file name without extension ("setup")
    std::string tempDir;          // the user's temporary folder, with trailing backslash
    std::string supportDir;       // TempDir\kel<n>\ once created
    std::string dataDir;          // ExeDir\data\ (the cache may move it)
    std::string initialDataDir;   // ExeDir\data\, kept unchanged
    std::string resourceArchive;  // ExeDir\<exe name>.res
    CommandLine commandLine;
    SetupPayload payload;
    TraceLog trace;
    std::string title;            // TITLE at the last statement (none before the script runs)
    bool captionFlag = false;     // QORVLOGO "TRUE" at the last statement: the title stands alone
    bool userCancelled = false;   // the user confirmed Cancel on a page
    CancelQuestion cancelQuestion;// open while a page asks whether to cancel
    int exitCode = 0;
    // The exit code a failed run ends with when a refusal chose one (another setup of the
    // product running: kExitAnotherSetupRunning); else the engine's runtime failure code.
    int failureExitCode = 0;

    // The caption of the engine's windows and message boxes: the title alone when the script
    // asked for it, else the title followed by the engine's name, or the engine's name alone.
    std::string WindowCaption() const {
        if (captionFlag) return title;
        const std::string engine = std::string(fixed_text::kEngineName) + fixed_text::kWizardSuffix;
        return title.empty() ? engine : title + " - " + engine;
    }

    bool silent() const { return commandLine.silent; }
    // No splash, start-up window or start-up progress.
    bool quietStart() const { return commandLine.silent || commandLine.update; }
};

} // namespace velmora
