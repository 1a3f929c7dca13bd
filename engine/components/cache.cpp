// The installation cache's location, saved state, save after each run, and the write and
// removal that "Apply Changes" calls.
#include "components/cache.h"

#include "platform/file_utils.h"
#include "state/message_table.h"

namespace velmora {
namespace {

// Shell folder identifiers of the default cache roots.
constexpr int kCsidlDesktop = 0;
// Shell folder identifiers for the roaming and local per-user application-data roots and the
// all-users one; CacheRoot picks among them by scope and by which one the system returns.
constexpr int kCsidlAppData = 26;
constexpr int kCsidlLocalAppData = 28;
constexpr int kCsidlCommonAppData = 35;

// Every value LoadState defines is tagged with this origin, so the variable manager can tell
// values read from a state file from other assignments.
constexpr AssignmentOrigin kLoaded = AssignmentOrigin::SavedState;

// Each line gets a CRLF after it, the last one included: {"A","B"} gives "A\r\nB\r\n", and an
// empty list gives an empty string.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

// Reads find no key and no value, and writes report failure, so cache code run against it takes
// its "nothing recorded" paths.
class NullCacheRegistry final : public CacheRegistry {
public:
    RegistryText ReadRegistryText(RegistryRoot, const std::string&, const std::string&) const override { return {}; }
    bool WriteRegistryText(RegistryRoot, const std::string&, const std::string&, const std::string&) override { return false; }
    void DeleteRegistryKey(RegistryRoot, const std::string&) override {}
};

// Every query answers "absent" and every write or create reports failure; the void operations do
// nothing.
class NullFileSystem final : public FileSystem {
public:
    bool FileExists(const std::string&) const override { return false; }
    bool FolderExists(const std::string&) const override { return false; }
    bool CreateFolder(const std::string&) override { return false; }
    FolderTrust SecureFolder(const std::string&) override { return FolderTrust::Refused; }
    bool RemoveFolder(const std::string&) override { return false; }
    std::vector<std::string> FileNames(const std::string&) const override { return {}; }
    std::optional<std::string> ReadWholeFile(const std::string&) const override { return std::nullopt; }
    bool WriteWholeFile(const std::string&, std::string_view) override { return false; }
    bool WriteWholeFileAtomically(const std::string&, std::string_view) override { return false; }
    bool CopyOneFile(const std::string&, const std::string&) override { return false; }
    void RemoveFile(const std::string&) override {}
    void MakeFileNormal(const std::string&) override {}
    void SetHidden(const std::string&) override {}
    void SetCompressed(const std::string&, bool) override {}
    void ClearFolder(const std::string&) override {}
    bool MoveFolder(const std::string&, const std::string&) override { return false; }
    void DeleteOnReboot(const std::string&) override {}
};

// A ProductState of -1 and an empty ProductInfo make every product look unknown to the installer.
class NullProductQuery final : public ProductQuery {
public:
    int ProductState(const std::string&) override { return -1; }
    std::optional<std::string> ProductInfo(const std::string&, const std::string&) override { return std::nullopt; }
};

} // namespace

// Function-local statics: each of these three accessors returns the same shared instance on every
// call, made on first use.
FileSystem& NoFileSystem() {
    static NullFileSystem none;
    return none;
}

CacheRegistry& NoCacheRegistry() {
    static NullCacheRegistry none;
    return none;
}

ProductQuery& NoProductQuery() {
    static NullProductQuery none;
    return none;
}

std::string LastFolderName(std::string_view folder) {
    return platform::fileNamePart(platform::removeTrailingBackslash(folder));
}

std::string ParentFolder(std::string_view folder) {
    return platform::folderPart(platform::removeTrailingBackslash(folder));
}

// Example: "\"C:\\Cache\\R1\\setup.exe\" REMOVE=TRUE" loses the quote at 0, the next quote is then
// found after setup.exe, and everything from it is erased, leaving C:\Cache\R1\setup.exe. With a
// single quote, only that quote is removed.
std::string UninstallEngine(std::string_view uninstallString) {
    std::string engine(uninstallString);
    const std::size_t open = engine.find('"');
    if (open != std::string::npos) engine.erase(open, 1);
    const std::size_t close = engine.find('"', open == std::string::npos ? 0 : open);
    if (close != std::string::npos) engine.erase(close);
    return engine;
}

// --- where the cache lives ---

std::optional<std::string> InstallationCache::IdentCacheValue() const {
    // The key is the Ident.Cache branch with the product code appended, so each product has its
    // own entry.
    const std::string key = std::string(kIdentCacheKey) + env_.setup.payload.productCode;
    CacheRegistry::RegistryText read = env_.registry.ReadRegistryText(RegistryRoot::LocalMachine, key, "");
    // Current user is tried only when the local-machine key could not be opened; an opened key
    // without a text default value still yields nullopt.
    if (!read.keyOpened) read = env_.registry.ReadRegistryText(RegistryRoot::CurrentUser, key, "");
    return read.value;
}

std::string InstallationCache::CacheRevision() const {
    const RunContext& s = env_.setup;
    // A patch build names its folder after the installed product's revision once runState has it,
    // so it writes into the folder the product already uses.
    if (s.payload.buildKind == BuildKind::Patch && !env_.runState.installedRevision.empty()) return env_.runState.installedRevision;
    return s.payload.revisionCode;
}

std::string InstallationCache::CacheRoot(bool allUsers) const {
    // A value that names no folder level would glue the revision to its last name.
    const std::string override = env_.vars.FetchValue("OVERRIDECACHE");
    // The override wins over everything, including a recorded Ident.Cache location.
    if (!override.empty()) return platform::addTrailingBackslash(override);

    // The recorded value is accepted only when its last folder name is this revision:
    // "C:\Cache\R1\" with CacheRevision "R1" gives the root "C:\Cache\". Any other name falls
    // through to the shell folders.
    if (const auto recorded = IdentCacheValue()) {
        const std::string parent = ParentFolder(*recorded);
        if (!parent.empty() && text::equalsIgnoreCase(LastFolderName(*recorded), CacheRevision())) return parent;
    }

    const platform::SystemInfo& system = env_.system;
    const platform::RegistryView view = platform::kRegistryViewDefault;
    // The NT check comes before the scope check, so on a non-NT system both scopes share the
    // common program files folder.
    if (!system.osVersion().nt) return system.specialFolder(platform::kCsidlProgramFilesCommon, view);
    if (allUsers) return system.specialFolder(kCsidlCommonAppData, view);
    std::string root = system.specialFolder(kCsidlLocalAppData, view);
    // Falls back to the roaming folder, then to a folder built next to the desktop, when the
    // system reports none.
    if (root.empty()) root = system.specialFolder(kCsidlAppData, view);
    if (root.empty()) {
        const std::string desktop = system.specialFolder(kCsidlDesktop, view);
        if (!desktop.empty()) root = ParentFolder(desktop) + "Application Data\\";
    }
    return root;
}

std::string InstallationCache::CacheFolder(bool allUsers) const { return CacheRoot(allUsers) + CacheRevision() + "\\"; }

bool InstallationCache::CacheScope() const {
    // Only the current user's folder is probed: a per-user state file there selects that scope,
    // and its absence selects all users.
    return !env_.files.FileExists(CacheFolder(false) + BaseName() + ".dat");
}

std::string InstallationCache::StateFilePath() const { return StateFolder() + BaseName() + ".dat"; }

bool InstallationCache::WasAdvertised() const {
    // Checks the folder of the current ALLUSERS setting, which need not be the scope CacheScope
    // would pick.
    return env_.files.FolderExists(CacheFolder(allUsersSetting()) + std::string(kAdvertisedMarker));
}

std::string InstallationCache::EngineFileName() const { return platform::fileNamePart(env_.setup.exePath); }

bool InstallationCache::allUsersSetting() const { return ParseBool(env_.vars.FetchValue("ALLUSERS")); }

RegistryRoot InstallationCache::registryRootForWrite() const {
    // Non-NT systems always write under the local machine, whatever ALLUSERS says.
    return allUsersSetting() || !env_.system.osVersion().nt ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser;
}

// --- the saved state ---

bool InstallationCache::LoadState(const std::string& path, bool merge, bool keepSizes, SizeLines sizeLines) {
    const std::optional<std::string> bytes = env_.files.ReadWholeFile(path);
    // A missing or unreadable file changes nothing: no component or variable is touched.
    if (!bytes) return false;
    const SavedState saved = ParseStateText(*bytes, sizeLines);
    TVariableManager& v = env_.vars;

    // The saved component lists are applied before any variable, and merge and keepSizes are
    // passed straight to the component model.
    env_.components.LoadSavedLists(saved.components, saved.sectionsRead, {merge, keepSizes});
    if (saved.targetDir) v.DefineVariable("TARGETDIR", *saved.targetDir, kLoaded);
    if (saved.allUsers) v.DefineVariable("ALLUSERS", *saved.allUsers, kLoaded);
    if (saved.startMenu) v.DefineVariable("STARTMENU", *saved.startMenu, kLoaded);
    // A merge keeps the data folder this run already recorded; only a plain load takes the saved
    // one.
    if (!merge && saved.dataFolder) env_.runState.savedDataFolder = saved.dataFolder;
    // Values stay in their one-line form: "$NEWLINE$" reads back as a line break wherever the
    // value is expanded.
    for (const auto& [name, value] : saved.persistentVariables) {
        // Lines with an empty name are skipped so no nameless persistent variable is registered.
        if (name.empty()) continue;
        v.AddPersistentVariable(name);
        v.DefineVariable(name, value, kLoaded);
    }
    // Only fields present in the file are applied: an absent platform mode or override line leaves
    // the current value alone.
    if (saved.platformMode) env_.switches.platformMode = *saved.platformMode;
    if (saved.overrideCache) v.DefineVariable(saved.overrideCache->name, saved.overrideCache->value, kLoaded);
    return true;
}

SaveOutcome InstallationCache::SaveState(const std::string& path, bool dataFolderAsEmptyLine, bool fullRewrite) {
    const TVariableManager& v = env_.vars;
    SavedState state;
    state.components = env_.components.SavedLists();
    state.targetDir = v.FetchValue("TARGETDIR");
    state.allUsers = v.FetchValue("ALLUSERS");
    state.startMenu = v.FetchValue("STARTMENU");
    if (dataFolderAsEmptyLine) {
        state.dataFolder = "";
    } else {
        // The short form keeps the line valid ANSI text; a folder that does not exist yet has none.
        const std::string shortForm = env_.system.shortPath(env_.setup.dataDir);
        // When the system gives no short form, the long DataDir is written as it is.
        state.dataFolder = shortForm.empty() ? env_.setup.dataDir : shortForm;
    }
    // Each persistent value is encoded onto one line, so a multi-line value cannot break the line
    // layout of the file.
    for (const auto& name : v.PersistentVariables())
        state.persistentVariables.push_back({name, EncodeNewlines(v.FetchValue(name))});
    state.platformMode = env_.switches.platformMode;
    state.overrideCache = NameValue{std::string(kOverrideCacheName), v.FetchValue(kOverrideCacheName)};

    // A full rewrite ignores any existing file; otherwise its current text is passed in, so the
    // preparation can keep its installed part or decline when there is none.
    const StateFileContent prepared =
        PrepareStateFileContent(fullRewrite ? std::nullopt : env_.files.ReadWholeFile(path), state, fullRewrite);
    // Any outcome other than Written is returned as it is, and nothing touches the disk.
    if (prepared.outcome != SaveOutcome::Written) return prepared.outcome;
    // The write goes through the atomic variant, so a failed save should not leave a half-written
    // state file behind.
    return env_.files.WriteWholeFileAtomically(path, prepared.text) ? SaveOutcome::Written : SaveOutcome::WriteFailed;
}

bool InstallationCache::LoadRecordedProperties(const std::string& path) {
    const std::optional<std::string> bytes = env_.files.ReadWholeFile(path);
    if (!bytes) return false;
    TextList lines;
    // Lines are copied in file order, so names and values keep the alternating layout
    // LatestRecordedProperties expects.
    for (std::string_view line : SplitTextLines(*bytes)) lines.add(std::string(line));
    // The interpreter's list is replaced, not appended to.
    env_.recordedProperties = std::move(lines);
    return true;
}

// --- after every script run ---

void InstallationCache::SaveAfterScriptRun() {
    CacheRunState& run = env_.runState;
    // A cache removed in this run stays removed: no folder is hidden, made or written.
    if (run.removedThisRun) return;
    const std::string folder = CacheFolder(CacheScope());
    FileSystem& files = env_.files;
    // Hiding and compression apply only to a folder that already exists; they never create it.
    if (files.FolderExists(folder)) {
        files.SetHidden(folder);
        files.SetCompressed(folder, ParseBool(env_.vars.FetchValue("QORV_COMPRESS_INSTALLER_CACHE")));
    }
    // With no persistent variables there is nothing to save, and the state file is left as it is.
    if (env_.vars.PersistentVariables().empty()) return;
    const std::string path = folder + BaseName() + ".dat";
    // An update needs a file to update: no folder is made for a save that would write nothing.
    if (!run.writtenThisRun && !files.FileExists(path)) return;
    if (!files.CreateFolders(folder)) return;
    // The rewrite is full only when WriteInstallationCache ran in this run; otherwise the existing
    // file is updated.
    SaveState(path, false, run.writtenThisRun);
}

// --- the installed product's setup sources ---

std::string InstallationCache::SetupSourcesCandidate() const {
    const RunContext& s = env_.setup;
    const std::string key = std::string(kUninstallKey) + env_.vars.FetchValue("TITLE");
    // A missing uninstall entry reads as an empty string, so the candidate then comes only from
    // the later overrides.
    const std::string uninstall = env_.registry.ReadRegistryText(registryRootForWrite(), key, "UninstallString").value.value_or("");
    std::string folder = platform::folderPart(UninstallEngine(uninstall));
    // Precedence runs upward: /p= replaces the uninstall-entry folder, and a data folder holding
    // the marker replaces both.
    if (!s.commandLine.sourceOverride.empty()) folder = platform::addTrailingBackslash(s.commandLine.sourceOverride);
    if (HasSourcesMarker(s.dataDir)) folder = s.dataDir;
    return folder;
}

bool InstallationCache::HasSourcesMarker(const std::string& folder) const {
    const std::string& marker = env_.setup.payload.productCode;
    // An empty folder or an empty product code gives false without asking the file system.
    return !folder.empty() && !marker.empty() && env_.files.FileExists(platform::addTrailingBackslash(folder) + marker);
}

std::optional<std::string> InstallationCache::SetupSourcesIn(const std::string& folder) const {
    const std::string base = platform::addTrailingBackslash(folder);
    if (HasSourcesMarker(base)) return base;
    // Example: choosing "D:\Setup\" finds the marker either in "D:\Setup\" or in "D:\Setup\data\",
    // and returns whichever folder holds it.
    if (!base.empty() && HasSourcesMarker(base + "data\\")) return base + "data\\";
    return std::nullopt;
}

std::optional<std::string> InstallationCache::KnownSetupSources() const {
    const RunContext& s = env_.setup;
    // The command-line folder is tried before the recorded one; empty entries are skipped, and the
    // first folder with sources wins.
    for (const std::string& folder : {s.commandLine.sourceOverride, env_.runState.savedDataFolder.value_or(std::string())})
        if (!folder.empty())
            if (auto sources = SetupSourcesIn(folder)) return sources;
    return std::nullopt;
}

std::optional<std::string> InstallationCache::AskForSetupSources(
    bool silent, const std::function<std::optional<std::string>(std::string_view prompt)>& browse) const {
    if (silent) return std::nullopt;
    // A folder without the marker just shows the picker again; only a cancel or a valid folder
    // ends the loop.
    for (;;) {
        const std::optional<std::string> chosen = browse(MessageText(Message::LocateSetupSources));
        if (!chosen) return std::nullopt;
        if (auto sources = SetupSourcesIn(*chosen)) return sources;
    }
}

void InstallationCache::UseSetupSources(const std::string& dataFolder) {
    env_.setup.dataDir = dataFolder;
    // DATADIR is redefined only when the script already has it; otherwise only the run context
    // changes.
    if (env_.vars.HasVariable("DATADIR")) env_.vars.DefineVariable("DATADIR", dataFolder, AssignmentOrigin::Initialization);
}

// --- for "Apply Changes" ---

bool InstallationCache::WriteInstallationCache(const CacheWriteRequest& request) {
    RunContext& s = env_.setup;
    const SetupPayload& payload = s.payload;
    TVariableManager& v = env_.vars;
    FileSystem& files = env_.files;
    const std::string root = CacheRoot(allUsersSetting());
    const std::string folder = root + CacheRevision() + "\\";
    const std::string base = BaseName();
    const std::string engineFile = EngineFileName();
    // A folder someone else made is used only once secured; media it held then count as absent.
    if (secureFolderWithMarkers(files, folder, payload.revisionCode) == FolderTrust::Refused) return false;
    // Each failed step below clears this flag but does not stop the rest, so as much of the cache
    // as possible is written.
    bool complete = true;

    // The files the engine needs to run again from the cache. A maintenance run started from
    // the cache is already there: its own file cannot be copied onto itself. Every copy is a new
    // file: one that was there keeps its own access list when written over, and the uninstall
    // entry runs the engine copy with the rights of whoever removes the product.
    const std::string rootDir = platform::addTrailingBackslash(v.FetchValue("ROOTDIR"));
    // A missing optional source is skipped silently, while a missing required one marks the cache
    // incomplete.
    const auto copy = [&](const std::string& from, const std::string& name, bool required) {
        const std::string to = folder + name;
        if (text::equalsIgnoreCase(from, to)) return;
        if (!files.FileExists(from)) {
            if (required) complete = false;
            return;
        }
        // Removing first makes the copy a new file; if the old one cannot be removed, the copy is
        // not attempted and the write counts as incomplete.
        files.RemoveFile(to);
        if (files.FileExists(to) || !files.CopyOneFile(from, to)) complete = false;
    };
    copy(s.exePath, engineFile, true);
    // An edited package replaces ROOTDIR's copy, but it is always stored under the engine's base
    // name plus ".msi".
    copy(request.packagePath.empty() ? rootDir + base + ".msi" : request.packagePath, base + ".msi", true);
    copy(rootDir + base + ".res", base + ".res", true);
    copy(rootDir + "kel.lib", "kel.lib", true);
    copy(rootDir + "setup.bmp", "setup.bmp", false);

    // Set before the save, so SaveAfterScriptRun in this run also rewrites the state file in full.
    env_.runState.writtenThisRun = true;
    if (SaveState(folder + base + ".dat", false, true) != SaveOutcome::Written) complete = false;
    // The properties are deduplicated first, so repeated maintenance runs do not make the ".par"
    // file grow.
    if (!files.WriteWholeFile(folder + base + ".par", joinLines(LatestRecordedProperties(env_.recordedProperties)))) complete = false;
    // With no language, a ".lan" left by an earlier run is deleted rather than kept.
    if (request.language.empty()) files.RemoveFile(folder + base + ".lan");
    else if (!files.WriteWholeFile(folder + base + ".lan", request.language + "\r\n")) complete = false;
    if (!files.WriteWholeFile(folder + "instance.dat",
                         joinLines({payload.productCode, payload.revisionCode, v.FetchValue("TITLE")})))
        complete = false;
    // Build kind 2 keeps the whole setup, media included: the marker says the folder is one.
    if (payload.buildKind == BuildKind::MediaInCache && !files.WriteWholeFile(folder + payload.productCode, "")) complete = false;
    const std::string advertised = folder + std::string(kAdvertisedMarker);
    // An install run clears and removes a marker folder left by an earlier advertise run.
    if (request.advertised) {
        if (!files.CreateFolder(advertised)) complete = false;
    } else if (files.FolderExists(advertised)) {
        files.ClearFolder(advertised);
        files.RemoveFolder(advertised);
    }

    // The uninstall entry runs the cached engine; Ident.Cache tells later setups where it is.
    const RegistryRoot hive = registryRootForWrite();
    // Read before the writes below, because writing UninstallString replaces the entry that names
    // the old revision folder.
    const std::string replaced = replacedRevisionFolder(root, folder);
    const std::string cachedEngine = folder + engineFile;
    const std::string titleKey = std::string(kUninstallKey) + v.FetchValue("TITLE");
    const auto write = [&](const std::string& key, const std::string& name, const std::string& value) {
        if (!env_.registry.WriteRegistryText(hive, key, name, value)) complete = false;
    };
    // Every value points at the engine copy in the cache; UninstallString quotes its path so that
    // UninstallEngine can recover the path later.
    write(titleKey, "DisplayIcon", cachedEngine);
    write(titleKey, "DisplayName", v.FetchValue("TITLE"));
    write(titleKey, "UninstallString", "\"" + cachedEngine + "\" REMOVE=TRUE MODIFY=FALSE");
    write(titleKey, "ModifyPath", cachedEngine);
    write(titleKey, "Publisher", payload.company);
    write(titleKey, "Contact", payload.contact);
    write(titleKey, "HelpLink", payload.helpLink);
    write(titleKey, "URLUpdateInfo", payload.updateInfo);
    write(titleKey, "Comments", payload.comments);
    write(titleKey, "InstallLocation", v.ExpandPath(v.FetchValue("TARGETDIR")));
    const platform::OsVersion os = env_.system.osVersion();
    // Only on NT 5.0 or later is an UninstallString also written under the product-code key.
    if (os.nt && os.atLeast(5, 0))
        write(std::string(kUninstallKey) + payload.productCode, "UninstallString", folder + base + ".exe");
    // The cache folder, with its trailing backslash, goes into the key's default value, which
    // IdentCacheValue reads and CacheRoot checks against this revision.
    write(std::string(kIdentCacheKey) + payload.productCode, "", folder);
    // The revision this run replaced is no longer anyone's: its engine, package and state go
    // once the new entry names the new folder.
    if (complete && !replaced.empty()) {
        files.ClearFolder(replaced);
        files.RemoveFolder(replaced);
    }
    return complete;
}

std::string InstallationCache::replacedRevisionFolder(const std::string& root, const std::string& folder) const {
    const std::string key = std::string(kUninstallKey) + env_.vars.FetchValue("TITLE");
    const std::string entry = env_.registry.ReadRegistryText(registryRootForWrite(), key, "UninstallString").value.value_or("");
    // The old folder comes from the same UninstallString that the write puts in place, as parsed
    // by UninstallEngine.
    const std::string old = platform::folderPart(UninstallEngine(entry));
    // Only a sibling revision folder of this product's cache is taken: an entry may name any
    // path, and nothing outside the cache is removed on its word.
    if (old.empty() || text::equalsIgnoreCase(old, folder) || !text::equalsIgnoreCase(ParentFolder(old), root)) return {};
    // The folder must say it holds this product: its instance file starts with the product code.
    const std::optional<std::string> instance = env_.files.ReadWholeFile(old + "instance.dat");
    // The instance file's first line, up to the first '\r' (or the whole text when there is none),
    // must equal the product code, ignoring case.
    if (!instance || !text::equalsIgnoreCase(instance->substr(0, instance->find('\r')), env_.setup.payload.productCode)) return {};
    return old;
}

void InstallationCache::RemoveInstallationCache() {
    RunContext& s = env_.setup;
    FileSystem& files = env_.files;
    const std::string root = CacheRoot(allUsersSetting());
    const std::string folder = root + CacheRevision() + "\\";
    // In a media build, the product-code marker is removed before the folder is cleared.
    if (s.payload.buildKind == BuildKind::MediaInCache) files.RemoveFile(folder + s.payload.productCode);
    files.ClearFolder(folder);
    files.RemoveFolder(folder);
    if (files.FolderExists(folder)) {
        // The running engine keeps its file open: move the rest aside and let the next restart
        // delete it.
        std::string moved;
        // The first free name "~0", "~1", and so on is tried once; whether or not the move
        // succeeds, the loop stops there.
        for (int n = 0; n < 10000; ++n) {
            const std::string candidate = root + "~" + std::to_string(n) + "\\";
            if (files.FolderExists(candidate)) continue;
            if (files.MoveFolder(platform::removeTrailingBackslash(folder), platform::removeTrailingBackslash(candidate)))
                moved = candidate;
            break;
        }
        // When the move failed, the original folder is the one scheduled for deletion at restart.
        const std::string remaining = moved.empty() ? folder : moved;
        files.DeleteOnReboot(remaining + EngineFileName());
        files.DeleteOnReboot(remaining + "kel.lib");
        files.DeleteOnReboot(platform::removeTrailingBackslash(remaining));
    }
    const std::string titleKey = std::string(kUninstallKey) + env_.vars.FetchValue("TITLE");
    const std::string identKey = std::string(kIdentCacheKey) + s.payload.productCode;
    // Both hives are cleared whatever the scope, so entries written under either scope are
    // removed.
    for (RegistryRoot hive : {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser}) {
        env_.registry.DeleteRegistryKey(hive, titleKey);
        env_.registry.DeleteRegistryKey(hive, identKey);
    }
    // The product code's entry holds the UninstallString this engine added to the installer's
    // own entry; in a per-user install nothing else removes it.
    env_.registry.DeleteRegistryKey(registryRootForWrite(), std::string(kUninstallKey) + s.payload.productCode);
    // Marks the removal so SaveAfterScriptRun does not write a state file back into the removed
    // cache.
    env_.runState.removedThisRun = true;
}

std::vector<std::string> LatestRecordedProperties(const TextList& recorded) {
    std::vector<std::string> out;
    // Pairs are read two at a time, and an odd trailing item is ignored. Example: [A,1,B,2,A,3]
    // gives [A,3,B,2].
    for (std::size_t i = 0; i + 1 < recorded.size(); i += 2) {
        bool seen = false;
        // Only even positions hold names, so values are never compared as names.
        for (std::size_t j = 0; j < out.size(); j += 2)
            if (out[j] == recorded[i]) {
                out[j + 1] = recorded[i + 1];
                seen = true;
                break;
            }
        if (!seen) out.insert(out.end(), {recorded[i], recorded[i + 1]});
    }
    return out;
}

} // namespace velmora
