// Which IIS implementation a command gets: the IIS 7 library, written from the engine's own
// resource to the support folder the first time IIS 7 or later is found, or the metabase
// through the IIS scripting namespace. Windows builds only.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>

#include "platform/iis.h"

namespace velmora::platform::win {

// The bytes of the library to write; nullopt when there are none.
using LibraryBytes = std::function<std::optional<std::string>()>;

// The resource of type RT_RCDATA named "DLL" of the engine's own image.
std::optional<std::string> carriedWrapperLibrary();

// IIS's version numbers from HKLM\SOFTWARE\Microsoft\INetStp; nullopt when either is missing.
struct IisVersion {
    std::uint32_t major = 0, minor = 0;
};
std::optional<IisVersion> installedIisVersion();

// The library file of a process: written once, on the first operation that finds IIS 7 or
// later, and deleted again when its owner goes (the process's one owner lives until the end).
class WrapperLibraryFile {
public:
    explicit WrapperLibraryFile(LibraryBytes bytes = carriedWrapperLibrary) : bytes_(std::move(bytes)) {}
    ~WrapperLibraryFile();
    WrapperLibraryFile(const WrapperLibraryFile&) = delete;
    WrapperLibraryFile& operator=(const WrapperLibraryFile&) = delete;

    // Whether the IIS 7 library applies: version is IIS 7 or later, and the library is in place
    // at wrapperLibraryPath(supportDir), written there unless this owner wrote it before.
    // Raises std::runtime_error when it cannot be written.
    bool useIisWrapper(const std::string& supportDir, const std::optional<IisVersion>& version);
    // The file written; empty before.
    const std::string& path() const { return path_; }

private:
    LibraryBytes bytes_;
    std::mutex lock_;
    std::string path_;
};

// The library implementation for the path, or the metabase of host.
std::unique_ptr<IisOperations> wrapperIis(const std::string& libraryPath);
std::unique_ptr<IisOperations> metabaseIis(const std::string& host);

} // namespace velmora::platform::win
