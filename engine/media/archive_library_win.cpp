// Loading kel.lib by its full path through the library binder and binding its four exports.
// The library ships beside the setup, whose folder may be a download folder, so the libraries
// kel.lib imports are taken from the system folder only. The module is released exactly once,
// when the ArchiveLibrary goes.
#include <windows.h>

#include <stdexcept>

#include "media/archive_library.h"
#include "platform/library_win.h"
#include "platform/win_handles_win.h"

namespace velmora {

struct ArchiveLibrary::Module {
    platform::win::Library library;
};

namespace {

template <typename Fn>
Fn bindExport(const platform::win::Library& library, const char* name, const std::string& path) {
    const auto function = library.function<Fn>(name);
    if (function == nullptr) throw std::runtime_error("The archive library " + path + " has no function " + name);
    return function;
}

} // namespace

ArchiveLibrary::ArchiveLibrary(std::unique_ptr<Module> module, ArchiveLibraryExports exports, std::string path)
    : module_(std::move(module)), exports_(exports), path_(std::move(path)) {}
ArchiveLibrary::ArchiveLibrary(ArchiveLibrary&&) noexcept = default;
ArchiveLibrary& ArchiveLibrary::operator=(ArchiveLibrary&&) noexcept = default;
ArchiveLibrary::~ArchiveLibrary() = default;

ArchiveLibrary ArchiveLibrary::load(const std::string& folder) {
    std::string path = folder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    path += "kel.lib";
    auto library = platform::win::Library::loadFile(path, platform::win::DependencySearch::SystemFolder);
    if (!library) throw std::runtime_error("Cannot load the archive library " + path);
    ArchiveLibraryExports e;
    e.openListArchive = bindExport<KelOpenListArchiveFn>(*library, "OpenListArchive", path);
    e.closeListArchive = bindExport<KelCloseListArchiveFn>(*library, "CloseListArchive", path);
    e.extractArchive = bindExport<KelExtractArchiveFn>(*library, "ExtractArchive", path);
    e.getLastArchiveError = bindExport<KelGetLastArchiveErrorFn>(*library, "GetLastArchiveError", path);
    return ArchiveLibrary(std::make_unique<Module>(Module{std::move(*library)}), e, path);
}

ArchiveExtractResult ArchiveLibrary::extract(const ArchiveExtractRequest& request) const {
    return velmora::extractArchive(exports_, request);
}

std::string ArchiveLibrary::appendedData() const {
    // The file the module was loaded from, read whole.
    std::wstring file(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(module_->library.handle(), file.data(), static_cast<DWORD>(file.size()));
        if (n == 0) throw std::runtime_error("Cannot find the file of the archive library");
        if (n < file.size()) {
            file.resize(n);
            break;
        }
        file.resize(file.size() * 2);
    }
    const auto handle = platform::win::fileHandle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) throw std::runtime_error("Cannot read the archive library " + path_);
    std::string bytes;
    char buffer[1 << 16];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(handle.get(), buffer, sizeof buffer, &got, nullptr)) && got > 0) bytes.append(buffer, got);
    if (!ok) throw std::runtime_error("Cannot read the archive library " + path_);
    return bytesAfterImage(bytes);
}

} // namespace velmora
