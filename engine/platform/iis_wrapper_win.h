// IIS 7 and later through the library the engine carries (ahadmin_wrapper.dll): every operation
// loads the library by its full path, calls the export of its name behind the foreign-code
// boundary and unloads it again. A library that cannot be loaded, a missing export or a fault
// inside it gives the operation's failure result. Windows builds only.
#pragma once

#include <string>

#include "platform/iis.h"

namespace velmora::platform::win {

// The size of the buffers the library writes texts into.
inline constexpr int kWrapperBufferSize = 102400;

class WrapperIis final : public IisOperations {
public:
    explicit WrapperIis(std::string libraryPath) : path_(std::move(libraryPath)) {}

    bool createWebSite(const WebSiteSettings& site) override;
    bool createVirtualFolder(const VirtualFolderSettings& folder) override;
    bool deleteVirtualFolder(std::int32_t site, const std::string& folder) override;
    bool deleteWebSite(std::int32_t site) override;
    bool controlWebSite(std::int32_t site, std::int32_t action) override;
    std::int32_t webSiteState(std::int32_t site) override;
    std::string webSiteList() override;
    std::int32_t webSiteIndex(const std::string& description) override;
    std::optional<std::string> webProperty(std::int32_t site, bool siteLevel, const std::string& folder,
                                           const std::string& name) override;
    bool setWebProperty(std::int32_t site, bool siteLevel, const std::string& folder, const std::string& name,
                        const std::string& value) override;
    std::string anonymousUser() override;
    std::int32_t freeSiteNumber() override;

private:
    std::string path_;
};

} // namespace velmora::platform::win
