// IIS administration as the script's commands need it: one interface with two implementations,
// the metabase through the IIS scripting namespace (up to IIS 6, iis_metabase.h) and the IIS 7
// library the engine carries (iis_wrapper_win.h). Which one applies is decided per command by
// iisOperations (iis_win.h). No operation raises: failures are the results named below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::platform {

struct WebSiteSettings {
    std::string description;
    std::string siteNumber;   // text: one that is not a number asks for the first free number
    std::string ipAddress;
    std::string hostHeader;
    std::string port;
    std::string securePort;
    std::int32_t connectionTimeout = 0;
    bool keepAlive = false;
    bool logging = false;
    bool asp = false;
    bool executables = false;
    bool unlimitedConnections = false;
    bool iis7Flag = false;    // handed only to the IIS 7 library
    std::int32_t maxConnections = 0;
    std::int32_t serverSize = 0;
};

struct VirtualFolderSettings {
    std::string folder;       // relative to the site's root; empty: the root itself
    std::int32_t site = 0;
    std::string physicalPath;
    bool sourceAccess = false;
    bool read = false;
    bool write = false;
    bool directoryBrowsing = false;
    bool logVisits = false;
    bool indexContent = false;
    std::int32_t protection = 0;         // 0 none, 1 in-process, 2 pooled, 3 isolated
    std::int32_t executePermission = 0;  // 0 none, 1 scripts, 2 scripts and executables
    bool defaultDocument = false;
    std::string defaultDocuments;
    std::string footer;
    bool anonymous = false;
    bool integratedAuthentication = false;
    bool basicAuthentication = false;
    std::string mimeTypes;    // comma text of extension=type entries, as the library takes it
    std::vector<std::pair<std::string, std::string>> mimeEntries;   // the same, read: (extension, type)
    std::string pool;         // application pool; empty: none
};

// What Control IIS Site asks of a site.
enum class SiteAction : std::int32_t { Start = 0, Stop = 1, Pause = 2, Continue = 3 };

class IisOperations {
public:
    virtual ~IisOperations() = default;
    virtual bool createWebSite(const WebSiteSettings& site) = 0;
    virtual bool createVirtualFolder(const VirtualFolderSettings& folder) = 0;
    virtual bool deleteVirtualFolder(std::int32_t site, const std::string& folder) = 0;
    virtual bool deleteWebSite(std::int32_t site) = 0;
    // action is the script's number; one outside 0-3 fails.
    virtual bool controlWebSite(std::int32_t site, std::int32_t action) = 0;
    // The site's state number; -1 when unknown.
    virtual std::int32_t webSiteState(std::int32_t site) = 0;
    // The sites' descriptions joined by "$NEWLINE$".
    virtual std::string webSiteList() = 0;
    // The number of the first site with that description; 0 when none.
    virtual std::int32_t webSiteIndex(const std::string& description) = 0;
    // nullopt on failure.
    virtual std::optional<std::string> webProperty(std::int32_t site, bool siteLevel, const std::string& folder,
                                                   const std::string& name) = 0;
    virtual bool setWebProperty(std::int32_t site, bool siteLevel, const std::string& folder, const std::string& name,
                                const std::string& value) = 0;
    // Empty on failure.
    virtual std::string anonymousUser() = 0;
    // -1 on failure.
    virtual std::int32_t freeSiteNumber() = 0;
};

// The path of a virtual folder below its site: "Root/" + folder, or "Root" for the root.
std::string virtualFolderPath(std::string_view folder);

// Whether the installed IIS (MajorVersion, MinorVersion of its setup key) is IIS 7 or later.
bool isIis7OrLater(std::uint32_t major, std::uint32_t minor);

// The wrapper library's file: the support folder with a trailing backslash, then its name.
std::string wrapperLibraryPath(std::string_view supportDir);

} // namespace velmora::platform
