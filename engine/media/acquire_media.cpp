// AcquireMedia: the steps in order, the workers run through the media wait rule.
#include "media/acquire_media.h"

#include <memory>
#include <optional>

#include "core/errors.h"
#include "core/text.h"
#include "media/archive_library.h"
#include "media/media_workers.h"
#include "media/system_download.h"
#include "media/web_download.h"
#include "platform/file_utils.h"
#include "state/message_table.h"
#include "state/worker_channel.h"

namespace velmora {
namespace {

// Extraction that finds the archive unopenable is repeated at once this often in all before
// the user is asked: a virus scanner or indexer may hold a fresh download for a moment.
constexpr int kUnopenableAttempts = 10;

enum class Acquired { Done, Restart };

class BusyScope {
public:
    explicit BusyScope(MediaHost& host) : host_(host) { host_.setBackgroundBusy(true); }
    ~BusyScope() { host_.setBackgroundBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    MediaHost& host_;
};

bool compression(const MediaEnvironment& env) { return ParseBool(env.vars.FetchValue("QORV_COMPRESS_INSTALLER_CACHE")); }

void createFolder(MediaEnvironment& env, const std::string& folder) {
    env.files.CreateFolders(folder);
    env.files.SetCompressed(platform::removeTrailingBackslash(folder), compression(env));
}

// Three passes: a file still held open by a scanner after the first may go in a later one.
void emptyFolder(MediaEnvironment& env, const std::string& folder) {
    for (int pass = 0; pass < 3; ++pass) env.files.ClearFolder(folder);
}

void dropFolder(MediaEnvironment& env, const std::string& folder) {
    emptyFolder(env, folder);
    env.files.RemoveFolder(platform::removeTrailingBackslash(folder));
}

std::string withoutBackslash(const std::string& mediaName) { return platform::removeTrailingBackslash(mediaName); }

WorkerHooks hooksFor(WorkerLink& link) {
    return WorkerHooks{[&link](const std::string& text, int percent) { link.progress(text, 0, 100, percent); },
                       [&link] { return link.stopRequested(); }};
}

bool cancelled(MediaEnvironment& env) { return env.host.userCancelled() || WorkerChannel(env.vars).CancelRequested(); }

// 1. Build kind 2 keeps the media in the installation cache of the current scope; a change of
// scope since the last acquisition takes the media already there along.
void placeDataFolder(MediaEnvironment& env) {
    if (env.run.payload.buildKind != BuildKind::MediaInCache) return;
    const std::string dataDir = env.host.dataFolderFor(ParseBool(env.vars.FetchValue("ALLUSERS")));
    MediaSession& session = env.session;
    if (!session.lastDataDir.empty() && !text::equalsIgnoreCase(session.lastDataDir, dataDir)) {
        createFolder(env, dataDir);
        const std::vector<std::string> names = env.files.FolderNames(session.lastDataDir);
        for (auto name = names.rbegin(); name != names.rend(); ++name)
            env.files.MoveFolder(session.lastDataDir + *name, dataDir + *name);
    }
    session.lastDataDir = dataDir;
    env.run.dataDir = dataDir;
    if (env.vars.HasVariable("DATADIR")) env.vars.DefineVariable("DATADIR", dataDir, AssignmentOrigin::Initialization);
}

void copyOffline(MediaEnvironment& env, const std::string& mediaFolder) {
    createFolder(env, mediaFolder);
    const OfflineCopyRequest request{env.run.initialDataDir, env.run.dataDir, compression(env)};
    const bool copied = WorkerEnd::Succeeded == runMediaWorker(env.host, env.vars, [&files = env.files, request](WorkerLink& link) {
        return copyOfflineMedia(files, request, hooksFor(link));
    });
    if (cancelled(env)) throw MediaFailure(MessageText(Message::MediaCopyFailed));
    if (!copied) {
        dropFolder(env, mediaFolder);
        throw MediaFailure(MessageText(Message::MediaCopyFailed));
    }
}

bool rejected(const MediaSession& session, const std::string& upperPath) {
    for (const std::string& path : session.rejectedArchives)
        if (path == upperPath) return true;
    return false;
}

// Fetches the block's archive, asking the user to try again while every address fails.
void downloadWebBlock(MediaEnvironment& env, const std::string& mediaName) {
    const WebBlock& block = env.session.block;
    DownloadSettings& settings = env.session.download;
    const std::string prefix = MessageText(Message::DownloadingWebMedia) + withoutBackslash(mediaName);
    const std::string failed = MessageText(Message::MediaDownloadFailed);
    for (;;) {
        // The worker's own copy of the downloader choice comes back once it has ended.
        const auto choice = std::make_shared<DownloaderChoice>(env.session.downloader);
        const WorkerEnd end = runMediaWorker(
            env.host, env.vars,
            [&files = env.files, web = env.web, service = env.service, block, snapshot = settings, prefix, choice](WorkerLink& link) {
                if (web == nullptr || block.archivePath.empty()) return false;
                files.CreateFolders(platform::folderPart(block.archivePath));
                const auto report = [&link, &prefix](int percent, const std::string& text) {
                    link.progress(prefix + "\r" + text, 0, 100, percent);
                    return !link.stopRequested();
                };
                if (service == nullptr) return fetchFromMirrors(*web, files, block, snapshot, report);
                ChoosingTransport transport(*service, *web, files, *choice);
                return fetchFromMirrors(transport, files, block, snapshot, report);
            });
        if (end == WorkerEnd::GivenUp) throw MediaFailure(failed);
        env.session.downloader = *choice;
        if (cancelled(env)) throw MediaFailure(failed);
        if (end == WorkerEnd::Succeeded) return;
        const DownloadRetryDialog dialog =
            env.service != nullptr && env.session.downloader.systemService ? DownloadRetryDialog::Resume : DownloadRetryDialog::Proxy;
        if (env.host.silent() || !env.host.askDownloadRetry(settings, dialog)) throw MediaFailure(failed);
    }
}

// 5-7. Returns Restart when the user asked for a fresh download.
Acquired acquireWebBlock(MediaEnvironment& env, const std::string& mediaName, const std::string& mediaFolder) {
    MediaSession& session = env.session;
    const WebBlock& block = session.block;
    const std::string sfxPath = env.vars.FetchValue("SFXPATH");
    const std::string localFolder = platform::addTrailingBackslash(sfxPath.empty() ? env.vars.FetchValue("EXEDIR") : sfxPath);
    const std::string localPath = localFolder + platform::fileNamePart(block.archivePath);
    const bool local = env.files.FileExists(localPath) && !rejected(session, text::upper(localPath));
    if (!local) downloadWebBlock(env, mediaName);

    WebExtractRequest request;
    request.archivePath = local ? localPath : block.archivePath;
    request.password = block.password;
    request.dataDir = env.run.dataDir;
    request.localArchive = local;
    request.progressPrefix = MessageText(Message::ExtractingWebMedia) + withoutBackslash(mediaName);
    const std::string failed = MessageText(Message::MediaExtractFailed);

    int failures = 0;
    for (;;) {
        createFolder(env, mediaFolder);
        // Each extraction stages in a folder of its own, made privately under a free name
        // (qorv, qorv1, ...): a folder someone prepared in TEMP is never extracted into.
        const std::optional<std::string> staging = env.files.CreatePrivateFolder(env.run.tempDir, {"qorv", "", true});
        if (!staging) throw MediaFailure(failed);
        request.stagingDir = *staging;
        env.files.SetCompressed(platform::removeTrailingBackslash(request.stagingDir), compression(env));
        // What the worker changes is its own until it has ended.
        struct Extraction {
            WebExtractOutcome outcome;
            std::vector<std::pair<std::string, std::string>> moved;
        };
        const auto job = std::make_shared<Extraction>(Extraction{{}, session.movedFiles});
        const WorkerEnd end = runMediaWorker(
            env.host, env.vars,
            [&files = env.files, archives = env.archives, request, mediaFiles = env.run.payload.mediaFiles, job](WorkerLink& link) {
                if (archives == nullptr) return false;
                job->outcome = extractWebMedia(files, *archives, request, mediaFiles, job->moved, hooksFor(link));
                return job->outcome.success;
            });
        WebExtractOutcome outcome;
        if (end != WorkerEnd::GivenUp) {
            outcome = job->outcome;
            session.movedFiles = job->moved;
        }
        const bool userCancelled = end == WorkerEnd::GivenUp || cancelled(env);
        if (outcome.success && !userCancelled) return Acquired::Done;
        dropFolder(env, mediaFolder);
        // A worker given up may still be writing into its staging folder: that one stays.
        if (end != WorkerEnd::GivenUp) dropFolder(env, request.stagingDir);
        if (!userCancelled && outcome.unopenable && ++failures < kUnopenableAttempts) continue;
        if (userCancelled) throw MediaFailure(failed);
        const ExtractRetryChoice choice = env.host.silent() ? ExtractRetryChoice::Cancel : env.host.askExtractRetry();
        if (choice == ExtractRetryChoice::Cancel) throw MediaFailure(failed);
        if (choice == ExtractRetryChoice::FreshDownload) {
            if (local) session.rejectedArchives.push_back(text::upper(localPath));
            else env.files.RemoveFile(block.archivePath);
            return Acquired::Restart;
        }
        failures = 0;
    }
}

Acquired acquireOnce(MediaEnvironment& env, const std::string& mediaName) {
    placeDataFolder(env);
    // 2. Removal needs no media.
    if (ParseBool(env.vars.FetchValue("REMOVE"))) return Acquired::Done;

    // 3. A folder without the marker holds an interrupted copy or extraction.
    const std::string mediaFolder = env.run.dataDir + mediaName;
    const std::string marker = mediaFolder + env.run.payload.revisionCode;
    if (env.files.FolderExists(platform::removeTrailingBackslash(mediaFolder))) {
        if (env.files.FileExists(marker)) return Acquired::Done;
        emptyFolder(env, mediaFolder);
    }

    // 4-7.
    if (mediaName == kOfflineMedia) copyOffline(env, mediaFolder);
    else if (acquireWebBlock(env, mediaName, mediaFolder) == Acquired::Restart) return Acquired::Restart;

    // 8. The marker comes last: only complete media carry it.
    createFolder(env, mediaFolder);
    if (!env.files.WriteWholeFile(marker, ""))
        throw MediaFailure(MessageText(mediaName == kOfflineMedia ? Message::MediaCopyFailed : Message::MediaExtractFailed));
    return Acquired::Done;
}

} // namespace

void AcquireMedia(MediaEnvironment& env, const std::string& mediaName) {
    BusyScope busy(env.host);
    while (acquireOnce(env, mediaName) == Acquired::Restart) env.session.download.resume = false;
}

} // namespace velmora
