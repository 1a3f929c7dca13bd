// The work the media workers do on their threads: copying the offline media into the data
// folder, and extracting a web block's archive and sorting its files into the layout the
// payload's media file triples fix. Both run against the file system interface, so the rules
// are tested natively.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/text_list.h"
#include "media/media_manifest.h"
#include "media/media_session.h"
#include "platform/file_system.h"

namespace velmora {

class ArchiveUnpacker;

// How a worker reports and learns that it should stop.
struct WorkerHooks {
    std::function<void(const std::string& text, int percent)> report;
    std::function<bool()> stopRequested;
};

// Percentage of item done (0-based count of items finished) out of total: done x 100 / total
// + 1, at most 100; 100 for an empty total.
int mediaPercent(std::uint64_t done, std::uint64_t total);

// "name, 37% complete".
std::string percentText(const std::string& name, int percent);

// Paths of every file under folder (with trailing backslash), relative to it, sub-folders'
// files after the folder's own.
std::vector<std::string> filesUnder(const FileSystem& files, const std::string& folder);

struct OfflineCopyRequest {
    std::string initialDataDir;   // the data folder beside the setup, trailing backslash
    std::string dataDir;          // where the media go, trailing backslash
    bool compress = false;
};

// Copies the offline media (initial data folder + "offline\", or its parent's "offline\" when
// it has none) to dataDir + "offline\", and the merge modules ("mergemod\") straight into
// dataDir; placed gets each destination. A file already at its destination is replaced: only
// what the engine copied is recorded as the media. The setup's own media are copied, never
// moved: a setup folder must still install after the cache is removed.
bool copyOfflineMedia(FileSystem& files, const OfflineCopyRequest& request, const WorkerHooks& hooks,
                      std::vector<std::string>& placed);

// The text kel gives for an archive it cannot open (also a wrong password).
inline constexpr const char* kArchiveUnopenable =
    "The archive cannot be opened: unsupported archive or incorrect password";
// An archive beside the setup whose SHA-256 is not the one the payload records for its block.
inline constexpr const char* kArchiveDamaged = "The archive is damaged: it is not the archive this setup was built with";

struct WebExtractRequest {
    std::string archivePath;
    std::string password;
    std::string dataDir;          // trailing backslash
    std::string stagingDir;       // the extraction's own private folder in TempDir (qorv, qorv1, ...)
    bool localArchive = false;    // lies beside the setup: never deleted
    std::string progressPrefix;   // "Extracting Web Media: " + media name
    // The block's digest, checked before an archive beside the setup is opened (a download
    // was checked as it arrived); empty: none recorded.
    std::string expectedSha256;
    bool requireEncryption = false;   // see ArchiveExtractRequest
    std::uint64_t byteLimit = UINT64_MAX;
};

struct WebExtractOutcome {
    bool success = false;
    bool unopenable = false;      // kel could not open the archive at all
    std::string errorText;
    std::vector<std::string> placed;   // every file sorted into the data folder
};

// The media file triples (media, archived path, destination) of one media, in list order.
struct MediaFileTriple {
    std::string archivedPath;
    std::string destination;
};
std::vector<MediaFileTriple> mediaFilesOf(const TextList& mediaFiles, const std::string& media);

// Moves every file of the media's triples from stagingDir + base + "\" + archived path to
// dataDir + destination + file name (an archived file listed twice is copied back from its
// first place), then every other file of stagingDir + base into dataDir + base; placed gets
// each destination. False at the first file that cannot be moved.
bool sortExtractedFiles(FileSystem& files, const TextList& mediaFiles, const std::string& base,
                        const std::string& stagingDir, const std::string& dataDir,
                        std::vector<std::pair<std::string, std::string>>& moved, std::vector<std::string>& placed);

// Checks an archive beside the setup against the block's digest, extracts the archive into the
// staging folder and sorts its files into the data folder; the downloaded archive is deleted
// after a complete extraction. The staging folder is emptied and removed at the end, whatever
// the outcome.
WebExtractOutcome extractWebMedia(FileSystem& files, const ArchiveUnpacker& archives, const WebExtractRequest& request,
                                  const TextList& mediaFiles, std::vector<std::pair<std::string, std::string>>& moved,
                                  const WorkerHooks& hooks, const FileDigester& digest);

} // namespace velmora
