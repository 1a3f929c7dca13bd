// The metabase operations: each gets the web service object and works below it; any failure
// ends the operation with its failure result.
#include "platform/iis_metabase.h"

#include <functional>

#include "core/integers.h"
#include "core/text.h"

namespace velmora::platform {
namespace {

// Carries out each IIS operation through the metabase object model. Every public method first gets
// a fresh web service object from the namespace with service(). It then finds or creates a site
// (IIsWebServer, named by its decimal number) or a virtual folder (IIsWebVirtualDir) below it,
// puts properties and saves. Nothing is held between calls. A failing step stops the steps after
// it, and steps saved before it stay written, and the failure shows as false, -1, 0, an empty text
// or nullopt depending on the method.
constexpr const char* kWebServer = "IIsWebServer";
constexpr const char* kVirtualDir = "IIsWebVirtualDir";

// The child of a class and name, created when it does not exist yet.
std::unique_ptr<MetabaseObject> childOrNew(MetabaseObject& parent, const std::string& className, const std::string& name) {
    // Looks up first, so an existing site or folder is reused and its properties overwritten; an
    // object from create only exists in the metabase once the caller saves it.
    if (auto existing = parent.child(className, name)) return existing;
    return parent.create(className, name);
}

// Puts the values in the listed order and stops at the first refused one, leaving the later ones
// unset; nothing is saved here.
bool putAll(MetabaseObject& object, std::initializer_list<std::pair<const char*, MetabaseValue>> values) {
    for (const auto& [name, value] : values)
        if (!object.put(name, value)) return false;
    return true;
}

// Visits the web servers among the service's children with their descriptions, until visit
// returns false; a child that cannot be read ends the walk.
void forEachWebServer(MetabaseObject& web, const std::function<bool(MetabaseObject&, const std::string&)>& visit) {
    // Returning false stops forEachChild. A child without a readable Class ends the walk, and so
    // does a web server whose ServerComment cannot be read. Other classes, compared without case,
    // are skipped.
    web.forEachChild([&](MetabaseObject& child) {
        const auto cls = child.get("Class");
        if (!cls) return false;
        if (!text::equalsIgnoreCase(*cls, kWebServer)) return true;
        const auto comment = child.get("ServerComment");
        return comment && visit(child, *comment);
    });
}

} // namespace

// Example: protection 3 gives mode 1, while 0 or 4 give nullopt, so createVirtualFolder then skips
// AppCreate2 and the friendly name.
std::optional<std::int32_t> applicationMode(std::int32_t protection) {
    switch (protection) {
    case 1: return 0;   // in-process
    case 2: return 2;   // pooled
    case 3: return 1;   // isolated
    default: return std::nullopt;
    }
}

bool MetabaseIis::createWebSite(const WebSiteSettings& s) {
    const auto web = service();
    if (!web) return false;
    // A siteNumber that parses is used as given, so "5" writes into site 5 even when it exists.
    // Text that does not parse, such as an empty one, takes the lowest free number instead, and a
    // negative result of either kind fails at the next check.
    std::int32_t number = parseInt32(s.siteNumber).value_or(0);
    if (!parseInt32(s.siteNumber)) number = freeSiteNumber();
    if (number < 0) return false;
    const auto site = childOrNew(*web, kWebServer, text::decimal(number));
    if (!site) return false;
    // Bindings are ip:port:host; for example port "80", host "www" and an empty ip give ":80:www".
    // The secure binding reuses ip and host with securePort.
    if (!putAll(*site, {{"ServerComment", s.description},
                        {"ServerBindings", s.ipAddress + ":" + s.port + ":" + s.hostHeader},
                        {"SecureBindings", s.ipAddress + ":" + s.securePort + ":" + s.hostHeader},
                        {"ConnectionTimeout", s.connectionTimeout},
                        {"AllowKeepAlive", s.keepAlive}}))
        return false;
    // With logging on, LogType 1 and DontLog false are both written; with it off only LogType 0 is
    // written and DontLog keeps its value.
    const bool logged = s.logging ? putAll(*site, {{"LogType", 1}, {"DontLog", false}}) : site->put("LogType", 0);
    if (!logged) return false;
    // The extensions are a wish: a service that refuses them still gets the site.
    if (s.asp) web->call("EnableWebServiceExtension", {std::string("ASP")});
    if (s.executables) web->call("EnableExtensionFile", {std::string("*.exe")});
    // The extension calls change the service object, which needs its own save; if that save fails
    // the call ends before the site's puts are saved.
    if ((s.asp || s.executables) && !web->save()) return false;
    if (!putAll(*site, {{"MaxConnections", s.unlimitedConnections ? -1 : s.maxConnections}, {"ServerSize", s.serverSize}}))
        return false;
    // Only this save writes the site's puts to the metabase.
    return site->save();
}

bool MetabaseIis::createVirtualFolder(const VirtualFolderSettings& f) {
    const auto web = service();
    if (!web) return false;
    // Unlike createWebSite, the site must already exist; only the folder is created when missing.
    const auto site = web->child(kWebServer, text::decimal(f.site));
    if (!site) return false;
    const auto folder = childOrNew(*site, kVirtualDir, virtualFolderPath(f.folder));
    if (!folder) return false;
    if (!putAll(*folder, {{"Path", f.physicalPath},
                          {"AccessSource", f.sourceAccess},
                          {"AccessRead", f.read},
                          {"AccessWrite", f.write},
                          {"EnableDirBrowsing", f.directoryBrowsing},
                          {"DontLog", !f.logVisits},
                          {"ContentIndexed", f.indexContent}}))
        return false;
    bool pooled = false;
    if (!f.pool.empty()) {
        // A pool that cannot be had leaves the folder without one.
        if (const auto pools = web->child("IISApplicationPools", "AppPools")) {
            if (auto pool = pools->child("IISApplicationPool", f.pool)) pooled = true;
            else if (auto created = pools->create("IISApplicationPool", f.pool)) pooled = created->save();
        }
    }
    // AppPoolId is written only for a pool that was found or created and saved, and once tried a
    // refused put fails the whole call.
    if (pooled && !folder->put("AppPoolId", f.pool)) return false;
    // Protection 1-3 makes the folder an application with the mapped mode, and its friendly name
    // is f.pool even when no pool was had.
    if (const auto mode = applicationMode(f.protection)) {
        if (!folder->call("AppCreate2", {*mode})) return false;
        if (!folder->put("AppFriendlyName", f.pool)) return false;
    }
    // Both accesses are reset, then raised by level: executePermission 0 leaves both off, 1 turns
    // on AccessScript, and 2 or more turns on both.
    if (!putAll(*folder, {{"AccessScript", false}, {"AccessExecute", false}})) return false;
    if (f.executePermission > 0 && !folder->put("AccessScript", true)) return false;
    if (f.executePermission > 1 && !folder->put("AccessExecute", true)) return false;
    if (!putAll(*folder, {{"EnableDefaultDoc", f.defaultDocument}, {"DefaultDoc", f.defaultDocuments}})) return false;
    const bool footer = f.footer.empty() ? folder->put("EnableDocFooter", false)
                                         : putAll(*folder, {{"EnableDocFooter", true}, {"DefaultDocFooter", f.footer}});
    if (!footer) return false;
    if (!putAll(*folder, {{"AuthAnonymous", f.anonymous}, {"AuthNTLM", f.integratedAuthentication},
                          {"AuthBasic", f.basicAuthentication}}))
        return false;
    // The folder is saved before the MIME entries, each of which is appended and saved on its own,
    // so a failing entry leaves everything before it written.
    if (!folder->save()) return false;
    for (const auto& [extension, type] : f.mimeEntries)
        if (!folder->appendMimeMap(extension, type) || !folder->save()) return false;
    return true;
}

bool MetabaseIis::deleteVirtualFolder(std::int32_t site, const std::string& folder) {
    const auto web = service();
    if (!web) return false;
    const auto server = web->child(kWebServer, text::decimal(site));
    return server && server->remove(kVirtualDir, virtualFolderPath(folder));
}

bool MetabaseIis::deleteWebSite(std::int32_t site) {
    const auto web = service();
    return web && web->remove(kWebServer, text::decimal(site));
}

std::int32_t MetabaseIis::webSiteState(std::int32_t site) {
    const auto web = service();
    if (!web) return -1;
    const auto server = web->child(kWebServer, text::decimal(site));
    if (!server) return -1;
    const auto status = server->get("Status");
    return status ? parseInt32(*status).value_or(-1) : -1;
}

bool MetabaseIis::controlWebSite(std::int32_t site, std::int32_t action) {
    static constexpr const char* kMethods[] = {"Start", "Stop", "Pause", "Continue"};
    // action indexes kMethods (0 Start, 1 Stop, 2 Pause, 3 Continue); any other value fails before
    // any lookup.
    if (action < 0 || action > 3) return false;
    if (webSiteState(site) == -1) return false;
    const auto web = service();
    const auto server = web ? web->child(kWebServer, text::decimal(site)) : nullptr;
    if (!server) return false;
    // Pausing and continuing need a running site.
    const auto requested = static_cast<SiteAction>(action);
    if ((requested == SiteAction::Pause || requested == SiteAction::Continue) && !server->call("Start", {})) return false;
    // Example: action 2 calls Start and then Pause; a failed Start returns false before Pause is
    // tried.
    return server->call(kMethods[action], {});
}

std::string MetabaseIis::webSiteList() {
    const auto web = service();
    if (!web) return {};
    std::string list;
    bool first = true;
    forEachWebServer(*web, [&](MetabaseObject&, const std::string& description) {
        // Descriptions are joined by the literal marker $NEWLINE$, so A and B give "A$NEWLINE$B";
        // a walk ended early returns what was gathered so far.
        list += (first ? "" : "$NEWLINE$") + description;
        first = false;
        return true;
    });
    return list;
}

std::int32_t MetabaseIis::webSiteIndex(const std::string& description) {
    const auto web = service();
    if (!web) return 0;
    std::int32_t found = 0;
    // The first exact, case-sensitive match ends the walk; its Name parsed as an integer is the
    // result, and 0 covers no match, no service and an unusable Name.
    forEachWebServer(*web, [&](MetabaseObject& site, const std::string& comment) {
        if (comment != description) return true;
        const auto name = site.get("Name");
        found = name ? parseInt32(*name).value_or(0) : 0;
        return false;
    });
    return found;
}

std::optional<std::string> MetabaseIis::webProperty(std::int32_t site, bool siteLevel, const std::string& folder,
                                                    const std::string& name) {
    const auto web = service();
    auto server = web ? web->child(kWebServer, text::decimal(site)) : nullptr;
    if (!server) return std::nullopt;
    if (siteLevel) return server->get(name);
    const auto dir = server->child(kVirtualDir, virtualFolderPath(folder));
    return dir ? dir->get(name) : std::nullopt;
}

bool MetabaseIis::setWebProperty(std::int32_t site, bool siteLevel, const std::string& folder, const std::string& name,
                                 const std::string& value) {
    const auto web = service();
    auto server = web ? web->child(kWebServer, text::decimal(site)) : nullptr;
    if (!server) return false;
    // A site-level write moves the site into target; otherwise the folder must already exist. Both
    // the put and the save must succeed for true.
    auto target = siteLevel ? std::move(server) : server->child(kVirtualDir, virtualFolderPath(folder));
    return target && target->put(name, value) && target->save();
}

std::string MetabaseIis::anonymousUser() {
    const std::int32_t number = freeSiteNumber();
    if (number == -1) return {};
    const auto web = service();
    if (!web) return {};
    const std::string name = text::decimal(number);
    // A site made only to read the account it inherits from the service.
    const auto probe = web->create(kWebServer, name);
    // The probe must be saved before its property is read; an unsaved probe gives an empty text.
    if (!probe || !probe->save()) return {};
    const auto user = probe->get("AnonymousUserName");
    // The probe is removed whether or not the read worked, and a failed removal is not reported.
    web->remove(kWebServer, name);
    return user.value_or(std::string());
}

std::int32_t MetabaseIis::freeSiteNumber() {
    const auto web = service();
    if (!web) return -1;
    // Tries 1, 2, 3 and so on; with sites 1 and 2 present the result is 3. Any failed lookup
    // counts as free, not only a missing site.
    for (std::int32_t number = 1; number > 0; ++number)
        if (!web->child(kWebServer, text::decimal(number))) return number;
    return -1;
}

} // namespace velmora::platform
