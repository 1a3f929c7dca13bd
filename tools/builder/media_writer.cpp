/*
 * Lays out the media of a build whose files live in the installation cache, and records them in a
 * copy of the project's payload. writeMedia first stores each archive password, scrambled, as
 * name/value pairs. It then walks every active Install Files statement that names a media and
 * copies its files in one of two ways: offline files go straight under data\offline\, and other
 * files go into a per-block staging folder. Each staged block is then packed with 7zz, and its
 * SHA-256 digest and byte size are recorded. The Scratch staging folder is deleted when writeMedia
 * returns or throws.
 */
#include "builder/media_writer.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "builder/package_builder.h"
#include "builder/file_io.h"
#include "core/text.h"
#include "crypto/sha256.h"
#include "media/media_password.h"
#include "script/command_parameters.h"
#include "script/command_registry.h"

namespace velmora::builder {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOffline = "OFFLINE";

// Drops only trailing backslashes, so "WEB1\\" gives "WEB1"; a field made only of backslashes
// gives "", which callers treat as no media.
std::string mediaOf(const std::string& statementMedia) {
    std::string name = statementMedia;
    while (!name.empty() && name.back() == '\\') name.pop_back();
    return name;
}

// Scratch folder removed with its content however the build ends.
struct Scratch {
    fs::path path;
    // Clearing first keeps files left from an earlier build out of this build's archives.
    explicit Scratch(fs::path p) : path(std::move(p)) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Scratch() {
        // The error_code overload keeps the destructor from throwing while an exception is already
        // unwinding.
        std::error_code error;
        fs::remove_all(path, error);
    }
};

void placeFile(const fs::path& source, const fs::path& target) {
    fs::create_directories(target.parent_path());
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
}

} // namespace

std::string folderId(const std::string& sourceFolder) {
    // FNV-1a over the upper-cased path: stable across builds, and folders differ in their IDs.
    std::uint32_t hash = 2166136261u;
    for (const char c : text::upper(sourceFolder)) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string id(8, '0');
    // Fills the digits from the right, four bits at a time, so a hash of 0x1A2B3C4D gives
    // "1A2B3C4D".
    for (int i = 7; i >= 0; --i, hash >>= 4) id[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
    return id;
}

std::string fileFolderId(const std::string& sourceFile) { return folderId(fs::path(sourceFile).parent_path().string()); }

std::string installFilesMedia(const SetupPayload& payload, std::size_t n) {
    // Gives empty for other build kinds, out-of-range n, other commands and commented statements,
    // so the caller's package carries those files instead.
    if (payload.buildKind != BuildKind::MediaInCache || n >= payload.statementNames.size()) return {};
    if (commandId(payload.statementNames[n]) != CommandId::InstallFiles || payload.isCommented(n)) return {};
    return n < payload.statementMedia.size() ? mediaOf(payload.statementMedia[n]) : "";
}

SetupPayload writeMedia(const Project& project, const std::string& outDir) {
    SetupPayload payload = project.payload;
    if (payload.buildKind != BuildKind::MediaInCache) return payload;

    for (const auto& [media, password] : project.inputs.archivePasswords) {
        const auto stored = scrambleMediaPassword(password);
        if (!stored) throw std::runtime_error("the password of media " + media + " cannot be stored: shorten it");
        // The list alternates: media name, then its scrambled password.
        payload.mediaPasswords.add(media);
        payload.mediaPasswords.add(*stored);
    }

    const fs::path out = fs::absolute(outDir);
    const Scratch staging(out / "media.staging");
    std::map<std::string, fs::path> blocks;   // upper-cased block name -> its staging folder
    for (std::size_t n = 0; n < payload.statementNames.size(); ++n) {
        const std::string media = installFilesMedia(payload, n);
        if (media.empty()) continue;
        const std::string header = commandHeader(payload, n);
        const std::string source = recordParameter(payload, n, params::InstallFiles::kSource);
        for (const std::string& file : installFilesSources(project, source)) {
            const fs::path path(file);
            const std::string id = fileFolderId(file);
            const std::string name = path.filename().string();
            // Each file adds three entries in a fixed order: the media, the folder ID with the
            // file name, and the media folder path.
            payload.mediaFiles.add(media);
            payload.mediaFiles.add(id + "\\" + name);
            payload.mediaFiles.add(media + "\\" + header + "\\" + id + "\\");
            if (text::equalsIgnoreCase(media, kOffline)) {
                // The offline media are copied into the cache as they lie under data\offline\.
                placeFile(path, out / "data" / "offline" / header / id / name);
            } else {
                // Blocks are keyed by the upper-cased name, so "Web1" and "WEB1" share one folder,
                // named by whichever spelling came first.
                const auto [block, added] = blocks.emplace(text::upper(media), staging.path / media);
                placeFile(path, block->second / id / name);
            }
        }
    }

    for (const auto& [key, folder] : blocks) {
        const std::string block = folder.filename().string();
        const std::string archive = (out / (block + ".7zip")).string();
        // 7zz "a" adds to an archive that already exists, so the old one is deleted first.
        fs::remove(archive);
        std::vector<std::string> args{"7zz", "a", "-t7z", "-mx=5", "-bd", "-bso0", "-bsp0"};
        std::string password;
        // When several entries match the block, the last one wins.
        for (const auto& [media, text] : project.inputs.archivePasswords)
            if (text::equalsIgnoreCase(media, block)) password = text;
        if (!password.empty()) {
            args.push_back("-p" + password);
            args.push_back("-mhe=on");
        }
        args.push_back(archive);
        args.push_back(block);
        const std::string cwd = fs::current_path().string();
        // Running 7zz from the staging folder makes the archive store paths that begin with the
        // block's folder name, not absolute paths.
        fs::current_path(staging.path);
        const int rc = runProgram(args);
        fs::current_path(cwd);
        if (rc != 0) throw std::runtime_error("7zz failed to pack the web media " + block);
        // The engine checks a downloaded archive against these before extracting it.
        payload.webMediaDigests.add(block);
        // The digest and size are taken from the packed archive on disk, so they match what a
        // client downloads.
        const std::string bytes = readFile(archive);
        payload.webMediaDigests.add(kel::sha256Hex(bytes));
        // A download stops once it passes this size.
        payload.webMediaSizes.add(block);
        payload.webMediaSizes.add(std::to_string(bytes.size()));
    }
    return payload;
}

} // namespace velmora::builder
