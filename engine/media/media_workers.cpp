// The copy and extract workers' file work. Paths are Windows paths with backslashes; every
// folder argument ends in one.
#include "media/media_workers.h"

#include <set>

#include "core/text.h"
#include "media/archive_library.h"
#include "platform/file_utils.h"
#include "state/message_table.h"
#include "state/worker_channel.h"

namespace velmora {
namespace {

std::string baseNameOf(const std::string& path) {
    const std::string name = platform::fileNamePart(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void collectFiles(const FileSystem& files, const std::string& folder, const std::string& relative,
                  std::vector<std::string>& out) {
    for (const std::string& name : files.FileNames(folder + relative)) out.push_back(relative + name);
    for (const std::string& name : files.FolderNames(folder + relative)) collectFiles(files, folder, relative + name + "\\", out);
}

// A destination that is given normal attributes and removed, so a move can take its place.
void clearDestination(FileSystem& files, const std::string& path) {
    files.MakeFileNormal(path);
    files.RemoveFile(path);
}

// The offline media's folder in the data folder, spelled as statements name it.
constexpr const char* kOfflineFolder = "OFFLINE\\";

} // namespace

int mediaPercent(std::uint64_t done, std::uint64_t total) {
    if (total == 0) return 100;
    const std::uint64_t percent = done * 100 / total + 1;
    return percent > 100 ? 100 : static_cast<int>(percent);
}

std::string percentText(const std::string& name, int percent) {
    return name + ", " + text::decimal(percent) + MessageText(Message::PercentComplete);
}

std::vector<std::string> filesUnder(const FileSystem& files, const std::string& folder) {
    std::vector<std::string> out;
    collectFiles(files, folder, "", out);
    return out;
}

bool copyOfflineMedia(FileSystem& files, const OfflineCopyRequest& request, const WorkerHooks& hooks,
                      std::vector<std::string>& placed) {
    hooks.report(WorkerChannel::kKeepText, 0);

    // 1. A data folder without "offline" is itself inside the media: take its parent.
    std::string root = request.initialDataDir;
    if (!files.FolderExists(root + "offline")) root = platform::folderPart(platform::removeTrailingBackslash(root));

    // 2. The offline files first, then the merge modules, which land in the data folder itself.
    struct Item {
        std::string source;
        std::string destination;
    };
    std::vector<Item> items;
    for (const auto& [group, target] : {std::pair<std::string, std::string>{"offline\\", request.dataDir + kOfflineFolder},
                                        {"mergemod\\", request.dataDir}})
        for (const std::string& relative : filesUnder(files, root + group))
            items.push_back({root + group + relative, target + relative});

    // 3.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int percent = mediaPercent(i, items.size());
        if (hooks.stopRequested()) return false;
        const Item& item = items[i];
        files.CreateFolders(platform::folderPart(item.destination));
        hooks.report(percentText(platform::fileNamePart(item.source), percent), percent);
        if (!files.CopyOneFile(item.source, item.destination)) return false;
        if (request.compress) files.SetCompressed(item.destination, true);
        placed.push_back(item.destination);
    }
    return true;
}

std::vector<MediaFileTriple> mediaFilesOf(const TextList& mediaFiles, const std::string& media) {
    std::vector<MediaFileTriple> out;
    for (std::size_t i = 0; i + 2 < mediaFiles.size(); i += 3)
        if (text::equalsIgnoreCase(mediaFiles[i], media)) out.push_back({mediaFiles[i + 1], mediaFiles[i + 2]});
    return out;
}

bool sortExtractedFiles(FileSystem& files, const TextList& mediaFiles, const std::string& base,
                        const std::string& stagingDir, const std::string& dataDir,
                        std::vector<std::pair<std::string, std::string>>& moved, std::vector<std::string>& placed) {
    const std::string extracted = stagingDir + base + "\\";
    // Each file costs one rename in the common case: its folder is made once per sort, and the
    // checks for an old copy in the way or a file listed twice run only when the rename fails
    // (every such check is a name look-up in a folder that may hold thousands of files).
    std::set<std::string> madeFolders;
    const auto makeFolder = [&](const std::string& folder) {
        if (madeFolders.insert(text::upper(folder)).second) files.CreateFolders(folder);
    };
    const auto place = [&](const std::string& source, const std::string& destination) {
        if (files.MoveFolder(source, destination)) return true;
        if (!files.FileExists(source)) {
            // Listed before: the file went to an earlier destination, which gives a copy back.
            for (const auto& [from, to] : moved)
                if (text::equalsIgnoreCase(from, source)) {
                    makeFolder(platform::folderPart(source));
                    files.CopyOneFile(to, source);
                    break;
                }
        }
        clearDestination(files, destination);
        return files.MoveFolder(source, destination);
    };
    for (const MediaFileTriple& triple : mediaFilesOf(mediaFiles, base)) {
        const std::string folder = dataDir + platform::addTrailingBackslash(triple.destination);
        const std::string destination = folder + platform::fileNamePart(triple.archivedPath);
        const std::string source = extracted + triple.archivedPath;
        makeFolder(folder);
        if (!place(source, destination)) return false;
        moved.emplace_back(source, destination);
        placed.push_back(destination);
    }

    // Files no triple names keep their place under the media's own folder.
    for (const std::string& relative : filesUnder(files, extracted)) {
        const std::string destination = dataDir + base + "\\" + relative;
        makeFolder(platform::folderPart(destination));
        if (!place(extracted + relative, destination)) return false;
        placed.push_back(destination);
    }
    files.ClearFolder(extracted);
    files.RemoveFolder(platform::removeTrailingBackslash(extracted));
    return true;
}

WebExtractOutcome extractWebMedia(FileSystem& files, const ArchiveUnpacker& archives, const WebExtractRequest& request,
                                  const TextList& mediaFiles, std::vector<std::pair<std::string, std::string>>& moved,
                                  const WorkerHooks& hooks, const FileDigester& digest) {
    // The staging folder holds this extraction's files only. Whatever is left in it at the end
    // (what a failed or stopped extraction wrote before the damage was found, content outside
    // the block's own folder) goes, so a later extraction never sorts stale files into the data
    // folder.
    struct StagingCleanup {
        FileSystem& files;
        const std::string& folder;
        ~StagingCleanup() {
            files.ClearFolder(folder);
            files.RemoveFolder(platform::removeTrailingBackslash(folder));
        }
    } cleanup{files, request.stagingDir};

    WebExtractOutcome outcome;
    // 1. An archive that is not the block's is never opened.
    if (!request.expectedSha256.empty()) {
        const std::optional<std::string> actual = digest(request.archivePath);
        if (!actual || !text::equalsIgnoreCase(*actual, request.expectedSha256)) {
            outcome.errorText = kArchiveDamaged;
            return outcome;
        }
    }

    // 2. Straight into the staging folder: the files are then moved, never copied again.
    files.CreateFolders(request.dataDir);
    ArchiveExtractRequest extract;
    extract.archivePath = request.archivePath;
    extract.outputFolder = request.stagingDir;
    extract.password = request.password;
    extract.overwrite = true;
    extract.keepPaths = true;
    extract.requireEncryption = request.requireEncryption;
    extract.byteLimit = request.byteLimit;
    extract.progress = [&](const std::string& path, std::uint64_t done, std::uint64_t total) {
        const int percent = mediaPercent(done, total);
        hooks.report(request.progressPrefix + "\r" + percentText(path, percent), percent);
        return !hooks.stopRequested();
    };
    const ArchiveExtractResult result = archives.extract(extract);

    // 3.
    outcome.errorText = result.errorText;
    outcome.unopenable = result.errorText == kArchiveUnopenable;
    if (!result.success || hooks.stopRequested()) return outcome;

    // 4-5. The download goes only once its files are in place: a failed sort leaves it for
    // the user's "extract again".
    if (!sortExtractedFiles(files, mediaFiles, baseNameOf(request.archivePath), request.stagingDir, request.dataDir, moved,
                            outcome.placed))
        return outcome;
    if (!request.localArchive) files.RemoveFile(request.archivePath);
    outcome.success = true;
    return outcome;
}

} // namespace velmora
