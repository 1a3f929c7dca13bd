// AcquireMedia: the steps in order, the workers run through the media wait rule.
#include "media/acquire_media.h"

#include <atomic>
#include <thread>

#include "core/errors.h"
#include "core/text.h"
#include "media/archive_library.h"
#include "media/media_workers.h"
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

WorkerHooks hooksFor(MediaEnvironment& env) {
    TVariableManager& vars = env.vars;
    return WorkerHooks{[&vars](const std::string& text, int percent) { WorkerChannel(vars).SetProgress(text, 0, 100, percent); },
                       [&vars] { return WorkerChannel(vars).CancelRequested(); }};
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
    const WorkerHooks hooks = hooksFor(env);
    const bool copied = runMediaWorker(env.host, env.vars, [&] { return copyOfflineMedia(env.files, request, hooks); });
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
    TVariableManager& vars = env.vars;
    for (;;) {
        const DownloadSettings snapshot = settings;
        const bool fetched = runMediaWorker(env.host, vars, [&] {
            if (env.web == nullptr || block.archivePath.empty()) return false;
            env.files.CreateFolders(platform::folderPart(block.archivePath));
            return fetchFromMirrors(*env.web, env.files, block, snapshot, [&vars, &prefix](int percent, const std::string& text) {
                WorkerChannel channel(vars);
                channel.SetProgress(prefix + "\r" + text, 0, 100, percent);
                return !channel.CancelRequested();
            });
        });
        if (cancelled(env)) throw MediaFailure(failed);
        if (fetched) return;
        if (env.host.silent() || !env.host.askDownloadRetry(settings)) throw MediaFailure(failed);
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
    request.stagingDir = env.run.tempDir + "qorv\\";
    request.localArchive = local;
    request.progressPrefix = MessageText(Message::ExtractingWebMedia) + withoutBackslash(mediaName);
    const WorkerHooks hooks = hooksFor(env);
    const std::string failed = MessageText(Message::MediaExtractFailed);

    int failures = 0;
    for (;;) {
        createFolder(env, mediaFolder);
        createFolder(env, request.stagingDir);
        WebExtractOutcome outcome;
        const TextList& mediaFiles = env.run.payload.mediaFiles;
        runMediaWorker(env.host, env.vars, [&] {
            if (env.archives == nullptr) return false;
            outcome = extractWebMedia(env.files, *env.archives, request, mediaFiles, session.movedFiles, hooks);
            return outcome.success;
        });
        const bool userCancelled = cancelled(env);
        if (outcome.success && !userCancelled) return Acquired::Done;
        dropFolder(env, mediaFolder);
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

bool runMediaWorker(MediaHost& host, TVariableManager& vars, const std::function<bool()>& work) {
    WorkerChannel channel(vars);
    channel.BeginRun();
    channel.SetProgress("", 0, 0, -1);
    std::atomic<bool> finished{false};
    bool result = false;
    const std::function<void()> wake = host.mainThreadWaker();
    {
        // A worker is never killed: it stops at its next progress report once asked, so no
        // lock or handle of the process is left held by a dead thread.
        std::jthread worker([&] {
            try {
                result = work();
            } catch (const std::exception&) {
                result = false;
            }
            finished = true;
            wake();
        });
        while (!finished && !host.silent()) {
            if (host.userCancelled()) channel.SetCancelled(true);
            host.handleOneEvent();
        }
    }
    return result;
}

void AcquireMedia(MediaEnvironment& env, const std::string& mediaName) {
    BusyScope busy(env.host);
    while (acquireOnce(env, mediaName) == Acquired::Restart) env.session.download.resume = false;
}

} // namespace velmora
