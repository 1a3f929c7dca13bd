// The IIS commands: each copies IISHOST into the family's IIS host and hands its prepared values to
// the IIS implementation that applies (the metabase, or the IIS 7 library). The changing
// commands catch every error of their operation, a site number that is not a number included,
// and go on; the list, index and anonymous-user queries let a library that cannot be written
// fail the statement.
#include <exception>

#include "core/integers.h"
#include "core/text.h"
#include "platform/iis.h"
#include "platform/redirection.h"
#include "script/command_parameters.h"
#include "script/commands/commands.h"
#include "script/commands/deferred.h"
#include "script/commands/parameter_forms.h"
#include "script/commands/programs.h"
#include "script/commands/server_platform.h"
#include "script/commands/server_rules.h"
#include "script/interpreter.h"

namespace velmora::commands {
namespace {

using forms::pathFlag;
using forms::pathNumber;

// Each call copies IISHOST into the family state again and builds a new operations object, so the
// host in force is the one at the latest IIS statement; in iis(in)->call() the object is destroyed
// when the call's full expression ends.
std::unique_ptr<platform::IisOperations> iis(Interpreter& in) {
    std::string& host = in.FamilyState<server::IisState>().host;
    host = in.Vars().FetchValue("IISHOST");
    return in.Services().server.iis(host, in.Vars().FetchValue("SUPPORTDIR"));
}

// A localizable text parameter, path-prepared.
std::string localizedPath(Interpreter& in, std::size_t statement, std::size_t k, int slot) {
    // The translated text is normalized as a path, which substitutes once more.
    return in.Vars().ExpandPath(deferred::localized(in, statement, k, slot));
}

// Runs a changing operation; its errors end only the operation.
template <class Operation>
void ignoringErrors(Operation&& operation) {
    // Only errors derived from std::exception are swallowed; anything else still leaves the
    // statement.
    try {
        operation();
    } catch (const std::exception&) {
    }
}

} // namespace

void CreateIisSite(Interpreter& in, std::size_t statement) {
    using P = params::CreateIisSite;
    // The settings are gathered inside the guard, so a failure in any parameter skips the site
    // creation without failing the statement.
    ignoringErrors([&] {
        platform::WebSiteSettings s;
        s.description = localizedPath(in, statement, P::kDescription, 1);
        s.siteNumber = forms::path(in, statement, P::kSiteNumber);
        s.ipAddress = forms::path(in, statement, P::kIpAddress);
        s.hostHeader = forms::path(in, statement, P::kHostHeader);
        s.port = forms::path(in, statement, P::kPort);
        s.securePort = forms::path(in, statement, P::kSecurePort);
        s.connectionTimeout = pathNumber(in, statement, P::kConnectionTimeout);
        s.keepAlive = pathFlag(in, statement, P::kKeepAlive);
        s.logging = pathFlag(in, statement, P::kLogging);
        s.asp = pathFlag(in, statement, P::kAsp);
        s.executables = pathFlag(in, statement, P::kExecutables);
        s.unlimitedConnections = pathFlag(in, statement, P::kUnlimitedConnections);
        s.iis7Flag = pathFlag(in, statement, P::kIis7Flag);
        s.maxConnections = pathNumber(in, statement, P::kMaximumConnections);
        s.serverSize = pathNumber(in, statement, P::kServerSize);
        // The host is read only now, after every setting has been prepared.
        iis(in)->createWebSite(s);
    });
}

void CreateVirtualFolder(Interpreter& in, std::size_t statement) {
    using P = params::CreateVirtualFolder;
    ignoringErrors([&] {
        platform::VirtualFolderSettings f;
        f.folder = localizedPath(in, statement, P::kFolderName, 1);
        f.physicalPath = forms::path(in, statement, P::kPhysicalPath);
        f.sourceAccess = pathFlag(in, statement, P::kSourceAccess);
        f.read = pathFlag(in, statement, P::kRead);
        f.write = pathFlag(in, statement, P::kWrite);
        f.directoryBrowsing = pathFlag(in, statement, P::kDirectoryBrowsing);
        f.logVisits = pathFlag(in, statement, P::kLogVisits);
        f.indexContent = pathFlag(in, statement, P::kIndexContent);
        // A value such as "2|AppPool" gives protection 2 and pool "AppPool".
        const auto [protection, pool] = server::splitAtBar(forms::path(in, statement, P::kApplicationProtection));
        // A value such as "1|2.0" gives permission 1 and framework version "2.0"; with no bar part
        // the version counts as "0".
        const auto [permission, versionText] = server::splitAtBar(forms::path(in, statement, P::kExecutePermission));
        const std::string_view version = versionText.empty() ? std::string_view("0") : std::string_view(versionText);
        f.protection = toInt32(protection);
        f.pool = pool;
        f.executePermission = toInt32(permission);
        f.defaultDocument = pathFlag(in, statement, P::kDefaultDocument);
        // The default documents and the footer take translation slots 2 and 3, after the folder
        // name's slot 1.
        f.defaultDocuments = localizedPath(in, statement, P::kDefaultDocuments, 2);
        f.footer = localizedPath(in, statement, P::kFooter, 3);
        f.anonymous = pathFlag(in, statement, P::kAnonymousAccess);
        f.integratedAuthentication = pathFlag(in, statement, P::kWindowsAuthentication);
        f.basicAuthentication = pathFlag(in, statement, P::kBasicAuthentication);
        f.mimeTypes = forms::path(in, statement, P::kMimeTypes);
        // The MIME types are kept both as the whole text and as pairs: each comma-separated entry,
        // such as ".log=text/plain", is split at its equals sign.
        const TextList entries = ParseCommaText(f.mimeTypes);
        for (std::size_t i = 0; i < entries.size(); ++i) f.mimeEntries.push_back(server::splitAtEquals(entries[i]));
        f.site = pathNumber(in, statement, P::kSiteNumber);
        // No ASP.NET registration follows when the folder was not created or no framework version
        // was given.
        if (!iis(in)->createVirtualFolder(f) || version == "0") return;
        // The ASP.NET script maps of that framework for the folder.
        const std::string tool = server::aspNetRegistrationTool(in.Services().system.windowsFolder(), server::aspNetVersionFolder(version));
        programs::ShellRequest request{tool, server::aspNetRegistrationParameters(f.site, f.folder),
                                       programs::programFolder(tool), true, true};
        in.Services().programs.shellRun(request);
    });
}

void DeleteIisSite(Interpreter& in, std::size_t statement) {
    ignoringErrors([&] { iis(in)->deleteWebSite(pathNumber(in, statement, params::DeleteIisSite::kSiteNumber)); });
}

void DeleteVirtualFolder(Interpreter& in, std::size_t statement) {
    using P = params::DeleteVirtualFolder;
    // The redirection scope is taken outside the guard, so it covers the whole deletion; the site
    // and control commands take none.
    const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
    ignoringErrors([&] {
        iis(in)->deleteVirtualFolder(pathNumber(in, statement, P::kSiteNumber), forms::path(in, statement, P::kFolderName));
    });
}

void ControlIisSite(Interpreter& in, std::size_t statement) {
    using P = params::ControlIisSite;
    ignoringErrors([&] {
        // Both the site number and the action are read as numbers from path-prepared parameters.
        iis(in)->controlWebSite(pathNumber(in, statement, P::kSiteNumber), pathNumber(in, statement, P::kAction));
    });
}

void GetIisSiteList(Interpreter& in, std::size_t statement) {
    // Not guarded: an error of the list query fails the statement.
    forms::storeReferenced(in, statement, params::GetIisSiteList::kResultVariable, iis(in)->webSiteList());
}

void GetIisSiteIndex(Interpreter& in, std::size_t statement) {
    using P = params::GetIisSiteIndex;
    const std::string description = localizedPath(in, statement, P::kSiteDescription, 1);
    // The index is stored as decimal text.
    forms::storeReferenced(in, statement, P::kResultVariable, text::decimal(iis(in)->webSiteIndex(description)));
}

void GetIisProperty(Interpreter& in, std::size_t statement) {
    using P = params::GetIisProperty;
    const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
    // The value stays empty when the operation raises or finds nothing, and then "!ERROR!" is
    // stored; the store itself is outside the guard, so it happens in either case.
    std::optional<std::string> value;
    ignoringErrors([&] {
        const bool siteLevel = ParseBool(forms::textPath(in, statement, P::kSiteLevel));
        const std::int32_t site = toInt32(forms::textPath(in, statement, P::kSiteNumber));
        value = iis(in)->webProperty(site, siteLevel, forms::textPath(in, statement, P::kVirtualFolder),
                                     forms::textPath(in, statement, P::kProperty));
    });
    forms::storeReferenced(in, statement, P::kResultVariable, value.value_or("!ERROR!"));
}

void SetIisProperty(Interpreter& in, std::size_t statement) {
    using P = params::SetIisProperty;
    const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
    ignoringErrors([&] {
        const bool siteLevel = ParseBool(forms::textPath(in, statement, P::kSiteLevel));
        // The site number is converted inside the guard, so a text that does not convert ends only
        // the operation.
        const std::int32_t site = toInt32(forms::textPath(in, statement, P::kSiteNumber));
        iis(in)->setWebProperty(site, siteLevel, forms::textPath(in, statement, P::kVirtualFolder),
                                forms::textPath(in, statement, P::kProperty), forms::textPath(in, statement, P::kValue));
    });
}

void IisAnonymousUser(Interpreter& in, std::size_t statement) {
    // The operations object, and with it the IISHOST copy, is made before the result check, so the
    // host is updated even when the statement stores nothing.
    const auto operations = iis(in);
    // With no result variable the anonymous user is never queried.
    if (in.Param(statement, params::IisAnonymousUser::kResultVariable).empty()) return;
    forms::storeNamedIfGiven(in, statement, params::IisAnonymousUser::kResultVariable, operations->anonymousUser());
}

} // namespace velmora::commands
