// The start-up decision between first installation, maintenance and upgrade
// (InitMaintenanceState), the installed state a patch build works on, and the cache override
// the interpreter applies before every statement.
#pragma once

#include <string>
#include <string_view>

#include "components/cache.h"

namespace velmora {

// Sets PRODUCTCODE, REVISIONCODE, UNINSTALLLINK, ENGINECACHE, DATADIR, NEEDSUPGRADE,
// MAINTENANCE and NEWINSTANCE, and either reloads the installed product's saved state
// (maintenance; without a state file TARGETDIR, ALLUSERS and STARTMENU keep their values) or
// starts a fresh component model with the default target folder (first installation or
// upgrade, optionally taking over an older build's state). Registry, file and
// installer failures count as "nothing there"; this never raises.
void InitMaintenanceState(InstallationCache& cache);

// -1, 0 or 1 as version a is lower than, equal to or higher than b: dotted numbers compared
// field by field, a missing field counting as 0.
int CompareVersions(std::string_view a, std::string_view b);
// Digits and dots only (the versions a package can carry).
bool IsVersionText(std::string_view version);
// An upgrade run (another revision installed) whose version is lower than the installed one
// ends the script with DowngradeRefusalText: a window says so, a silent run ends with the
// failure exit code, and nothing is installed. A project allows downgrades with the compiler
// variable #ALLOWDOWNGRADE# TRUE; versions that are not numbers are not compared.
void RefuseDowngrade(InstallationCache cache);
std::string DowngradeRefusalText(const std::string& title, const std::string& installed, const std::string& own);
// A maintenance run given another TARGETDIR on its command line ends the script with
// TargetChangeRefusalText: the installed product's files stay where they are rather than a
// second copy going elsewhere. The same folder (letter case, a final backslash aside) is fine.
void RefuseTargetChange(InstallationCache cache);
std::string TargetChangeRefusalText(const std::string& title, const std::string& installed);
// Before the script's first statement and the command line's values: one setup of a product
// runs at a time (another running ends this one with AnotherRunText), then both refusals above.
void RefuseUnsafeRun(InstallationCache cache);
std::string AnotherRunText(const std::string& title);

// A patch build (a ".msp" beside the package): finds the installed revision through the
// uninstall entry of the title and loads that revision's state and recorded properties.
void LoadPatchState(InstallationCache& cache);

// Applies a changed OVERRIDECACHE: creates the folder (with its parents) as a test, stores the
// value with a trailing backslash, reruns InitMaintenanceState so every cache path follows the
// new root, and removes the folders the test made. A folder that cannot be created empties
// OVERRIDECACHE. A missing folder given as a bare name raises ScriptError("Unable to create
// directory").
void ApplyCacheOverride(InstallationCache& cache);

} // namespace velmora
