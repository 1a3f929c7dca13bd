// Small in-memory stand-ins for what the installation cache reaches: files and folders, the
// registry, Windows Installer's product queries and an NT system with its shell folders; and a
// script run wired to them.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/cache.h"
#include "platform/msi_library.h"
#include "script_harness.h"

namespace velmora::testing {

// Windows paths compared ignoring case, folders without their trailing backslash.
inline std::string pathKey(std::string_view path) {
    // Upper-cases the path and drops one trailing backslash: "c:\temp\" becomes "C:\TEMP", and a
    // drive root "C:\" becomes "C:".
    std::string key = text::upper(path);
    if (!key.empty() && key.back() == '\\') key.pop_back();
    return key;
}

// One object serves as both FileSystem and CacheRegistry. Its state lives in public containers
// keyed by pathKey, so tests arrange it and read it directly.
class MemoryCacheSystem : public FileSystem, public CacheRegistry {
public:
    // --- set-up and inspection ---
    void addFolder(const std::string& path) {
        std::string key = pathKey(path);
        // Inserts the folder and each ancestor down to, but not including, the drive. Adding
        // C:\Temp\kel1 inserts C:\TEMP\KEL1 and C:\TEMP. The loop also stops at a path without a
        // backslash.
        while (!key.empty() && !(key.size() == 2 && key[1] == ':')) {
            folders.insert(key);
            const std::size_t sep = key.rfind('\\');
            if (sep == std::string::npos) break;
            key.resize(sep);
        }
    }
    // Creates the parent folders first. A file with no content given holds an empty string.
    void addFile(const std::string& path, const std::string& content = {}) {
        const std::size_t sep = path.rfind('\\');
        if (sep != std::string::npos) addFolder(path.substr(0, sep));
        files[pathKey(path)] = content;
    }
    // Answers the text "<missing>" for an absent file, so a test can compare contents in one
    // expectation.
    std::string file(const std::string& path) const {
        const auto it = files.find(pathKey(path));
        return it == files.end() ? "<missing>" : it->second;
    }
    // Keys are normalised with pathKey and value names upper-cased, so both key and name are
    // looked up ignoring case.
    void setRegistry(RegistryRoot root, const std::string& key, const std::string& name, const std::string& value) {
        registry[{root, pathKey(key)}][text::upper(name)] = value;
    }
    std::optional<std::string> registryValue(RegistryRoot root, const std::string& key, const std::string& name) const {
        const auto k = registry.find({root, pathKey(key)});
        if (k == registry.end()) return std::nullopt;
        const auto v = k->second.find(text::upper(name));
        if (v == k->second.end()) return std::nullopt;
        return v->second;
    }
    bool hasKey(RegistryRoot root, const std::string& key) const { return registry.count({root, pathKey(key)}) != 0; }

    // --- CacheRegistry and FileSystem ---
    RegistryText ReadRegistryText(RegistryRoot root, const std::string& key, const std::string& name) const override {
        // keyOpened and value are separate: a key that exists without the named value gives true
        // with no value.
        RegistryText read;
        read.keyOpened = hasKey(root, key);
        read.value = registryValue(root, key, name);
        return read;
    }
    // Writing always succeeds and creates the key if needed.
    bool WriteRegistryText(RegistryRoot root, const std::string& key, const std::string& name,
                           const std::string& value) override {
        setRegistry(root, key, name, value);
        return true;
    }
    // Erases only the exact key. Keys below it are separate map entries and stay.
    void DeleteRegistryKey(RegistryRoot root, const std::string& key) override { registry.erase({root, pathKey(key)}); }

    bool FileExists(const std::string& path) const override { return files.count(pathKey(path)) != 0; }
    bool FolderExists(const std::string& path) const override { return folders.count(pathKey(path)) != 0; }
    // Fails for folders listed in unwritable and when the parent is missing. A drive or an empty
    // parent counts as present. Only a newly inserted folder is recorded in createdFolders; asking
    // again for one that exists returns true without recording it.
    bool CreateFolder(const std::string& path) override {
        const std::string key = pathKey(path);
        if (unwritable.count(key)) return false;
        const std::size_t sep = key.rfind('\\');
        const std::string parent = sep == std::string::npos ? std::string() : key.substr(0, sep);
        const bool parentExists = parent.empty() || (parent.size() == 2 && parent[1] == ':') || folders.count(parent);
        if (!parentExists) return false;
        if (folders.insert(key).second) createdFolders.push_back(key);
        return true;
    }
    // A folder that is there is judged as the case sets it (trusted unless told).
    FolderTrust SecureFolder(const std::string& path) override {
        const std::string key = pathKey(path);
        if (!folders.count(key)) return CreateFolder(path) ? FolderTrust::Created : FolderTrust::Refused;
        const auto verdict = folderVerdicts.find(key);
        if (verdict == folderVerdicts.end()) return FolderTrust::Trusted;
        const FolderTrust trust = verdict->second;
        // Secured once, the folder passes the next check.
        if (trust == FolderTrust::Resecured) folderVerdicts.erase(verdict);
        return trust;
    }
    // Removes only a folder that exists and holds no file or folder, and records the removal.
    bool RemoveFolder(const std::string& path) override {
        const std::string key = pathKey(path);
        if (!folders.count(key) || hasChildren(key)) return false;
        folders.erase(key);
        removedFolders.push_back(key);
        return true;
    }
    // Lists only direct children, as upper-cased keys. For C:\A holding C:\A\X.TXT and
    // C:\A\B\Y.TXT it returns only X.TXT.
    std::vector<std::string> FileNames(const std::string& folder) const override {
        std::vector<std::string> names;
        const std::string prefix = pathKey(folder) + "\\";
        for (const auto& [key, content] : files)
            if (key.rfind(prefix, 0) == 0 && key.find('\\', prefix.size()) == std::string::npos)
                names.push_back(key.substr(prefix.size()));
        return names;
    }
    std::vector<std::string> FolderNames(const std::string& folder) const override {
        std::vector<std::string> names;
        const std::string prefix = pathKey(folder) + "\\";
        for (const std::string& key : folders)
            if (key.rfind(prefix, 0) == 0 && key.find('\\', prefix.size()) == std::string::npos)
                names.push_back(key.substr(prefix.size()));
        return names;
    }
    std::optional<std::string> ReadWholeFile(const std::string& path) const override {
        const auto it = files.find(pathKey(path));
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    // Fails when the parent folder is not in the fake. A path without a backslash is written
    // anyway.
    bool WriteWholeFile(const std::string& path, std::string_view bytes) override {
        if (!parentExists(path)) return false;
        files[pathKey(path)] = std::string(bytes);
        return true;
    }
    // Records the path, then writes as a plain write does, with the same result.
    bool WriteWholeFileAtomically(const std::string& path, std::string_view bytes) override {
        atomicWrites.push_back(pathKey(path));
        return WriteWholeFile(path, bytes);
    }
    // Fails when the source is missing or the target's parent folder is not there. An existing
    // target is overwritten.
    bool CopyOneFile(const std::string& from, const std::string& to) override {
        const auto it = files.find(pathKey(from));
        if (it == files.end() || !parentExists(to)) return false;
        files[pathKey(to)] = it->second;
        return true;
    }
    // A file listed in locked stays, as a file held open would, and no failure is reported.
    void RemoveFile(const std::string& path) override {
        if (!locked.count(pathKey(path))) files.erase(pathKey(path));
    }
    void MakeFileNormal(const std::string&) override {}   // files here carry no attributes
    void SetHidden(const std::string& folder) override { hidden.insert(pathKey(folder)); }
    void SetCompressed(const std::string& folder, bool on) override { compressed[pathKey(folder)] = on; }
    // Removes unlocked files below the folder, then folders below it that no longer hold anything.
    // The folder itself stays, and so do folders that still hold a locked file.
    void ClearFolder(const std::string& folder) override {
        const std::string prefix = pathKey(folder) + "\\";
        for (auto it = files.begin(); it != files.end();)
            it = it->first.rfind(prefix, 0) == 0 && !locked.count(it->first) ? files.erase(it) : std::next(it);
        for (auto it = folders.begin(); it != folders.end();)
            it = it->rfind(prefix, 0) == 0 && !hasChildren(*it) ? folders.erase(it) : std::next(it);
    }
    // Fails when the source is missing or the target already exists. Files are rekeyed from one
    // prefix to the other, for example C:\A\F.TXT becomes C:\B\F.TXT, and the folder entry is
    // renamed.
    bool MoveFolder(const std::string& from, const std::string& to) override {
        const std::string a = pathKey(from), b = pathKey(to);
        if (!folders.count(a) || folders.count(b)) return false;
        std::map<std::string, std::string> movedFiles;
        for (auto it = files.begin(); it != files.end();) {
            if (it->first.rfind(a + "\\", 0) == 0) {
                movedFiles[b + it->first.substr(a.size())] = it->second;
                it = files.erase(it);
            } else {
                ++it;
            }
        }
        files.insert(movedFiles.begin(), movedFiles.end());
        folders.erase(a);
        folders.insert(b);
        return true;
    }
    // Only records the path; nothing is deleted.
    void DeleteOnReboot(const std::string& path) override { rebootDeletes.push_back(pathKey(path)); }

    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    std::map<std::pair<RegistryRoot, std::string>, std::map<std::string, std::string>> registry;
    std::set<std::string> unwritable;          // folders that cannot be created
    std::map<std::string, FolderTrust> folderVerdicts;   // SecureFolder's answer for a folder that is there
    std::set<std::string> locked;              // files held open (cannot be deleted)
    std::set<std::string> hidden;
    std::map<std::string, bool> compressed;
    std::vector<std::string> createdFolders, removedFolders, atomicWrites, rebootDeletes;

private:
    // True when any file or folder key starts with the folder's key followed by a backslash.
    bool hasChildren(const std::string& key) const {
        const std::string prefix = key + "\\";
        for (const auto& [k, v] : files)
            if (k.rfind(prefix, 0) == 0) return true;
        for (const auto& f : folders)
            if (f.rfind(prefix, 0) == 0) return true;
        return false;
    }
    bool parentExists(const std::string& path) const {
        const std::string key = pathKey(path);
        const std::size_t sep = key.rfind('\\');
        return sep == std::string::npos || folders.count(key.substr(0, sep)) != 0;
    }
};

// Windows Installer's answers about one product.
class FakeProducts : public ProductQuery {
public:
    // Throws as a missing msi.dll when missingLibrary is set. Only the installed product, matched
    // ignoring case, answers kInstallStateDefault; any other product answers kInstallStateUnknown.
    int ProductState(const std::string& productCode) override {
        if (missingLibrary) throw msi::LibraryNotFound("msi.dll");
        return text::equalsIgnoreCase(productCode, installedProduct) ? msi::kInstallStateDefault : msi::kInstallStateUnknown;
    }
    // For the installed product, VersionString is answered only when a version is set. PackageCode
    // is answered even when empty. Every other property, and every other product, gives nullopt.
    std::optional<std::string> ProductInfo(const std::string& productCode, const std::string& property) override {
        if (!text::equalsIgnoreCase(productCode, installedProduct)) return std::nullopt;
        if (property == "VersionString" && !installedVersion.empty()) return installedVersion;
        if (property != "PackageCode") return std::nullopt;
        return installedPackageCode;
    }
    std::string installedProduct;
    std::string installedPackageCode;
    std::string installedVersion;
    // When set, ClaimProductRun refuses the claim.
    bool anotherRun = false;   // another setup of the product holds the claim
    bool ClaimProductRun(const std::string&) override { return !anotherRun; }
    bool missingLibrary = false;
};

// An NT system whose shell folders are set by the test; the user is an administrator unless
// told otherwise.
class NtSystem : public FakeSystem {
public:
    // The reported version changes with nt; the build numbers stay the same either way.
    platform::OsVersion osVersion() const override { return {nt, nt ? 6u : 4u, nt ? 1u : 10u, 7601, 1}; }
    // One flag answers both the group test and elevation, so a non-administrator is also never
    // elevated.
    bool tokenHasBuiltinGroup(unsigned) const override { return administrator; }
    bool isElevated() const override { return administrator; }
    // Answers the folder set for that CSIDL, or an empty string for one not set. The registry view
    // is ignored.
    std::string specialFolder(int csidl, platform::RegistryView) const override {
        const auto it = shellFolders.find(csidl);
        return it == shellFolders.end() ? std::string() : it->second;
    }
    std::string shortPath(const std::string& path) const override { return {}; }

    bool administrator = true;
    bool nt = true;
    // Every preset folder ends in a backslash. A test replaces or adds entries to move them.
    std::map<int, std::string> shellFolders = {
        {0, R"(C:\Users\ann\Desktop\)"},   {5, R"(C:\Users\ann\Documents\)"},
        {26, R"(C:\Users\ann\Roaming\)"}, {28, R"(C:\Users\ann\Local\)"},
        {35, R"(C:\ProgramData\)"},       {38, R"(C:\Program Files\)"},
        {43, R"(C:\Program Files\Common Files\)"},
    };
};

// The product and revision codes that CacheBench and CacheRun put into the project, and that
// identKey builds on.
inline constexpr const char* kTestProduct = "{12345678-0000-0000-0000-000000000000}";
inline constexpr const char* kTestRevision = "{AAAAAAAA-0000-0000-0000-000000000001}";

// The cache operations on their own, without a script run.
struct CacheBench {
    // Fills in the setup as the start-up would, so cache operations can run without a script.
    CacheBench() {
        setup.payload.productCode = kTestProduct;
        setup.payload.revisionCode = kTestRevision;
        setup.payload.title = "Test";
        setup.exeName = "setup";
        setup.exePath = R"(C:\Setup\setup.exe)";
        setup.exeDir = R"(C:\Setup\)";
        setup.dataDir = setup.initialDataDir = R"(C:\Setup\data\)";
    }
    InstallationCache cache() {
        // files is passed twice, once for each interface it implements, so registry and file
        // changes land in the same fake.
        return InstallationCache(CacheEnvironment{setup, setup.components, setup.cache, vars, system, files, files, products, switches, recorded});
    }
    std::string identKey() const { return std::string(kIdentCacheKey) + kTestProduct; }
    std::string var(const std::string& name) const { return vars.FetchValue(name); }

    SetupContext setup;
    TVariableManager vars;
    NtSystem system;
    MemoryCacheSystem files;
    FakeProducts products;
    platform::PlatformSwitches switches;
    TextList recorded;
};

// A script run with the cache fakes. The project carries the product code and revision above,
// the title "Test" and the given extra project lines (component sizes, build kind ...).
struct CacheRun {
    explicit CacheRun(const std::string& script, std::vector<std::string> arguments = {}, const std::string& product = {})
        : run(script, std::move(arguments)) {
        SetupPayload& p = run.setup.payload;
        p.revisionCode = kTestRevision;
        run.setup.exeName = "setup";
        run.setup.dataDir = run.setup.initialDataDir = R"(C:\Setup\data\)";
    }
    // The fakes are wired in before the interpreter is built. Every call builds a new interpreter
    // over the same fakes, so a second run sees what the first one saved into the cache.
    ScriptOutcome go(const std::string& package = R"(C:\Temp\kel1\setup.msi)") {
        run.machine = &system;
        run.files = run.cacheFiles = &files;
        run.cacheRegistry = &files;
        run.products = &products;
        Interpreter interpreter(run.setup, run.vars, run.services(), package);
        run.outcome = interpreter.RunScript();
        afterRun(interpreter);
        return run.outcome;
    }
    // What the start-up does after the script: the save into the cache.
    std::function<void(Interpreter&)> afterRun = [](Interpreter& in) { in.Cache().SaveAfterScriptRun(); };
    std::string var(const std::string& name) const { return run.var(name); }
    // Answers the first platform message, or an empty string when none was shown.
    std::string message() const { return run.platform.messages.empty() ? "" : run.platform.messages.front(); }

    ScriptRun run;
    MemoryCacheSystem files;
    FakeProducts products;
    NtSystem system;
};

} // namespace velmora::testing
