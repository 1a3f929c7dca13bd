// The platform seams a script run's commands use, as one value: the start-up builds it from the
// real system for a run, tests build it from their fakes. The interpreter takes it whole and
// hands it to every statement; no seam has a default of its own.
#pragma once

#include "components/cache.h"
#include "media/archive_library.h"
#include "platform/file_system.h"
#include "platform/system_info.h"
#include "script/commands/programs_platform.h"
#include "script/commands/queries_platform.h"
#include "script/commands/server_platform.h"
#include "script/commands/tasks_platform.h"
#include "script/plugin_platform.h"
#include "script/script_host.h"

namespace velmora {

namespace msi {
struct InstallerSession;
}

struct ScriptServices {
    ScriptPlatform& platform;            // events, message boxes, clock, the Run key
    DialogEngine& dialogs;               // the pages, the tray icon, the retry and language dialogs
    const platform::SystemInfo& system;  // folders, versions, redirection, the registered owner
    FileSystem& files;                   // what the commands read and write
    // The installation cache's store: its files and registry, and the installer's product
    // queries. A real run gives the same file system as above; a test may keep its cache apart.
    FileSystem& cacheFiles;
    CacheRegistry& cacheRegistry;
    ProductQuery& products;
    const commands::queries::QueryPlatform& queries;      // what the query commands ask
    const commands::programs::ProgramPlatform& programs;  // what programs and message boxes start
    const commands::tasks::TaskPlatform& tasks;           // the task scheduler
    const commands::server::ServerPlatform& server;       // shares, access lists, IIS
    const plugins::PluginPlatform& plugins;               // what plug-in statements load and call
    // kel.lib as the start-up loaded it; none: media archives cannot be extracted.
    const ArchiveUnpacker* archives = nullptr;
    // The installer integration (msi.dll, the install worker and its state); none: the installer
    // commands fail, and the commands that only record for it record nothing.
    msi::InstallerSession* installer = nullptr;
};

} // namespace velmora
