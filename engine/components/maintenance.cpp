// First installation, maintenance or upgrade: the variables that tell the script which, and
// the saved state each case starts from; the patch build's installed state; the cache override.
#include "components/maintenance.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "components/size_format.h"
#include "platform/msi_library.h"
#include "platform/file_utils.h"
#include "core/errors.h"

namespace velmora {
namespace {

constexpr AssignmentOrigin kBootstrap = AssignmentOrigin::Bootstrap;
constexpr int kCsidlPersonal = 5;

// The three lines of instance.dat: a copy of the setup made for another instance of the product.
struct InstanceFile {
    std::string productCode, revisionCode, title;
};

std::optional<InstanceFile> readInstanceFile(const FileSystem& files, const std::string& path) {
    const std::optional<std::string> bytes = files.ReadWholeFile(path);
    if (!bytes) return std::nullopt;
    const std::vector<std::string_view> lines = SplitTextLines(*bytes);
    // A damaged file must not blank the product's identity.
    if (lines.size() < 3 || lines[0].empty() || lines[1].empty()) return std::nullopt;
    return InstanceFile{std::string(lines[0]), std::string(lines[1]), std::string(lines[2])};
}

struct InstalledProduct {
    bool installed = false;
    bool otherRevision = false;
};

// Any installer failure (msi.dll missing, unknown product) reads as "not installed".
InstalledProduct queryInstalledProduct(ProductQuery& products, const std::string& productCode,
                                       const std::string& revisionCode) {
    InstalledProduct result;
    try {
        result.installed = products.ProductState(productCode) == msi::kInstallStateDefault;
        if (result.installed) {
            const std::optional<std::string> packageCode = products.ProductInfo(productCode, "PackageCode");
            result.otherRevision = packageCode && !text::equalsIgnoreCase(*packageCode, revisionCode);
        }
    } catch (const std::exception&) {
        return {};
    }
    return result;
}

// Loads the installed product's state file and recorded properties from folder and adds up the
// sizes of the loaded model's selected components: the installed size. Without a state file
// nothing changes.
void loadInstalledState(InstallationCache& cache, const std::string& folder) {
    CacheEnvironment& env = cache.Environment();
    const std::string base = cache.BaseName();
    if (!cache.LoadState(folder + base + ".dat", false, false, SizeLines::InvalidAsZero)) return;
    std::int64_t installed = 0;
    try {
        installed = env.components.SelectedSize();
    } catch (const InvalidIntegerError&) {
        // A file that ended before its sizes leaves the payload's, which must not stop the start.
    }
    env.components.SetInstalledSize(installed);
    cache.LoadRecordedProperties(folder + base + ".par");
}

// An older build's state: the only ".dat" in its cache folder, or the one with complete
// companions.
void loadOldState(InstallationCache& cache) {
    CacheEnvironment& env = cache.Environment();
    const std::optional<std::string> recorded = cache.IdentCacheValue();
    if (!recorded || recorded->empty()) return;
    const std::string folder = platform::addTrailingBackslash(*recorded);
    if (!env.files.FolderExists(folder)) return;
    const std::optional<std::string> picked = PickOldStateFile(env.files.FileNames(folder));
    if (picked) cache.LoadState(folder + *picked, false, true, SizeLines::InvalidAsZero);
}

} // namespace

void InitMaintenanceState(InstallationCache& cache) {
    CacheEnvironment& env = cache.Environment();
    RunContext& s = env.setup;
    SetupPayload& payload = s.payload;
    TVariableManager& v = env.vars;
    const platform::SystemInfo& system = env.system;

    // 1-2. Identity: a copy made for another instance carries its own.
    const std::string instancePath = s.exeDir + "instance.dat";
    const bool hasInstanceFile = env.files.FileExists(instancePath);
    if (const auto instance = readInstanceFile(env.files, instancePath)) {
        payload.productCode = instance->productCode;
        payload.revisionCode = instance->revisionCode;
        payload.title = instance->title;
    }
    v.DefineVariable("PRODUCTCODE", payload.productCode, kBootstrap);
    v.DefineVariable("REVISIONCODE", payload.revisionCode, kBootstrap);

    // 3. The default target folder.
    const bool administrator = system.isAdministrator();
    const std::string programs = !system.osVersion().nt || administrator
                                     ? system.specialFolder(platform::kCsidlProgramFiles, platform::kRegistryViewDefault)
                                     : ParentFolder(system.specialFolder(kCsidlPersonal, platform::kRegistryViewDefault));
    const std::string defaultTarget = platform::addTrailingBackslash(programs) + payload.title + "\\";

    // 4. The engine's own cache folder.
    const std::string engineCache = cache.CacheFolder(administrator);
    env.runState.engineCache = engineCache;
    env.runState.uninstallLink = engineCache + cache.EngineFileName();
    v.DefineVariable("UNINSTALLLINK", env.runState.uninstallLink, kBootstrap);
    v.DefineVariable("ENGINECACHE", env.runState.engineCache, kBootstrap);

    // 5. Build kind 2 keeps its media in the cache.
    if (payload.buildKind == BuildKind::MediaInCache) {
        s.initialDataDir = s.exeDir + "data\\";
        s.dataDir = engineCache;
    }
    v.DefineVariable("DATADIR", s.dataDir, kBootstrap);

    // 6-7. Installed, and of which revision.
    const InstalledProduct product = queryInstalledProduct(env.products, payload.productCode, payload.revisionCode);
    const bool needsUpgrade = product.installed && product.otherRevision;
    v.DefineVariable("NEEDSUPGRADE", BoolText(needsUpgrade), kBootstrap);
    bool loadOld = false;
    bool maintenance = false;
    if (needsUpgrade) {
        // An upgrade keeps what the installed product was given (its scope, folder and
        // selection) unless the project says it starts afresh: a per-user product upgraded into
        // the machine's scope would be registered twice.
        loadOld = ExpandCompilerVariables("#LOADOLDDATA#", payload.compilerVariables) != "FALSE";
    } else {
        maintenance = product.installed;
    }
    v.DefineVariable("MAINTENANCE", BoolText(maintenance), kBootstrap);

    // 8-9. The state to start from.
    env.components.SetInstalledSize(0);
    if (maintenance) {
        // Without a state file nothing is loaded: the target, scope and start menu in force stay.
        // A cache override reruns this step against a new root that holds no state yet, and must
        // not reset what the run has chosen or loaded so far.
        loadInstalledState(cache, cache.StateFolder());
    } else {
        env.components.ClearComponents();
        env.components.DefineComponent(kPredefinedComponent, "", true);
        env.recordedProperties.clear();
        v.DefineVariable("TARGETDIR", defaultTarget, kBootstrap);
        v.DefineVariable("STARTMENU", payload.title, kBootstrap);
        v.DefineVariable("ALLUSERS", BoolText(administrator), kBootstrap);
        // A setup that ran before without installing left its choices here.
        cache.LoadState(cache.StateFilePath(), false, false, SizeLines::InvalidAsZero);
    }

    // 10. An upgrade may take over the older build's choices; the new build's sizes stay.
    if (loadOld) loadOldState(cache);

    // 11. A copy of the setup run beside an installed product can become a new instance.
    const bool newInstance = !hasInstanceFile && (maintenance || needsUpgrade);
    v.DefineVariable("NEWINSTANCE", "FALSE", AssignmentOrigin::Initialization);
    if (newInstance) v.DefineVariable("NEWINSTANCE", "TRUE", AssignmentOrigin::Initialization);
}

int CompareVersions(std::string_view a, std::string_view b) {
    // Dotted numbers, field by field; a missing field counts as 0 ("1.1" is "1.1.0").
    const auto field = [](std::string_view& text) {
        std::uint64_t value = 0;
        std::size_t i = 0;
        for (; i < text.size() && text[i] != '.'; ++i)
            if (text[i] >= '0' && text[i] <= '9') value = std::min<std::uint64_t>(value * 10 + (text[i] - '0'), 1u << 30);
        text.remove_prefix(std::min(text.size(), i + 1));
        return value;
    };
    while (!a.empty() || !b.empty()) {
        const std::uint64_t x = field(a), y = field(b);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool IsVersionText(std::string_view version) {
    return !version.empty() && version.find_first_not_of("0123456789.") == std::string_view::npos;
}

void RefuseDowngrade(InstallationCache cache) {
    CacheEnvironment& env = cache.Environment();
    const SetupPayload& payload = env.setup.payload;
    if (!ParseBool(env.vars.FetchValue("NEEDSUPGRADE")) || !IsVersionText(payload.version)) return;
    if (ExpandCompilerVariables("#ALLOWDOWNGRADE#", payload.compilerVariables) == "TRUE") return;
    std::optional<std::string> installed;
    try {
        installed = env.products.ProductInfo(payload.productCode, "VersionString");
    } catch (const std::exception&) {
        return;
    }
    if (!installed || !IsVersionText(*installed) || CompareVersions(*installed, payload.version) <= 0) return;
    throw ScriptError(DowngradeRefusalText(env.vars.FetchValue("TITLE"), *installed, payload.version));
}

void RefuseTargetChange(InstallationCache cache) {
    CacheEnvironment& env = cache.Environment();
    if (!ParseBool(env.vars.FetchValue("MAINTENANCE"))) return;
    // The folder the uninstall entry records: a name given on the command line keeps the store
    // from taking the saved value before the command line's is assigned.
    const std::string key = std::string(kUninstallKey) + env.vars.FetchValue("TITLE");
    std::string installed = env.registry.ReadRegistryText(RegistryRoot::LocalMachine, key, "InstallLocation").value.value_or("");
    if (installed.empty())
        installed = env.registry.ReadRegistryText(RegistryRoot::CurrentUser, key, "InstallLocation").value.value_or("");
    if (installed.empty()) return;
    const auto folderKey = [](std::string folder) {
        while (!folder.empty() && folder.back() == '\\') folder.pop_back();
        return text::upper(folder);
    };
    const TextList& assignments = env.setup.commandLine.assignments;
    for (std::size_t i = 0; i + 1 < assignments.size(); i += 2)
        if (text::equalsIgnoreCase(assignments[i], "TARGETDIR") && folderKey(assignments[i + 1]) != folderKey(installed))
            throw ScriptError(TargetChangeRefusalText(env.vars.FetchValue("TITLE"), installed));
}

std::string TargetChangeRefusalText(const std::string& title, const std::string& installed) {
    return title + " is installed in " + installed + ". A maintenance run keeps that folder; remove the product to install it elsewhere.";
}

void RefuseUnsafeRun(InstallationCache cache) {
    CacheEnvironment& env = cache.Environment();
    // A silent run's refusal is seen in the log.
    try {
        const std::string& productCode = env.setup.payload.productCode;
        if (!productCode.empty() && !env.products.ClaimProductRun(productCode)) {
            env.setup.failureExitCode = kExitAnotherSetupRunning;
            throw ScriptError(AnotherRunText(env.vars.FetchValue("TITLE")));
        }
        RefuseDowngrade(cache);
        RefuseTargetChange(cache);
    } catch (const ScriptError& e) {
        env.setup.trace.WriteTraceMarker(e.what());
        throw;
    }
}

std::string AnotherRunText(const std::string& title) {
    return "Another setup of " + title + " is running. Wait until it has ended, then start this one again.";
}

std::string DowngradeRefusalText(const std::string& title, const std::string& installed, const std::string& own) {
    return "A newer version of " + title + " (" + installed + ") is already installed. This setup (version " + own +
           ") does not replace it; remove the installed version first to install this one.";
}

void LoadPatchState(InstallationCache& cache) {
    CacheEnvironment& env = cache.Environment();
    const std::string key = std::string(kUninstallKey) + env.setup.payload.title;
    std::string uninstall = env.registry.ReadRegistryText(RegistryRoot::LocalMachine, key, "UninstallString").value.value_or("");
    if (uninstall.empty())
        uninstall = env.registry.ReadRegistryText(RegistryRoot::CurrentUser, key, "UninstallString").value.value_or("");
    // The entry runs <cache root>\<revision>\setup.exe.
    const std::string revision = LastFolderName(platform::folderPart(UninstallEngine(uninstall)));
    if (revision.empty()) return;
    // The installed revision names the cache folder from here on (build kind 3); the state is
    // read from that revision's folder whatever the build kind.
    env.runState.installedRevision = revision;
    std::string& revisionCode = env.setup.payload.revisionCode;
    const std::string ownRevision = std::exchange(revisionCode, revision);
    const std::string folder = cache.CacheFolder(cache.CacheScope());
    revisionCode = ownRevision;
    loadInstalledState(cache, folder);
}

void ApplyCacheOverride(InstallationCache& cache) {
    CacheEnvironment& env = cache.Environment();
    TVariableManager& v = env.vars;
    CacheRunState& run = env.runState;
    const std::string value = v.FetchValue(kOverrideCacheName);
    if (value.empty() || value == run.appliedOverride) return;

    // The missing levels, innermost first; a drive root counts as existing.
    std::vector<std::string> missing;
    for (std::string level = platform::removeTrailingBackslash(value);;) {
        if (level.empty() || (level.size() == 2 && level[1] == ':') || env.files.FolderExists(level)) break;
        const std::string parent = platform::removeTrailingBackslash(platform::folderPart(level));
        if (parent.empty() && level.find_first_of("\\/:") == std::string::npos)
            throw ScriptError("Unable to create directory");
        missing.push_back(level);
        if (parent == level) break;
        level = parent;
    }
    std::vector<std::string> created;
    bool ok = true;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!env.files.CreateFolder(*it)) {
            ok = false;
            break;
        }
        created.push_back(*it);
    }
    if (ok) {
        const std::string applied = platform::addTrailingBackslash(value);
        v.DefineVariable(kOverrideCacheName, applied, AssignmentOrigin::CommandLineInjection);
        InitMaintenanceState(cache);
        run.appliedOverride = applied;
    } else {
        v.DefineVariable(kOverrideCacheName, "", AssignmentOrigin::FailedCacheOverride);
        run.appliedOverride.clear();
    }
    // The test leaves nothing behind: saving creates the folders it needs.
    for (auto it = created.rbegin(); it != created.rend(); ++it) env.files.RemoveFolder(*it);
}

} // namespace velmora
