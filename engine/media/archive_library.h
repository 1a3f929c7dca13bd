// The engine's binding to kel.lib, the archive library beside the engine: the extract
// operation over the library's four exported functions, and (Windows builds) the loader that
// binds them from the library file at run time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kel/kel_abi.h"

namespace velmora {

// The library's exports as the engine calls them.
struct ArchiveLibraryExports {
    KelOpenListArchiveFn openListArchive = nullptr;
    KelCloseListArchiveFn closeListArchive = nullptr;
    KelExtractArchiveFn extractArchive = nullptr;
    KelGetLastArchiveErrorFn getLastArchiveError = nullptr;
};

struct ArchiveExtractRequest {
    std::string archivePath;
    std::string outputFolder;
    std::string password;
    bool overwrite = true;   // replace existing files
    bool keepPaths = true;   // recreate the archive's folders under the output folder
    // Every file with content must be stored encrypted: a block that has a password refuses an
    // archive someone made without it.
    bool requireEncryption = false;
    // The most bytes the extraction may write. The library writes no entry past its listed
    // size, so an archive whose listed sizes add up to more is refused before anything is
    // written.
    std::uint64_t byteLimit = UINT64_MAX;
    // Called with the entry being written, bytes done and total; false asks the library to stop.
    std::function<bool(const std::string& path, std::uint64_t done, std::uint64_t total)> progress;
};

inline constexpr const char* kArchiveNotEncrypted = "The archive is not encrypted";
inline constexpr const char* kArchiveTooLarge = "The archive holds more data than may be written";

struct ArchiveExtractResult {
    bool success = false;
    std::string errorText;  // empty on success
};

// The text for a failed listing: 1001 "The archive file was not found", 1002 "Illegal path
// used in a wildcard expression", 1003 "The archive cannot be opened: unsupported archive or
// incorrect password", any other "General failure opening archive".
std::string archiveListErrorText(int code);

// The extract operation: list the archive, copy the entry paths, close the listing, check the
// listing against the request's encryption and size rules (kArchiveNotEncrypted,
// kArchiveTooLarge), then extract with that list. A failed listing gives archiveListErrorText, a failed extraction
// "#" and the library's code, an exception its message. Callbacks reach the request through a
// per-thread pointer, so one operation may run on each thread.
ArchiveExtractResult extractArchive(const ArchiveLibraryExports& library, const ArchiveExtractRequest& request);

// The bytes of a library file after the end of its image (where the language file travels), up
// to the signature of a signed library; empty when there are none. Throws PayloadReadError for
// bytes that are not a PE image.
std::string bytesAfterImage(std::string_view fileBytes);

// What the start-up needs of the archive library: unpacking an archive and the bytes appended
// to the library's file.
class ArchiveUnpacker {
public:
    virtual ~ArchiveUnpacker() = default;
    virtual ArchiveExtractResult extract(const ArchiveExtractRequest& request) const = 0;
    // Extracts the whole archive, keeping its folder paths.
    ArchiveExtractResult extract(const std::string& archivePath, const std::string& outputFolder,
                                 const std::string& password, bool overwrite) const;
    // The bytes appended after the library's image in its file (see bytesAfterImage); raises
    // when the file cannot be read or is not an image.
    virtual std::string appendedData() const = 0;
};

// kel.lib loaded from a folder, with its exports bound (Windows builds only). Owns the module
// handle: the library is released when the object goes.
class ArchiveLibrary final : public ArchiveUnpacker {
public:
    // Loads folder + "kel.lib" (folder with or without a trailing backslash). Throws
    // std::runtime_error when the file cannot be loaded or lacks one of the four exports.
    static ArchiveLibrary load(const std::string& folder);

    ArchiveLibrary(ArchiveLibrary&&) noexcept;
    ArchiveLibrary& operator=(ArchiveLibrary&&) noexcept;
    ~ArchiveLibrary() override;

    using ArchiveUnpacker::extract;
    ArchiveExtractResult extract(const ArchiveExtractRequest& request) const override;
    std::string appendedData() const override;

    const ArchiveLibraryExports& exports() const { return exports_; }
    const std::string& path() const { return path_; }

private:
    struct Module;
    ArchiveLibrary(std::unique_ptr<Module> module, ArchiveLibraryExports exports, std::string path);

    std::unique_ptr<Module> module_;
    ArchiveLibraryExports exports_;
    std::string path_;
};

} // namespace velmora
