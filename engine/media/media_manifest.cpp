// The media marker's record of placed files: writing, reading (the marker lies in a folder
// others may have written, so every line is checked before it is used) and checking.
#include "media/media_manifest.h"

#include "core/text.h"

namespace velmora {
namespace {

// The first line must match this text exactly. Any other first line rejects the whole marker.
constexpr std::string_view kFirstLine = "velmora media sha256 1";
// 64 hexadecimal digits are the 32 bytes of a SHA-256.
constexpr std::size_t kDigestLength = 64;

bool isDigest(std::string_view digest) {
    if (digest.size() != kDigestLength) return false;
    for (const char c : digest)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A path below the data folder: relative, without a drive, a stream or a ".." step.
bool isContainedPath(std::string_view path) {
    if (path.empty() || path.front() == '\\' || path.front() == '/' || path.find(':') != std::string_view::npos) return false;
    std::size_t start = 0;
    // The loop runs while start <= size so that the last step is checked too. For "a\\", start
    // reaches 2 and yields an empty step, so a trailing separator, like a doubled one, is
    // rejected.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view step = path.substr(start, end - start);
        if (step.empty() || step == "." || step == "..") return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::string formatMediaManifest(const std::vector<PlacedFile>& files) {
    std::string out(kFirstLine);
    out += "\r\n";
    // Nothing is checked when writing: files should hold what recordPlacedFiles made, or the
    // reader will refuse the marker.
    for (const PlacedFile& file : files) out.append(file.sha256).append(" ").append(file.path).append("\r\n");
    return out;
}

std::optional<std::vector<PlacedFile>> parseMediaManifest(std::string_view text) {
    std::vector<PlacedFile> files;
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        // Text whose last line lacks CR LF is refused as a whole, not cut short.
        if (end == std::string_view::npos) return std::nullopt;   // every line ends in CR LF
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 2);
        if (first) {
            if (line != kFirstLine) return std::nullopt;
            first = false;
            continue;
        }
        // At least 66 characters: the digest, the blank and a path of one character or more.
        if (line.size() < kDigestLength + 2 || line[kDigestLength] != ' ') return std::nullopt;
        const std::string_view digest = line.substr(0, kDigestLength);
        const std::string_view path = line.substr(kDigestLength + 1);
        if (!isDigest(digest) || !isContainedPath(path)) return std::nullopt;
        files.push_back({std::string(path), std::string(digest)});
    }
    // Empty text has no first line and gives nullopt. The first line alone gives an empty list.
    if (first) return std::nullopt;
    return files;
}

std::optional<std::vector<PlacedFile>> recordPlacedFiles(const std::vector<std::string>& placed, const std::string& dataDir,
                                                         const FileDigester& digest) {
    std::vector<PlacedFile> files;
    files.reserve(placed.size());
    for (const std::string& path : placed) {
        // The prefix is compared ignoring case, and a path equal to dataDir itself is refused.
        // "C:\\Data\\" and "c:\\data\\x\\y.bin" give "x\\y.bin", with the path's own case kept.
        if (path.size() <= dataDir.size() || !text::equalsIgnoreCase(path.substr(0, dataDir.size()), dataDir)) return std::nullopt;
        const std::optional<std::string> sha256 = digest(path);
        // One unreadable file discards the whole record, so a partial record is never returned.
        if (!sha256) return std::nullopt;
        files.push_back({path.substr(dataDir.size()), *sha256});
    }
    return files;
}

bool placedFilesIntact(const std::vector<PlacedFile>& files, const std::string& dataDir, const FileDigester& digest) {
    for (const PlacedFile& file : files) {
        const std::optional<std::string> sha256 = digest(dataDir + file.path);
        // The digests are compared exactly, so this relies on the digester writing lower case. An
        // empty list is always intact.
        if (!sha256 || *sha256 != file.sha256) return false;
    }
    return true;
}

} // namespace velmora
