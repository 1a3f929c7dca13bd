// Making a statement's media present in the data folder before it runs: the offline media are
// copied, a web block's archive is found beside the setup or downloaded, then extracted and
// sorted; a presence marker named after the build's revision code says a media folder is
// complete. Failures end the script through MediaFailure with the text the user sees.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "media/media_manifest.h"
#include "media/media_session.h"
#include "media/worker_run.h"
#include "platform/file_digest.h"
#include "platform/file_system.h"
#include "state/run_context.h"
#include "state/variables.h"

namespace velmora {

class ArchiveUnpacker;
class DownloadService;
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
    // How long a worker may go on after a cancel before it is given up.
    virtual std::chrono::milliseconds watchdogDelay() const { return kWatchdogDelay; }
    // The extraction retry dialog (never asked in silent runs).
    virtual ExtractRetryChoice askExtractRetry() = 0;
    // The download retry dialog (never asked in silent runs): the resume choice or the proxy
    // values to edit; true to try again with the settings as the user left them.
    virtual bool askDownloadRetry(DownloadSettings& settings, DownloadRetryDialog dialog) = 0;
};

struct MediaEnvironment {
    RunContext& run;
    TVariableManager& vars;
    FileSystem& files;
    const ArchiveUnpacker* archives;   // none: every extraction fails
    MediaHost& host;
    MediaSession& session;
    WebTransport* web = nullptr;       // the HTTP client; none: every download fails
    DownloadService* service = nullptr;   // the system's URL download service; none: the HTTP client only
    // The digests of placed files and of an archive lying beside the setup.
    FileDigester digest = [](const std::string& path) { return platform::sha256OfFile(path); };
};

// The name of the offline media as statements carry it.
inline constexpr const char* kOfflineMedia = "OFFLINE\\";

// Makes the media folder mediaName (with trailing backslash) present under the data folder,
// using the session's web block for web media. Raises MediaFailure.
void AcquireMedia(MediaEnvironment& env, const std::string& mediaName);

} // namespace velmora
