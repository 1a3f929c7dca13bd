// Making a statement's media present in the data folder before it runs: the offline media are
// copied, a web block's archive is found beside the setup or downloaded, then extracted and
// sorted; a presence marker named after the build's revision code says a media folder is
// complete. Failures end the script through MediaFailure with the text the user sees.
#pragma once

#include <functional>
#include <string>

#include "media/media_session.h"
#include "platform/file_system.h"
#include "state/run_context.h"
#include "state/variables.h"

namespace velmora {

class ArchiveUnpacker;
class WebTransport;

enum class ExtractRetryChoice { FreshDownload, ExtractAgain, Cancel };

// What acquiring media needs from the layers above: the cache folder, the user interface's
// event loop and retry dialog, and the download.
class MediaHost {
public:
    virtual ~MediaHost() = default;
    // The installation cache folder of this build for the scope (root + revision code + "\").
    virtual std::string dataFolderFor(bool allUsers) = 0;
    virtual bool silent() const = 0;
    // The user confirmed Cancel on a page.
    virtual bool userCancelled() const = 0;
    // Pages refresh from the worker's progress while this is set.
    virtual void setBackgroundBusy(bool busy) = 0;
    // Handles one window message, waiting for one when none is pending.
    virtual void handleOneEvent() = 0;
    // Called on the main thread before a worker starts: what the worker calls at its end to
    // wake the main thread's wait.
    virtual std::function<void()> mainThreadWaker() = 0;
    // The extraction retry dialog (never asked in silent runs).
    virtual ExtractRetryChoice askExtractRetry() = 0;
    // The download retry dialog with the proxy values to edit (never asked in silent runs);
    // true to try again with the settings as the user left them.
    virtual bool askDownloadRetry(DownloadSettings& settings) = 0;
};

struct MediaEnvironment {
    RunContext& run;
    TVariableManager& vars;
    FileSystem& files;
    const ArchiveUnpacker* archives;   // none: every extraction fails
    MediaHost& host;
    MediaSession& session;
    WebTransport* web = nullptr;       // none: every download fails
};

// The name of the offline media as statements carry it.
inline constexpr const char* kOfflineMedia = "OFFLINE\\";

// Makes the media folder mediaName (with trailing backslash) present under the data folder,
// using the session's web block for web media. Raises MediaFailure.
void AcquireMedia(MediaEnvironment& env, const std::string& mediaName);

// Runs work on a worker thread while the main thread waits by the media wait rule: outside
// silent runs it handles window messages meanwhile, and a cancel by the user is handed to the
// worker through the worker channel. Returns what work returned (false when it raised).
bool runMediaWorker(MediaHost& host, TVariableManager& vars, const std::function<bool()>& work);

} // namespace velmora
