// The calls into the IIS 7 library. Its exports are stdcall, take zero-terminated single-byte
// texts, flags as 32-bit 0 or 1, and return 32-bit integers.
#include "platform/iis_wrapper_win.h"

#include <cstring>
#include <optional>
#include <vector>

#include "platform/fault_boundary_win.h"
#include "platform/library_win.h"

namespace velmora::platform::win {
namespace {

using Text = const char*;
using Flag = int;

// Loads the library, looks up the export and calls it with the arguments, all behind the
// boundary; then unloads it. nullopt when any of it failed.
template <class Function, class... Args>
std::optional<int> callExport(const std::string& path, const char* name, Args... args) {
    // Calls the exports of the IIS 7 library for each IIS operation. Every call loads the library
    // from the given path, finds the export by name, calls it inside the foreign-code boundary and
    // unloads it again, so nothing is kept between calls. Integer returns count as success when
    // nonzero, and outputs come back through int pointers or a zeroed text buffer. A fault inside
    // the library gives nullopt, and each method then reports its own failure value.
    std::optional<Library> library;
    std::optional<int> result;
    const auto outcome = callForeignCode([&] {
        library = Library::loadFile(path, DependencySearch::SystemFolder);
        if (!library) return;
        if (const auto function = library->function<Function>(name)) result = function(args...);
    });
    // A fault anywhere in loading, lookup or the call gives nullopt, even if result had already
    // been set.
    if (!outcome.returned()) {
        // A library in an unknown state stays loaded rather than running its clean-up here.
        if (library) library->release();
        return std::nullopt;
    }
    // The library's clean-up code is foreign code too.
    callForeignCode([&] { library.reset(); });
    // Still nullopt when the library did not load or has no export of that name.
    return result;
}

// A text export that writes a buffer: the buffer's text, or nullopt when the call failed.
template <class Function, class... Args>
std::optional<std::string> callTextExport(const std::string& path, const char* name, int* status, Args... args) {
    std::vector<char> buffer(kWrapperBufferSize, '\0');   // cleared: a failed call may write nothing
    // The buffer and its size always go as the last two arguments, after the given ones.
    const auto result = callExport<Function>(path, name, args..., buffer.data(), kWrapperBufferSize);
    if (!result) return std::nullopt;
    // status gets the export's own return, which webProperty reads as success.
    if (status) *status = *result;
    // strnlen keeps the text inside the buffer even if no terminating zero was written.
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

Flag flag(bool value) { return value ? 1 : 0; }

} // namespace

bool WrapperIis::createWebSite(const WebSiteSettings& s) {
    using F = int(WINAPI*)(Text, Text, Text, Text, Text, Text, int, Flag, Flag, Flag, Flag, Flag, Flag, int, int);
    // True only when the export ran and returned nonzero; siteNumber goes over as text.
    return callExport<F>(path_, "CreateIISSite", s.description.c_str(), s.siteNumber.c_str(), s.ipAddress.c_str(),
                         s.hostHeader.c_str(), s.port.c_str(), s.securePort.c_str(), s.connectionTimeout,
                         flag(s.keepAlive), flag(s.logging), flag(s.asp), flag(s.executables),
                         flag(s.unlimitedConnections), flag(s.iis7Flag), s.maxConnections, s.serverSize)
               .value_or(0) != 0;
}

bool WrapperIis::createVirtualFolder(const VirtualFolderSettings& f) {
    using F = int(WINAPI*)(Text, int, Text, Flag, Flag, Flag, Flag, Flag, Flag, int, int, Flag, Text, Text, Flag, Flag,
                           Flag, Text, Text);
    // The folder goes over as given, not through virtualFolderPath, and the MIME types as the
    // single mimeTypes text.
    return callExport<F>(path_, "CreateIISSiteFolder", f.folder.c_str(), f.site, f.physicalPath.c_str(),
                         flag(f.sourceAccess), flag(f.read), flag(f.write), flag(f.directoryBrowsing),
                         flag(f.logVisits), flag(f.indexContent), f.protection, f.executePermission,
                         flag(f.defaultDocument), f.defaultDocuments.c_str(), f.footer.c_str(), flag(f.anonymous),
                         flag(f.integratedAuthentication), flag(f.basicAuthentication), f.mimeTypes.c_str(),
                         f.pool.c_str())
               .value_or(0) != 0;
}

bool WrapperIis::deleteVirtualFolder(std::int32_t site, const std::string& folder) {
    using F = int(WINAPI*)(int, Text);
    return callExport<F>(path_, "DeleteIISSiteFolder", site, folder.c_str()).value_or(0) != 0;
}

bool WrapperIis::deleteWebSite(std::int32_t site) {
    using F = int(WINAPI*)(int);
    return callExport<F>(path_, "DeleteIISSite", site).value_or(0) != 0;
}

bool WrapperIis::controlWebSite(std::int32_t site, std::int32_t action) {
    using F = int(WINAPI*)(int, int);
    return callExport<F>(path_, "ControlIISSite", site, action).value_or(0) != 0;
}

std::int32_t WrapperIis::webSiteState(std::int32_t site) {
    using F = int(WINAPI*)(int, int*);
    // -1 stays when the call failed or nothing was written; the export's return is not read.
    int state = -1;
    callExport<F>(path_, "GetIISSiteState", site, &state);
    return state;
}

std::string WrapperIis::webSiteList() {
    using F = int(WINAPI*)(char*, int);
    return callTextExport<F>(path_, "GetIISSiteList", nullptr).value_or(std::string());
}

std::int32_t WrapperIis::webSiteIndex(const std::string& description) {
    using F = int(WINAPI*)(Text, int*);
    int number = 0;
    callExport<F>(path_, "GetIISSiteIndex", description.c_str(), &number);
    return number;
}

std::optional<std::string> WrapperIis::webProperty(std::int32_t site, bool, const std::string& folder,
                                                   const std::string& name) {
    using F = int(WINAPI*)(int, Text, Text, char*, int);
    int ok = 0;
    auto value = callTextExport<F>(path_, "GetIISProperty", &ok, site, folder.c_str(), name.c_str());
    // Both a completed call and a nonzero return from the export are needed.
    if (!value || ok == 0) return std::nullopt;
    return value;
}

bool WrapperIis::setWebProperty(std::int32_t site, bool, const std::string& folder, const std::string& name,
                                const std::string& value) {
    using F = int(WINAPI*)(int, Text, Text, Text);
    return callExport<F>(path_, "SetIISProperty", site, folder.c_str(), name.c_str(), value.c_str()).value_or(0) != 0;
}

std::string WrapperIis::anonymousUser() {
    using F = int(WINAPI*)(char*, int);
    return callTextExport<F>(path_, "GetIISAnonUser", nullptr).value_or(std::string());
}

std::int32_t WrapperIis::freeSiteNumber() {
    using F = int(WINAPI*)(int*);
    int number = -1;
    // -1 stays when the export did not run or wrote nothing.
    callExport<F>(path_, "GetIISUniqueAccountID", &number);
    return number;
}

} // namespace velmora::platform::win
