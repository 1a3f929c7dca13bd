// IIS up to version 6: the metabase reached through the IIS scripting namespace. The
// operations (MetabaseIis) are written against a small object model of the namespace's
// automation objects; the Windows build binds that model to the real namespace through
// IDispatch (iis_win.cpp), tests to a fake.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/iis.h"

namespace velmora::platform {

using MetabaseValue = std::variant<std::string, std::int32_t, bool>;

// One metabase object (the web service, a site, a virtual folder, a pool). Every call reports
// failure by its result; none raises.
class MetabaseObject {
public:
    virtual ~MetabaseObject() = default;
    // The child of a class and name (GetObject); null when it does not exist or cannot be got.
    virtual std::unique_ptr<MetabaseObject> child(const std::string& className, const std::string& name) = 0;
    // A new child (Create); null on failure. It exists in the metabase once saved.
    virtual std::unique_ptr<MetabaseObject> create(const std::string& className, const std::string& name) = 0;
    // Deletes a child (Delete).
    virtual bool remove(const std::string& className, const std::string& name) = 0;
    // A property as text; nullopt on failure. "Class" and "Name" are properties too.
    virtual std::optional<std::string> get(const std::string& name) = 0;
    virtual bool put(const std::string& name, const MetabaseValue& value) = 0;
    // Writes the object's changes (SetInfo).
    virtual bool save() = 0;
    // Calls a method of the object.
    virtual bool call(const std::string& method, const std::vector<MetabaseValue>& arguments) = 0;
    // Visits the children in order until visit returns false; false when the enumeration
    // failed (the children visited so far stay visited).
    virtual bool forEachChild(const std::function<bool(MetabaseObject&)>& visit) = 0;
    // Adds one entry to the object's MimeMap list (read the list, one more slot, a new MimeMap
    // object with Extension and MimeType in it, the list written back).
    virtual bool appendMimeMap(const std::string& extension, const std::string& mimeType) = 0;
};

class MetabaseNamespace {
public:
    virtual ~MetabaseNamespace() = default;
    // The "IIsWebService" object at host + "/w3svc"; null when the namespace cannot be reached.
    virtual std::unique_ptr<MetabaseObject> webService(const std::string& host) = 0;
};

class MetabaseIis final : public IisOperations {
public:
    MetabaseIis(MetabaseNamespace& space, std::string host) : space_(space), host_(std::move(host)) {}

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
    std::unique_ptr<MetabaseObject> service() { return space_.webService(host_); }
    MetabaseNamespace& space_;
    std::string host_;
};

// The application mode AppCreate2 takes for a protection number 1-3 (in-process 0, pooled 2,
// isolated 1); nullopt for 0 and numbers outside, which create no application.
std::optional<std::int32_t> applicationMode(std::int32_t protection);

} // namespace velmora::platform
