// What the media subsystem keeps for the whole run: the web block the script named last, the
// download settings the retry dialogs change, and what earlier acquisitions left behind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

// Set by the last "Web Media Block" statement; empty addresses: the offline media.
struct WebBlock {
    std::string name;
    std::vector<std::string> addresses;   // mirrors, tried in this order
    std::string archivePath;              // DataDir + name + ".7zip"
    std::string password;                 // unscrambled
    std::string sha256;                   // of the archive, hexadecimal; empty: not checked
    // The payload lists a password for this block itself: its archive's data must be encrypted.
    bool encrypted = false;
    std::optional<std::uint64_t> size;    // of the archive, as the payload records it
};

// Which downloader the run uses: the system's URL download service while it is there (it goes
// off for the rest of the run once it turns out missing), and the cache file of its last download.
struct DownloaderChoice {
    bool systemService = true;
    std::string lastCacheFile;
};

// Kept for the whole run; only the download retry dialogs change them. Resuming is on from the
// start: a partial file from a broken transfer (of this run or an earlier one) continues where
// it broke, and the archive's digest catches a file that does not belong to the rest.
struct DownloadSettings {
    std::string proxyServer;
    std::string proxyPort;
    std::string proxyUser;
    std::string proxyPassword;
    bool resume = true;
};

// The retry dialog of a failed download: with the system download service the user chooses
// between resuming and a new copy, with the HTTP client the proxy values are edited.
enum class DownloadRetryDialog { Resume, Proxy };

struct MediaSession {
    WebBlock block;
    DownloadSettings download;
    DownloaderChoice downloader;
    // The data folder of the last acquisition; a later one under another scope moves its media.
    std::string lastDataDir;
    // Upper-cased paths of archives beside the setup that failed and the user rejected.
    std::vector<std::string> rejectedArchives;
    // (source, destination) of every archived file sorted into place, in lower case: a file
    // listed again later is copied back from where it went.
    std::vector<std::pair<std::string, std::string>> movedFiles;
    // Upper-cased media folders whose files were placed or checked against their marker in
    // this run: a later statement of the same media does not hash them again.
    std::vector<std::string> intactMedia;
};

} // namespace velmora
