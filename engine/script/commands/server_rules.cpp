/*
 * Prepares what the server-side commands hand to the system: it splits "a|b" and "a=b" parameters
 * and rewrites registry paths into the root names the security layer expects. It also turns the
 * Set Access Control flags into one object kind and an ordered list of steps, and composes the
 * .NET framework tools' paths and command lines and the ASP.NET registration tool's. Every
 * function depends only on its arguments and constant tables, so no call order is needed.
 */
#include "script/commands/server_rules.h"

#include "core/text.h"
#include "platform/iis.h"

namespace velmora::commands::server {
namespace {

// An empty folder stays empty, so the composed tool path starts at "Microsoft.NET\\" with no
// leading backslash.
std::string withBackslash(std::string_view folder) {
    std::string out(folder);
    if (!out.empty() && out.back() != '\\') out += '\\';
    return out;
}

} // namespace

namespace {
// Splits only at the first separator: "a|b|c" gives "a" and "b|c". With no separator, the second
// part is empty.
std::pair<std::string, std::string> splitAt(std::string_view text, char separator) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) return {std::string(text), {}};
    return {std::string(text.substr(0, at)), std::string(text.substr(at + 1))};
}
} // namespace

std::pair<std::string, std::string> splitAtBar(std::string_view text) { return splitAt(text, '|'); }
std::pair<std::string, std::string> splitAtEquals(std::string_view entry) { return splitAt(entry, '='); }

std::string securityRegistryName(std::string_view path) {
    // The optional prefix is removed ignoring case, so "HKEY_LOCAL_MACHINE\\Software" and
    // "hklm\\Software" both become "MACHINE\\Software".
    if (text::startsWithIgnoreCase(path, "HKEY_")) path.remove_prefix(5);
    const std::size_t slash = path.find('\\');
    const std::string_view root = path.substr(0, slash);
    // rest keeps its leading backslash, so appending it to the root name rebuilds the path.
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    static constexpr std::pair<std::string_view, std::string_view> kRoots[] = {
        {"MACHINE", "MACHINE"},           {"HKLM", "MACHINE"},          {"LOCAL_MACHINE", "MACHINE"},
        {"USERS", "USERS"},               {"HKU", "USERS"},             {"CURRENT_USER", "CURRENT_USER"},
        {"HKCU", "CURRENT_USER"},         {"USER", "CURRENT_USER"},     {"CONFIG", "CONFIG"},
        {"HKCC", "CONFIG"},               {"CURRENT_CONFIG", "CONFIG"}, {"CLASSES_ROOT", "CLASSES_ROOT"},
        {"HKCR", "CLASSES_ROOT"},         {"CLASSES", "CLASSES_ROOT"},
    };
    for (const auto& [alias, name] : kRoots)
        if (text::equalsIgnoreCase(root, alias)) return std::string(name) + std::string(rest);
    // An unknown root is only uppercased: "foo\\bar" becomes "FOO\\bar".
    return text::upper(root) + std::string(rest);
}

std::string_view wellKnownSid(Account account) {
    switch (account) {
    case Account::Everyone: return "S-1-1-0";
    case Account::AuthenticatedUsers: return "S-1-5-11";
    // Only these two accounts have a fixed SID; every other account gets an empty view.
    default: return {};
    }
}

std::optional<AccessChange> accessChange(const AccessFlags& f, std::string_view object, std::string_view accountName) {
    using platform::SecurityObjectKind;
    // The last kind chosen wins.
    const std::pair<bool, SecurityObjectKind> kinds[] = {{f.fileOrFolder, SecurityObjectKind::FileOrFolder},
                                                         {f.share, SecurityObjectKind::Share},
                                                         {f.registryKey, SecurityObjectKind::RegistryKey},
                                                         {f.service, SecurityObjectKind::Service},
                                                         {f.printer, SecurityObjectKind::Printer}};
    std::optional<SecurityObjectKind> kind;
    for (const auto& [chosen, k] : kinds)
        if (chosen) kind = k;
    // With several kinds set, say share and printer, the change goes to the printer. Only a
    // registry key has its name rewritten.
    if (!kind) return std::nullopt;

    AccessChange change;
    change.kind = *kind;
    change.object = *kind == SecurityObjectKind::RegistryKey ? securityRegistryName(object) : std::string(object);
    change.accountName = std::string(accountName);
    // Without grant, resetEmpty outranks resetNone. If neither is set, a change with no steps is
    // still returned rather than nullopt.
    if (!f.grant) {
        if (f.resetEmpty) change.steps.push_back({AccessStep::Kind::MakeEmpty, {}, {}});
        else if (f.resetNone) change.steps.push_back({AccessStep::Kind::RemoveList, {}, {}});
        return change;
    }
    const bool printer = *kind == SecurityObjectKind::Printer;
    // Printers get printer rights. Full access there adds a print-job entry that is inherited only
    // by objects.
    constexpr std::uint8_t kInherited = platform::kObjectInherit | platform::kContainerInherit;
    const std::vector<AccessEntrySpec> read =
        printer ? std::vector<AccessEntrySpec>{{platform::kPrinterUse, 0}}
                : std::vector<AccessEntrySpec>{{platform::kReadAndExecute, kInherited}};
    const std::vector<AccessEntrySpec> full =
        printer ? std::vector<AccessEntrySpec>{{platform::kPrinterAllAccess, 0},
                                               {platform::kPrintJobAllAccess, platform::kObjectInherit | platform::kInheritOnly}}
                : std::vector<AccessEntrySpec>{{platform::kFullControl, kInherited}};
    const std::pair<bool, Account> accounts[] = {{f.everyone, Account::Everyone},
                                                 {f.currentUser, Account::CurrentUser},
                                                 {f.authenticatedUsers, Account::AuthenticatedUsers},
                                                 {f.namedAccount, Account::Named}};
    // Steps follow the account order here, read before full for each account. Everyone plus the
    // current user with both grants gives four steps. With grant set but no account chosen, the
    // change has no steps.
    for (const auto& [chosen, account] : accounts) {
        if (!chosen) continue;
        // Each grant replaces the account's entries, so full after read leaves full only.
        if (f.grantRead) change.steps.push_back({AccessStep::Kind::Grant, account, read});
        if (f.grantFull) change.steps.push_back({AccessStep::Kind::Grant, account, full});
    }
    return change;
}

std::string dotNetToolPath(std::string_view windowsFolder, DotNetTool tool, FrameworkVersion version) {
    // The table is indexed by the enum's value, so its order must match DotNetTool. Any version
    // other than V2 gets the 1.1 folder.
    static constexpr std::string_view kFiles[] = {"ngen.exe", "installutil.exe", "regasm.exe"};
    const std::string_view folder = version == FrameworkVersion::V2 ? "v2.0.50727" : "v1.1.4322";
    return withBackslash(windowsFolder) + "Microsoft.NET\\Framework\\" + std::string(folder) + "\\" +
           std::string(kFiles[static_cast<int>(tool)]);
}

std::string dotNetToolParameters(DotNetTool tool, FrameworkVersion version, bool install, std::string_view assembly) {
    const std::string quoted = "\"" + std::string(assembly) + "\"";
    switch (tool) {
    case DotNetTool::NativeImages:
        if (version == FrameworkVersion::V2) return std::string(install ? "install" : "uninstall") + " " + quoted;
        // For an install, the 1.1 tool gets a leading space: " \"a.dll\"".
        return std::string(install ? "" : "/delete") + " " + quoted;
    case DotNetTool::InstallerClass: return std::string(install ? "" : "/u") + " " + quoted;
    case DotNetTool::RegisterAssembly: return std::string(install ? "" : "/unregister") + " " + quoted + " /silent";
    }
    return {};
}

std::string aspNetRegistrationTool(std::string_view windowsFolder, std::string_view versionFolder) {
    return withBackslash(windowsFolder) + "Microsoft.NET\\Framework\\" + std::string(versionFolder) + "\\aspnet_regiis.exe";
}

std::string aspNetVersionFolder(std::string_view version) {
    // Only "1" and "2" are mapped; any other text is used as the folder name unchanged.
    if (version == "1") return "v1.1.4322";
    if (version == "2") return "v2.0.50727";
    return std::string(version);
}

std::string aspNetRegistrationParameters(std::int32_t site, std::string_view folder) {
    // Site 1 gives -s "w3svc/1/" followed by the folder as virtualFolderPath renders it.
    return "-s \"w3svc/" + text::decimal(site) + "/" + platform::virtualFolderPath(folder) + "\"";
}

} // namespace velmora::commands::server
