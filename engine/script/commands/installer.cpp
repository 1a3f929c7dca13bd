// The Windows Installer commands: Apply Changes and Apply Patch (locate the sources, run the
// package on the install worker, report), Install Files (record the statement's properties),
// Is MSI Setup Installed, Set 64 Bit Mode and Transform Instance.
#include <cctype>
#include <optional>
#include <utility>

#include "components/cache.h"
#include "components/component_model.h"
#include "components/maintenance.h"
#include "components/size_format.h"
#include "l10n/languages.h"
#include "msi/feature_selection.h"
#include "msi/install_thread.h"
#include "msi/installer_session.h"
#include "platform/msi_library.h"
#include "msi/package_edits.h"
#include "platform/file_system.h"
#include "platform/file_utils.h"
#include "platform/path_handoff.h"
#include "script/command_parameters.h"
#include "script/commands/commands.h"
#include "script/commands/deferred.h"
#include "script/interpreter.h"
#include "script/media_acquisition.h"
#include "core/errors.h"
#include "state/message_table.h"

namespace velmora::commands {
namespace {

msi::InstallerSession& installer(Interpreter& in) {
    msi::InstallerSession* session = in.Services().installer;
    if (!session) throw ScriptError("Windows Installer is not available");
    return *session;
}

std::string resultName(const std::string& parameter) {
    const std::string name = StripReference(parameter);
    return name.empty() ? parameter : name;
}

void storeResult(Interpreter& in, const std::string& parameter, const std::string& value) {
    const std::string name = resultName(parameter);
    if (!name.empty()) in.Vars().StoreResult(name, value);
}

using deferred::exportProperty;

// Every folder handed to the installer passes here, wherever it came from (the pages, the
// command line, Set Variable): one the installer would receive altered ('?' for characters the
// code page lacks, names whose final dots or blanks the system drops) ends the script with a
// message naming it, and a silent run with the failure exit code, instead of installing
// somewhere else or failing inside the installer.
void refuseUnfaithfulFolder(Interpreter& in, const std::string& folder) {
    const platform::PathFault fault = platform::pathFault(folder);
    if (fault == platform::PathFault::None) return;
    const std::string refusal = platform::pathRefusal(folder, fault);
    in.Setup().trace.WriteTraceMarker(refusal);
    throw ScriptError(refusal);
}

// --- the installation cache ---
// Written after a successful install or advertisement (engine copy, edited package, state,
// recorded properties, uninstall entry), removed after a successful removal.
void writeInstallationCache(Interpreter& in, bool advertised) {
    in.Cache().WriteInstallationCache(CacheWriteRequest{in.PackagePath(), in.CurrentLanguage(), advertised});
}
void removeInstallationCache(Interpreter& in) { in.Cache().RemoveInstallationCache(); }

// The product was advertised by an earlier run: "__ad" in the cache folder of its scope.
bool advertisedBefore(Interpreter& in) { return in.Cache().WasAdvertised(); }

// Steps shared by Apply Changes and Apply Patch before the run: CachedSourceDir, and the setup
// sources the installation cache locates when the run needs them and they are missing. False
// when they could not be found: the statement then ends with "CANCEL".
bool prepareRun(Interpreter& in, std::size_t statement, bool patch, const std::string& resultParameter,
                bool installRun) {
    msi::InstallerSession& session = installer(in);
    TVariableManager& vars = in.Vars();
    SetupContext& setup = in.Setup();
    const BuildKind buildKind = setup.payload.buildKind;
    InstallationCache cache = in.Cache();

    session.cachedSourceDir = cache.SetupSourcesCandidate();
    const bool present = cache.HasSourcesMarker(buildKind == BuildKind::Patch ? session.cachedSourceDir : setup.dataDir);
    const bool search =
        !present && (ParseBool(vars.FetchValue("MAINTENANCE")) || patch) && buildKind != BuildKind::MediaInCache && (patch || installRun);
    if (search) {
        std::optional<std::string> found = cache.KnownSetupSources();
        if (!found) found = cache.AskForSetupSources(in.Silent(), [&](std::string_view prompt) {
            return session.host.BrowseForFolder(std::string(prompt), in.NonModalWindow());
        });
        if (!found) {
            vars.AssignVariable("LASTERROR", MessageText(Message::SetupSourcesNotFound), AssignmentOrigin::Command);
            storeResult(in, resultParameter, "CANCEL");
            return false;
        }
        cache.UseSetupSources(*found);
    }

    if (buildKind == BuildKind::MediaInCache) AcquireNamedMedia(in, kOfflineMedia);
    // The package's actions find the property file in MSINTEMP: the support folder, which this
    // run made for itself, rather than TEMP, which every setup and user shares.
    in.Pending().QueuePendingProperty("MSINTEMP", setup.supportDir);
    in.RecordedProperties().add("MSINTEMP");
    in.RecordedProperties().add(setup.supportDir);
    return true;
}

msi::InstallerRunOutcome runPackage(Interpreter& in, msi::RunInstallerArgs args) {
    msi::InstallerSession& session = installer(in);
    SetupContext& setup = in.Setup();
    TVariableManager& vars = in.Vars();
    session.edits.productCode = setup.payload.productCode;
    session.edits.revisionCode = setup.payload.revisionCode;
    args.location = vars.ExpandPath(vars.FetchValue("TARGETDIR"));
    refuseUnfaithfulFolder(in, args.location);
    args.productCode = setup.payload.productCode;
    args.properties = CommaText(in.RecordedProperties());
    args.statementStates = CommaText(in.StatementStates());
    args.featureStates = msi::statementFeatureStates(setup.payload, in.StatementStates());
    args.variables = vars.VariableSnapshot();
    args.dataFolder = setup.dataDir;
    args.platformMode = in.Switches().platformMode;
    args.logFile = setup.trace.path();
    msi::InstallWorkerContext context{session, vars, setup.trace, in.Pending(), setup.supportDir, setup.WindowCaption(),
                                      setup.cancelQuestion};
    const msi::InstallerRunOutcome outcome =
        msi::RunInstaller(context, in.Services().platform, args, in.Silent(), in.NonModalWindow());
    // A cancel the installer completed the run past did not happen: ABORT must agree with the
    // result and with what is on the machine.
    if (outcome.lateCancel) setup.userCancelled = false;
    return outcome;
}

void report(Interpreter& in, const std::string& resultParameter, const msi::InstallerRunOutcome& outcome) {
    TVariableManager& vars = in.Vars();
    if (!outcome.errorText.empty()) vars.AssignVariable("LASTERROR", outcome.errorText, AssignmentOrigin::Command);
    if (resultName(resultParameter).empty()) return;
    switch (outcome.result) {
    case msi::kRunFailed: storeResult(in, resultParameter, "ERROR"); break;
    case msi::kRunCancelled: storeResult(in, resultParameter, "CANCEL"); break;
    case msi::kRunComplete: storeResult(in, resultParameter, "COMPLETE"); break;
    default:
        storeResult(in, resultParameter, "REBOOT");
        vars.AssignVariable("REBOOTCOMPUTER", "TRUE", AssignmentOrigin::Command);
        break;
    }
}

// The selected components must fit on the target folder's drive before the installer runs; the
// installer would otherwise report success for files it cut short. The log names the drive and
// both sizes, and the statement ends the script (a failure exit code).
void requireTargetSpace(Interpreter& in) {
    TVariableManager& vars = in.Vars();
    const std::string target = vars.ExpandPath(vars.FetchValue("TARGETDIR"));
    FileSystem& files = in.Services().files;
    const auto shortage =
        FindSpaceShortage(in.Components(), target, [&files](const std::string& path) { return files.FreeBytes(path); });
    if (!shortage) return;
    const std::string message = SpaceShortageText(*shortage, SetupLanguageUnits());
    in.Setup().trace.WriteTraceMarker(message);
    throw ScriptError(message);
}

std::string patchPathOf(const std::string& package) {
    return platform::folderPart(package) + platform::nameWithoutExtension(package) + ".msp";
}

} // namespace

void ApplyChanges(Interpreter& in, std::size_t statement) {
    using P = params::ApplyChanges;
    const std::string resultParameter = in.Param(statement, P::kResultVariable);
    const bool install = ParseBool(in.Param(statement, P::kInstall));
    const bool uninstall = ParseBool(in.Param(statement, P::kUninstall));
    if (install) requireTargetSpace(in);
    if (!prepareRun(in, statement, false, resultParameter, install)) return;

    msi::InstallerSession& session = installer(in);
    if (!in.CurrentLanguage().empty()) {
        in.Pending().QueuePendingProperty("ProductLanguage", std::to_string(l10n::LanguageId(in.CurrentLanguage())));
        msi::TranslatePackageShortcuts(session.api, in.PackagePath(), session.shortcutNames);
        msi::TranslatePackageFileTypes(session.api, in.PackagePath(), session.fileTypeNames);
    }
    msi::RunInstallerArgs args;
    args.package = in.PackagePath();
    args.workingPath = in.Setup().supportDir + in.Param(statement, P::kProgressDialog) + ".dfm";
    args.advertise = !install && !uninstall;
    args.install = install;
    args.advertisedBefore = advertisedBefore(in);
    const msi::InstallerRunOutcome outcome = runPackage(in, args);
    report(in, resultParameter, outcome);

    if (outcome.result == msi::kRunComplete || outcome.result == msi::kRunCompleteReboot) {
        if (install || args.advertise) writeInstallationCache(in, args.advertise);
        else removeInstallationCache(in);
    }
}

void ApplyPatch(Interpreter& in, std::size_t statement) {
    const std::string resultParameter = in.Param(statement, params::ApplyPatch::kResultVariable);
    if (!prepareRun(in, statement, true, resultParameter, false)) return;
    msi::InstallerSession& session = installer(in);
    session.cachedSourceDir = in.Setup().dataDir;
    msi::RunInstallerArgs args;
    args.patch = true;
    args.package = patchPathOf(in.PackagePath());
    args.install = false;
    report(in, resultParameter, runPackage(in, args));
}

void InstallFiles(Interpreter& in, std::size_t statement) {
    const std::string destination = deferred::textPath(in, in.Param(statement, params::InstallFiles::kDestination));
    refuseUnfaithfulFolder(in, destination);
    const std::string header = deferred::header(in, statement);
    deferred::activate(in, statement, header);
    exportProperty(in, deferred::exported(header, 1), destination);
}

void IsMsiSetupInstalled(Interpreter& in, std::size_t statement) {
    using P = params::IsMsiSetupInstalled;
    TVariableManager& vars = in.Vars();
    const int state = installer(in).api.QueryProductState(vars.ExpandPath(in.Param(statement, P::kProductCode)));
    storeResult(in, in.Param(statement, P::kResultVariable), BoolText(state == msi::kInstallStateDefault));
}

void Set64BitMode(Interpreter& in, std::size_t statement) {
    using P = params::Set64BitMode;
    const std::pair<std::size_t, const char*> modes[] = {{P::kWin32, "Win32"}, {P::kIa64, "ia64"}, {P::kX64, "x64"}};
    for (const auto& [k, mode] : modes)
        if (in.Param(statement, k) == "TRUE") in.Switches().platformMode = mode;
}

void TransformInstance(Interpreter& in, std::size_t) {
    msi::InstallerSession& session = installer(in);
    if (!ParseBool(in.Vars().FetchValue("NEWINSTANCE"))) return;
    if (session.host.FileExists(patchPathOf(in.PackagePath()))) return;
    SetupPayload& payload = in.Setup().payload;
    payload.productCode = text::upper(session.host.NewGuid());
    payload.revisionCode = text::upper(session.host.NewGuid());
    session.edits.instanceTransform = true;
    session.edits.componentIdsRenewed = false;
    // The maintenance state, the cache paths and the code variables follow the new instance.
    InstallationCache cache = in.Cache();
    InitMaintenanceState(cache);
}

} // namespace velmora::commands
