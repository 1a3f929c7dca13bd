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

// The files a copy or extraction placed, as the marker records them.
using PlacedRecord = std::vector<PlacedFile>;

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

std::string failureText(const std::string& mediaName) {
    return MessageText(mediaName == kOfflineMedia ? Message::MediaCopyFailed : Message::MediaExtractFailed);
}

// 1. Build kind 2 keeps the media in the installation cache of the current scope; a change of
// scope since the last acquisition takes the media already there along. A cache folder that
// someone else may have made is secured first, and media it held that the engine cannot vouch
// for no longer count as present.
void placeDataFolder(MediaEnvironment& env, const std::string& mediaName) {
    if (env.run.payload.buildKind != BuildKind::MediaInCache) return;
    const std::string dataDir = env.host.dataFolderFor(ParseBool(env.vars.FetchValue("ALLUSERS")));
    MediaSession& session = env.session;
    // A removal reads no media: the folder it runs from is not judged.
    if (!ParseBool(env.vars.FetchValue("REMOVE"))) {
        const FolderTrust trust = secureFolderWithMarkers(env.files, dataDir, env.run.payload.revisionCode);
        if (trust == FolderTrust::Refused) throw MediaFailure(failureText(mediaName));
        if (!contentTrusted(trust)) session.intactMedia.clear();
    }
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

PlacedRecord copyOffline(MediaEnvironment& env, const std::string& mediaFolder) {
    createFolder(env, mediaFolder);
    const OfflineCopyRequest request{env.run.initialDataDir, env.run.dataDir, compression(env)};
    // What the worker records is its own until it has ended.
    const auto record = std::make_shared<std::optional<PlacedRecord>>();
    const bool copied = WorkerEnd::Succeeded ==
        runMediaWorker(env.host, env.vars, [&files = env.files, request, digest = env.digest, record](WorkerLink& link) {
            std::vector<std::string> placed;
            if (!copyOfflineMedia(files, request, hooksFor(link), placed)) return false;
            *record = recordPlacedFiles(placed, request.dataDir, digest);
            return record->has_value();
        });
    if (cancelled(env)) throw MediaFailure(MessageText(Message::MediaCopyFailed));
    if (!copied) {
        dropFolder(env, mediaFolder);
        throw MediaFailure(MessageText(Message::MediaCopyFailed));
    }
    return std::move(**record);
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

// The most an extraction may write: what the staging folder's and the data folder's drives
// have free (the files are moved from one to the other).
std::uint64_t extractionLimit(const MediaEnvironment& env, const std::string& stagingDir) {
    std::uint64_t limit = UINT64_MAX;
    for (const std::string& folder : {stagingDir, env.run.dataDir}) {
        const std::int64_t free = env.files.FreeBytes(folder);
        if (free >= 0 && static_cast<std::uint64_t>(free) < limit) limit = static_cast<std::uint64_t>(free);
    }
    return limit;
}

// 5-7. Returns Restart when the user asked for a fresh download; record gets the placed files.
Acquired acquireWebBlock(MediaEnvironment& env, const std::string& mediaName, const std::string& mediaFolder,
                         PlacedRecord& record) {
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
    // A download was checked against the digest as it arrived; an archive beside the setup is
    // checked here, exactly the same way.
    if (local) request.expectedSha256 = block.sha256;
    request.requireEncryption = block.encrypted;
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
        request.byteLimit = extractionLimit(env, request.stagingDir);
        // What the worker changes is its own until it has ended.
        struct Extraction {
            WebExtractOutcome outcome;
            std::vector<std::pair<std::string, std::string>> moved;
            std::optional<PlacedRecord> record;
        };
        const auto job = std::make_shared<Extraction>(Extraction{{}, session.movedFiles, {}});
        const WorkerEnd end = runMediaWorker(
            env.host, env.vars,
            [&files = env.files, archives = env.archives, request, mediaFiles = env.run.payload.mediaFiles, digest = env.digest,
             job](WorkerLink& link) {
                if (archives == nullptr) return false;
                job->outcome = extractWebMedia(files, *archives, request, mediaFiles, job->moved, hooksFor(link), digest);
                if (job->outcome.success) job->record = recordPlacedFiles(job->outcome.placed, request.dataDir, digest);
                job->outcome.success = job->record.has_value();
                return job->outcome.success;
            });
        WebExtractOutcome outcome;
        if (end != WorkerEnd::GivenUp) {
            outcome = job->outcome;
            session.movedFiles = job->moved;
        }
        const bool userCancelled = end == WorkerEnd::GivenUp || cancelled(env);
        if (outcome.success && !userCancelled) {
            record = std::move(*job->record);
            return Acquired::Done;
        }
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

bool listedAsIntact(const MediaSession& session, const std::string& upperFolder) {
    for (const std::string& folder : session.intactMedia)
        if (folder == upperFolder) return true;
    return false;
}

// The marker's record holds, and every file it names is still the one the engine placed.
bool intactMedia(MediaEnvironment& env, const std::string& mediaFolder, const std::string& marker) {
    const std::string key = text::upper(mediaFolder);
    if (!env.files.FileExists(marker)) return false;
    if (listedAsIntact(env.session, key)) return true;
    const std::optional<std::string> text = env.files.ReadWholeFile(marker);
    const std::optional<PlacedRecord> record = text ? parseMediaManifest(*text) : std::nullopt;
    if (!record || !placedFilesIntact(*record, env.run.dataDir, env.digest)) return false;
    env.session.intactMedia.push_back(key);
    return true;
}

Acquired acquireOnce(MediaEnvironment& env, const std::string& mediaName) {
    placeDataFolder(env, mediaName);
    // 2. Removal needs no media.
    if (ParseBool(env.vars.FetchValue("REMOVE"))) return Acquired::Done;

    // 3. A folder without the marker holds an interrupted copy or extraction; one whose files
    // are no longer those the marker records is made again.
    const std::string mediaFolder = env.run.dataDir + mediaName;
    const std::string marker = mediaFolder + env.run.payload.revisionCode;
    if (env.files.FolderExists(platform::removeTrailingBackslash(mediaFolder))) {
        if (intactMedia(env, mediaFolder, marker)) return Acquired::Done;
        emptyFolder(env, mediaFolder);
    }

    // 4-7.
    PlacedRecord record;
    if (mediaName == kOfflineMedia) record = copyOffline(env, mediaFolder);
    else if (acquireWebBlock(env, mediaName, mediaFolder, record) == Acquired::Restart) return Acquired::Restart;

    // 8. The marker comes last: only complete media carry it, with the digest of every file.
    createFolder(env, mediaFolder);
    if (!env.files.WriteWholeFile(marker, formatMediaManifest(record))) throw MediaFailure(failureText(mediaName));
    env.session.intactMedia.push_back(text::upper(mediaFolder));
    return Acquired::Done;
}

} // namespace

void AcquireMedia(MediaEnvironment& env, const std::string& mediaName) {
    BusyScope busy(env.host);
    while (acquireOnce(env, mediaName) == Acquired::Restart) env.session.download.resume = false;
}

} // namespace velmora
