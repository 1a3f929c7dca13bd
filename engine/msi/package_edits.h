// Edits of the working copy of the package before a run: the pending properties into the
// Property table, new component ids for a new instance, the platform in the summary and the
// components' 64-bit bit, the word count, translated shortcut and file-type texts, and the two
// routines around a package (stale temporary registrations, .NET assembly removal).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text_list.h"
#include "msi/installer_api.h"
#include "msi/pending_properties.h"

namespace velmora::msi {

// Summary information properties written here.
inline constexpr unsigned kSummaryTemplate = 7;
inline constexpr unsigned kSummaryRevisionNumber = 9;
inline constexpr unsigned kSummaryWordCount = 15;
inline constexpr int kComponent64Bit = 0x100;

// Engine-wide state of the package edits.
struct PackageEditState {
    bool instanceTransform = false;    // the package is to be installed as a new instance
    bool componentIdsRenewed = false;  // the component ids were regenerated for that instance
    std::string productCode;
    std::string revisionCode;
};

// Runs one statement; its result is not examined (a failing statement has no effect).
void RunSql(InstallerApi& api, MsiHandle database, const std::string& sql);
// Runs one statement whose "?" markers take values, in order, from a record: the values reach
// the database exactly as they are (quotes, semicolons, any character), with no quoting.
void RunSql(InstallerApi& api, MsiHandle database, const std::string& sql, const std::vector<std::string>& values);

// The token that separates the names of a list the script computes (a service's dependencies).
inline constexpr std::string_view kNullToken = "$NULL$";

// A list of service or group names in the ServiceInstall table's own form: every name followed
// by "[~]" (the formatted null) and the list ended by one more; empty pieces are left out.
std::string ServiceDependencyColumn(std::string_view list, std::string_view separator);

// Writes the pending properties (insert, then update, so the last value of a name wins; each
// value with "$NEWLINE$" turned back into CR LF and otherwise unchanged) and, for a new
// instance, the package code and product code; then discards the pending list. A value that
// holds the null token also replaces a ServiceInstall dependency column that is just that
// property ("[name]") by the list in the table's own form: the installer formats a column
// once, so a property's value cannot carry the nulls that separate the names.
void WritePendingProperties(InstallerApi& api, const std::string& package, PendingProperties& pending,
                            PackageEditState& state, const std::function<std::string()>& newGuid);
// Adds names to the package's MsiHiddenProperties, the ";"-separated list of properties whose
// values the installer leaves out of its log; the names the package lists already stay.
void HidePackageProperties(InstallerApi& api, const std::string& package, const std::vector<std::string>& names);
// Gives every component a new upper-case GUID in braces.
void RenewComponentIds(InstallerApi& api, const std::string& package, const std::function<std::string()>& newGuid);
// Makes the summary's platform follow platformMode and, when it changed, the components' 64-bit
// bit (toggled for "Win32", set otherwise).
void SetPackagePlatform(InstallerApi& api, const std::string& package, const std::string& platformMode);
// Word count 8: long file names, files not compressed in the package, no elevation required.
void SetPackageWordCount(InstallerApi& api, const std::string& package);
// Triples (property name, short~1|long name, description) into the Shortcut table.
void TranslatePackageShortcuts(InstallerApi& api, const std::string& package, const TextList& shortcutNames);
// Triples (raw name, translated name, translated description) into the ProgId table.
void TranslatePackageFileTypes(InstallerApi& api, const std::string& package, const TextList& fileTypeNames);

// The value names under the installer's TempPackages key that belong to the product, in the
// order they are deleted (last to first); the upper-cased product code is matched exactly.
std::vector<std::string> StaleTempPackageValues(const std::vector<std::string>& valueNames,
                                                const std::string& productCode);

// The names of the package's features (its Feature table); none when it cannot be read.
std::vector<std::string> PackageFeatures(InstallerApi& api, const std::string& package);

// A file row of a package: its id, FileName column, its component's folder and feature.
struct PackageFile {
    std::string id, name, directory, feature;
};
// A RemoveFile row that deletes, when its carrier component is installed, a file that the
// installed package has and this one does not.
struct DroppedFileRemoval {
    std::string key, component, fileName, directory;
};
// The installed revision's files that the new package no longer has (by File id, which the
// builder keeps for the same file in every build), each to be removed through a component of
// its feature in the new package, in its folder. A file whose feature or folder the new
// package lacks is left out.
std::vector<DroppedFileRemoval> DroppedFileRemovals(const std::vector<PackageFile>& installed, const std::vector<PackageFile>& current,
                                                    const std::vector<std::pair<std::string, std::string>>& currentFeatureComponents,
                                                    const std::vector<std::string>& currentDirectories);
// An upgrade is the installer's minor upgrade, which keeps on disk what the new package no
// longer lists: the package gets RemoveFile rows (removed on install) for those files.
void RemoveDroppedFiles(InstallerApi& api, const std::string& package, const std::string& installedPackage);

// Runs tool "/u name,Version=version" for every .NET assembly of the package through run
// (tool, parameters) -> exit code; returns the exit code of the last run, 0 when none ran.
int RemovePackageAssemblies(InstallerApi& api, const std::string& package, const std::string& tool,
                            const std::function<int(const std::string&, const std::string&)>& run);

} // namespace velmora::msi
