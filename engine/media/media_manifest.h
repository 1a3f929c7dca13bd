// What a media folder's presence marker records: the SHA-256 of every file the engine placed
// for the media, so that media found in the data folder are used again only while each file
// is still the one the engine put there. A marker without this record (an empty one, as an
// older engine wrote, or one planted by someone else) makes nothing present.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct PlacedFile {
    std::string path;     // relative to the data folder
    std::string sha256;   // lower-case hexadecimal
    bool operator==(const PlacedFile&) const = default;
};

// The SHA-256 of a file in lower-case hexadecimal; none when it cannot be read.
using FileDigester = std::function<std::optional<std::string>(const std::string& path)>;

// The marker's text: a first line naming the format, then one line per file, digest, one
// blank and the path, each ended by CR LF.
std::string formatMediaManifest(const std::vector<PlacedFile>& files);

// The files a marker's text records; nullopt for any text formatMediaManifest would not write
// (no first line, a digest that is not 64 lower-case hexadecimal digits, a path that is empty,
// absolute or climbs out of the data folder with "..").
std::optional<std::vector<PlacedFile>> parseMediaManifest(std::string_view text);

// The record of files placed under dataDir (absolute paths below it, dataDir with a trailing
// backslash); nullopt when a file lies elsewhere or cannot be read.
std::optional<std::vector<PlacedFile>> recordPlacedFiles(const std::vector<std::string>& placed, const std::string& dataDir,
                                                         const FileDigester& digest);

// Every recorded file under dataDir still has its digest.
bool placedFilesIntact(const std::vector<PlacedFile>& files, const std::string& dataDir, const FileDigester& digest);

} // namespace velmora
