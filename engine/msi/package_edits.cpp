/*
 * Edits a package database through the installer API. Small helpers open a view, walk its rows,
 * and either read column texts or write rows back; RunSql executes one statement with optional
 * record parameters. The routines that take a package path open it themselves, make their changes
 * and commit. Property writes insert and then update, so an existing row is overwritten. The
 * dropped-file pass reads the installed package and the working package into PackageTables and
 * turns their difference into RemoveFile rows.
 */
#include "msi/package_edits.h"

#include <algorithm>
#include <map>

#include "core/text.h"
#include "state/variables.h"

namespace velmora::msi {
namespace {

constexpr std::size_t kTemplateBuffer = 260;
constexpr const char* kInsertProperty = "INSERT INTO `Property` ( `Property` , `Value` ) VALUES ( ? , ? )";
constexpr const char* kUpdateProperty = "UPDATE `Property` SET `Value` = ? WHERE `Property` = ?";
// This is the size limit passed to every RecordGetString call here.
constexpr std::size_t kFieldBuffer = 10240;
constexpr const char* kUpdateDependencies = "UPDATE `ServiceInstall` SET `Dependencies` = ? WHERE `Dependencies` = ?";

// Maps the script's platform mode to the name that the summary template uses; an unknown mode
// gives an empty name.
std::string platformName(const std::string& mode) {
    if (mode == "Win32") return "Intel";
    if (mode == "ia64") return "Intel64";
    if (mode == "x64") return "x64";
    return {};
}

// Calls visit with every fetched row of the view (the fetch ends at the last row or at any
// failure); false when the view cannot be opened or executed.
template <typename Visit>
bool forEachRow(InstallerApi& api, MsiHandle database, const std::string& sql, Visit visit) {
    ScopedHandle view(api);
    if (api.DatabaseOpenView(database, sql, view.out()) != kSuccess) return false;
    if (api.ViewExecute(view.get(), 0) != kSuccess) {
        api.ViewClose(view.get());
        return false;
    }
    for (;;) {
        ScopedHandle record(api);
        // A failed fetch and a fetch with no record both end the walk; neither is reported, so the
        // result is still true.
        if (api.ViewFetch(view.get(), record.out()) != kSuccess || !record) break;
        visit(view.get(), record.get());
    }
    api.ViewClose(view.get());
    return true;
}

// Every row of a view, column 1 as text.
bool selectColumn(InstallerApi& api, MsiHandle database, const std::string& sql, std::vector<std::string>& out) {
    // Values are appended to out, not put in place of what it holds, so callers can gather several
    // queries into one list.
    return forEachRow(api, database, sql, [&](MsiHandle, MsiHandle record) {
        std::string value;
        api.RecordGetString(record, 1, value, kFieldBuffer);
        out.push_back(value);
    });
}

// Each fetched row of the view gets field 1 changed by change and written back.
template <typename Change>
bool updateRows(InstallerApi& api, MsiHandle database, const std::string& sql, Change change) {
    // The visitor also gets the view, because ViewModify writes the row back through the view it
    // came from.
    return forEachRow(api, database, sql, [&](MsiHandle view, MsiHandle record) {
        change(record);
        api.ViewModify(view, kModifyUpdate, record);
    });
}

} // namespace

void RunSql(InstallerApi& api, MsiHandle database, const std::string& sql) { RunSql(api, database, sql, {}); }

void RunSql(InstallerApi& api, MsiHandle database, const std::string& sql, const std::vector<std::string>& values) {
    // With no values the record stays empty, and the statement executes without parameters.
    ScopedHandle record(api);
    if (!values.empty()) {
        record.out() = api.CreateRecord(static_cast<unsigned>(values.size()));
        // If the record cannot be created, the statement is not run at all.
        if (!record) return;
        // Record fields are numbered from 1, so values[0] fills the first "?" marker.
        for (std::size_t i = 0; i < values.size(); ++i) api.RecordSetString(record.get(), static_cast<unsigned>(i + 1), values[i]);
    }
    ScopedHandle view(api);
    api.DatabaseOpenView(database, sql, view.out());
    // A statement that cannot be prepared is dropped without notice.
    if (!view) return;
    api.ViewExecute(view.get(), record.get());
    api.ViewClose(view.get());
}

std::string ServiceDependencyColumn(std::string_view list, std::string_view separator) {
    std::string out;
    // Each pass cuts off the text up to the next separator. Example with "$NULL$":
    // "a$NULL$$NULL$b" yields "a", then an empty piece that is skipped, then "b". So out is
    // "a[~]b[~]" and the return is "a[~]b[~][~]". An input made only of separators returns empty.
    while (!list.empty()) {
        const std::size_t end = list.find(separator);
        const std::string_view name = list.substr(0, end);
        if (!name.empty()) out.append(name).append("[~]");
        // When no separator remains, the last piece was just taken and the list is emptied; a
        // trailing separator leaves an empty rest, which also ends the loop.
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + separator.size());
    }
    return out.empty() ? out : out + "[~]";
}

void WritePendingProperties(InstallerApi& api, const std::string& package, PendingProperties& pending,
                            PackageEditState& state, const std::function<std::string()>& newGuid) {
    // componentIdsRenewed limits the renewal to once per session, however often properties are
    // written. The check comes before the empty check, so the renewal happens even with nothing
    // pending.
    if (state.instanceTransform && !state.componentIdsRenewed) {
        state.componentIdsRenewed = true;
        RenewComponentIds(api, package, newGuid);
    }
    if (pending.empty()) return;
    ScopedHandle database(api);
    api.OpenDatabase(package, kOpenForEdit, database.out());
    const std::size_t count = pending.names.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& name = pending.names[i];
        // For a new instance, the revision code and the product code are written once, just before
        // the last pending property.
        if (i + 1 == count && state.instanceTransform) {
            ScopedHandle summary(api);
            if (api.GetSummaryInformation(database.get(), 1, summary.out()) == kSuccess) {
                api.SummaryInfoSetString(summary.get(), kSummaryRevisionNumber, state.revisionCode);
                api.SummaryInfoPersist(summary.get());
            }
            summary.reset();
            RunSql(api, database.get(), kUpdateProperty, {state.productCode, "ProductCode"});
        }
        // Names and values travel as record fields, never inside the statement's text: a path
        // such as C:\O'Brien\ reaches the package as it is.
        const std::string value = DecodeNewlines(i < pending.values.size() ? pending.values[i] : std::string());
        // The insert fails when the name already has a row, and the update then sets the value. On
        // a new row the update rewrites the same value, so both cases end with the value stored.
        RunSql(api, database.get(), kInsertProperty, {name, value});
        RunSql(api, database.get(), kUpdateProperty, {value, name});
        // Only a dependency column that is exactly "[name]" is replaced; other rows keep their
        // text.
        if (value.find(kNullToken) != std::string::npos)
            RunSql(api, database.get(), kUpdateDependencies, {ServiceDependencyColumn(value, kNullToken), "[" + name + "]"});
    }
    api.DatabaseCommit(database.get());
    database.reset();
    // The queue is cleared only after the commit.
    pending.clear();
}

void HidePackageProperties(InstallerApi& api, const std::string& package, const std::vector<std::string>& names) {
    if (names.empty()) return;
    ScopedHandle database(api);
    if (api.OpenDatabase(package, kOpenForEdit, database.out()) != kSuccess) return;
    std::vector<std::string> listed;
    // Only the first fetched value is used; a package without the property starts from an empty
    // list.
    selectColumn(api, database.get(), "SELECT `Value` FROM `Property` WHERE `Property` = 'MsiHiddenProperties'", listed);
    std::string value = listed.empty() ? std::string() : listed.front();
    for (const std::string& name : names) {
        // Both sides are wrapped in ";" so that only whole names match. Example: listed "A;B" with
        // names {"B","C"}: ";A;B;" holds ";B;", so B is skipped and C is appended, giving "A;B;C".
        if ((";" + value + ";").find(";" + name + ";") != std::string::npos) continue;
        if (!value.empty()) value += ';';
        value += name;
    }
    // Insert then update, as for pending properties, so the row is created or replaced.
    RunSql(api, database.get(), kInsertProperty, {"MsiHiddenProperties", value});
    RunSql(api, database.get(), kUpdateProperty, {value, "MsiHiddenProperties"});
    api.DatabaseCommit(database.get());
}

void RenewComponentIds(InstallerApi& api, const std::string& package, const std::function<std::string()>& newGuid) {
    ScopedHandle database(api);
    if (api.OpenDatabase(package, kOpenForEdit, database.out()) != kSuccess) return;
    // Each Component row gets the upper-cased result of its own newGuid() call.
    const bool updated = updateRows(api, database.get(), "SELECT `ComponentId` FROM `Component`", [&](MsiHandle record) {
        api.RecordSetString(record, 1, text::upper(newGuid()));
    });
    // The commit happens only when the view could be opened and executed.
    if (updated) api.DatabaseCommit(database.get());
}

void SetPackagePlatform(InstallerApi& api, const std::string& package, const std::string& platformMode) {
    bool matched = false;
    {
        ScopedHandle database(api);
        if (api.OpenDatabase(package, kOpenForEdit, database.out()) != kSuccess) return;
        ScopedHandle summary(api);
        api.GetSummaryInformation(database.get(), 1, summary.out());
        std::string templateText;
        api.SummaryInfoGetString(summary.get(), kSummaryTemplate, templateText, kTemplateBuffer);
        // The template has the form "platform;languages". Example: "Intel;1033" with mode "x64"
        // does not match, so it becomes "x64;1033" and the component pass runs.
        const std::size_t semicolon = templateText.find(';');
        std::string platform = semicolon == std::string::npos ? templateText : templateText.substr(0, semicolon);
        const std::string languages = semicolon == std::string::npos ? templateText : templateText.substr(semicolon + 1);
        matched = (platformMode == "Win32" && platform == "Intel") || (platformMode == "ia64" && platform == "Intel64") ||
                  (platformMode == "x64" && platform == "x64");
        if (!matched) platform = platformName(platformMode);
        api.SummaryInfoSetString(summary.get(), kSummaryTemplate, platform + ";" + languages);
        api.SummaryInfoPersist(summary.get());
        summary.reset();
        // The first handle's scope ends here, after the commit, before the package is opened again
        // for the component pass.
        api.DatabaseCommit(database.get());
    }
    // When the platform already matched, the components' attributes are left as they are.
    if (matched) return;
    ScopedHandle database(api);
    if (api.OpenDatabase(package, kOpenForEdit, database.out()) != kSuccess) return;
    // For Win32 the bit is flipped with XOR: a component that had it loses it, and one that lacked
    // it gains it. Any other mode only sets the bit.
    const bool toggle = platformMode == "Win32";
    const bool updated = updateRows(api, database.get(), "SELECT `Attributes` FROM `Component`", [&](MsiHandle record) {
        const int attributes = api.RecordGetInteger(record, 1);
        api.RecordSetInteger(record, 1, toggle ? attributes ^ kComponent64Bit : attributes | kComponent64Bit);
    });
    if (updated) api.DatabaseCommit(database.get());
}

void SetPackageWordCount(InstallerApi& api, const std::string& package) {
    ScopedHandle database(api);
    if (api.OpenDatabase(package, kOpenForEdit, database.out()) != kSuccess) return;
    ScopedHandle summary(api);
    api.GetSummaryInformation(database.get(), 1, summary.out());
    api.SummaryInfoSetInteger(summary.get(), kSummaryWordCount, 8);
    api.SummaryInfoPersist(summary.get());
    summary.reset();
    api.DatabaseCommit(database.get());
}

void TranslatePackageShortcuts(InstallerApi& api, const std::string& package, const TextList& names) {
    ScopedHandle database(api);
    api.OpenDatabase(package, kOpenForEdit, database.out());
    // The loop stops at the last full triple. With 7 entries, triples start at 0 and 3, and entry
    // 6 is ignored.
    for (std::size_t i = 0; i + 2 < names.size(); i += 3) {
        const std::string& key = names[i];
        // Every Shortcut row whose Directory_ equals the triple's first entry gets the name, then
        // the description. The texts are joined into the statement between single quotes.
        RunSql(api, database.get(), "UPDATE `Shortcut` SET `Name`='" + names[i + 1] + "' WHERE `Directory_`='" + key + "'");
        RunSql(api, database.get(),
               "UPDATE `Shortcut` SET `Description`='" + names[i + 2] + "' WHERE `Directory_`='" + key + "'");
    }
    api.DatabaseCommit(database.get());
}

void TranslatePackageFileTypes(InstallerApi& api, const std::string& package, const TextList& names) {
    ScopedHandle database(api);
    api.OpenDatabase(package, kOpenForEdit, database.out());
    for (std::size_t i = 0; i + 2 < names.size(); i += 3) {
        const std::string& raw = names[i];
        // The description first, while the row still has its raw key.
        RunSql(api, database.get(), "UPDATE `ProgId` SET `Description`='" + names[i + 2] + "' WHERE `ProgId`='" + raw + "'");
        // After this statement the row is found only under its translated name.
        RunSql(api, database.get(), "UPDATE `ProgId` SET `ProgId`='" + names[i + 1] + "' WHERE `ProgId`='" + raw + "'");
    }
    api.DatabaseCommit(database.get());
}

std::vector<std::string> StaleTempPackageValues(const std::vector<std::string>& valueNames, const std::string& productCode) {
    const std::string code = text::upper(productCode);
    std::vector<std::string> doomed;
    // Walks from the last name to the first, so the result is in delete order. find is
    // case-sensitive. Example: names {"x{AB}1","y","z{AB}"} with code "{ab}" give
    // {"z{AB}","x{AB}1"}.
    for (std::size_t i = valueNames.size(); i-- > 0;)
        if (valueNames[i].find(code) != std::string::npos) doomed.push_back(valueNames[i]);
    return doomed;
}

std::vector<std::string> PackageFeatures(InstallerApi& api, const std::string& package) {
    std::vector<std::string> features;
    ScopedHandle database(api);
    // The database is opened read-only; a failed open or view gives an empty list.
    if (api.OpenDatabase(package, kOpenReadOnly, database.out()) != kSuccess) return {};
    if (!selectColumn(api, database.get(), "SELECT `Feature` FROM `Feature`", features)) return {};
    return features;
}

namespace {

// The rows of a view, each as its columns' texts.
std::vector<std::vector<std::string>> selectRows(InstallerApi& api, MsiHandle database, const std::string& sql, unsigned columns) {
    std::vector<std::vector<std::string>> rows;
    forEachRow(api, database, sql, [&](MsiHandle, MsiHandle record) {
        // Every row gets exactly the requested number of columns, so callers index it without
        // checks.
        std::vector<std::string> row(columns);
        for (unsigned i = 0; i < columns; ++i) api.RecordGetString(record, i + 1, row[i], kFieldBuffer);
        rows.push_back(std::move(row));
    });
    return rows;
}

struct PackageTables {
    std::vector<PackageFile> files;
    std::vector<std::pair<std::string, std::string>> featureComponents;   // feature, component
    std::vector<std::string> directories;
};

PackageTables readPackageTables(InstallerApi& api, MsiHandle database) {
    PackageTables out;
    // directoryOf keeps the last Directory_ seen for a component. featureOf keeps the first
    // feature a component is listed under, because emplace does not overwrite.
    std::map<std::string, std::string> directoryOf, featureOf;
    for (const auto& row : selectRows(api, database, "SELECT `Component`, `Directory_` FROM `Component`", 2)) directoryOf[row[0]] = row[1];
    for (const auto& row : selectRows(api, database, "SELECT `Feature_`, `Component_` FROM `FeatureComponents`", 2)) {
        out.featureComponents.emplace_back(row[0], row[1]);
        featureOf.emplace(row[1], row[0]);
    }
    for (const auto& row : selectRows(api, database, "SELECT `Directory` FROM `Directory`", 1)) out.directories.push_back(row[0]);
    for (const auto& row : selectRows(api, database, "SELECT `File`, `Component_`, `FileName` FROM `File`", 3))
        out.files.push_back({row[0], row[2], directoryOf[row[1]], featureOf[row[1]]});
    return out;
}

} // namespace

std::vector<DroppedFileRemoval> DroppedFileRemovals(const std::vector<PackageFile>& installed, const std::vector<PackageFile>& current,
                                                    const std::vector<std::pair<std::string, std::string>>& currentFeatureComponents,
                                                    const std::vector<std::string>& currentDirectories) {
    std::vector<DroppedFileRemoval> out;
    for (const PackageFile& file : installed) {
        // A file whose id is still in the new package is not dropped.
        if (std::any_of(current.begin(), current.end(), [&](const PackageFile& f) { return f.id == file.id; })) continue;
        // The removal rides on a component of the same feature that this package installs, in a
        // folder this package still knows; a file whose statement left the project has neither.
        const auto carrier = std::find_if(currentFeatureComponents.begin(), currentFeatureComponents.end(),
                                          [&](const auto& entry) { return entry.first == file.feature; });
        // The carrier is the first component listed for the file's feature in the new package.
        if (file.feature.empty() || carrier == currentFeatureComponents.end()) continue;
        if (std::find(currentDirectories.begin(), currentDirectories.end(), file.directory) == currentDirectories.end()) continue;
        const std::size_t bar = file.name.find('|');
        // The key is "X" plus the id, cut to the 72 characters of the FileKey column; the long
        // name after "|" is kept. Example: id "app.dll" with name "APP~1.DLL|application.dll"
        // gives key "Xapp.dll" and name "application.dll".
        out.push_back({("X" + file.id).substr(0, 72), carrier->second, bar == std::string::npos ? file.name : file.name.substr(bar + 1),
                       file.directory});
    }
    return out;
}

void RemoveDroppedFiles(InstallerApi& api, const std::string& package, const std::string& installedPackage) {
    PackageTables installed;
    {
        ScopedHandle database(api);
        if (api.OpenDatabase(installedPackage, kOpenReadOnly, database.out()) != kSuccess) return;
        installed = readPackageTables(api, database.get());
    }
    ScopedHandle database(api);
    if (api.OpenDatabase(package, kOpenForEdit, database.out()) != kSuccess) return;
    const PackageTables current = readPackageTables(api, database.get());
    const auto removals = DroppedFileRemovals(installed.files, current.files, current.featureComponents, current.directories);
    // With nothing to remove, the package is left unchanged and uncommitted.
    if (removals.empty()) return;
    // The table is there when the project deletes files itself; the statement fails harmlessly then.
    RunSql(api, database.get(),
           "CREATE TABLE `RemoveFile` (`FileKey` CHAR(72) NOT NULL, `Component_` CHAR(72) NOT NULL, `FileName` CHAR(255) LOCALIZABLE, "
           "`DirProperty` CHAR(72) NOT NULL, `InstallMode` SHORT NOT NULL PRIMARY KEY `FileKey`)");
    // The values travel as record parameters, and every row gets InstallMode 1.
    for (const DroppedFileRemoval& r : removals)
        RunSql(api, database.get(),
               "INSERT INTO `RemoveFile` (`FileKey`,`Component_`,`FileName`,`DirProperty`,`InstallMode`) VALUES (?,?,?,?,1)",
               {r.key, r.component, r.fileName, r.directory});
    api.DatabaseCommit(database.get());
}

int RemovePackageAssemblies(InstallerApi& api, const std::string& package, const std::string& tool,
                            const std::function<int(const std::string&, const std::string&)>& run) {
    std::vector<std::string> components, names, versions;
    {
        ScopedHandle database(api);
        if (api.OpenDatabase(package, kOpenReadOnly, database.out()) != kSuccess) return 0;
        // Column 1 of each MsiAssembly row is taken as the component key for the name queries.
        if (!selectColumn(api, database.get(), "SELECT * FROM  `MsiAssembly`", components)) return 0;
        // names and versions accumulate over all components and are paired by index later, which
        // relies on one Name row and one Version row per component.
        for (const std::string& c : components) {
            const std::string where = "SELECT `Value` FROM  `MsiAssemblyName` WHERE `Component_`='" + c + "' AND `Name`=";
            if (!selectColumn(api, database.get(), where + "'Name'", names)) return 0;
            if (!selectColumn(api, database.get(), where + "'Version'", versions)) return 0;
        }
    }
    // Mismatched counts, such as a component with a Name row but no Version row, stop the removal
    // and return 0.
    if (names.empty() || names.size() != versions.size()) return 0;
    int result = 0;
    for (std::size_t i = 0; i < names.size(); ++i) result = run(tool, "/u " + names[i] + ",Version=" + versions[i]);
    return result;
}

} // namespace velmora::msi
