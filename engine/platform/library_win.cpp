// The library binder: system-folder loads with the LOAD_LIBRARY_SEARCH flags where the system
// has them (Windows 8 on, Windows 7 with its loader update), else by the full path in the
// system folder; full-path loads of the setup's own libraries; the process-wide search rule.
#include "platform/library_win.h"

#include <map>
#include <mutex>

#include "core/text.h"
#include "platform/file_utils.h"

namespace velmora::platform::win {
namespace {

// kernel32 is mapped into every process before the engine's code runs, so its own look-ups
// need no loading.
void* kernelFunction(const char* name) { return functionAddress(GetModuleHandleA("kernel32.dll"), name); }

// The LOAD_LIBRARY_SEARCH_* flags of LoadLibraryEx came with AddDllDirectory; a system without
// that function rejects the flags.
bool searchFlagsSupported() {
    static const bool supported = kernelFunction("AddDllDirectory") != nullptr;
    return supported;
}

std::string systemFolder() {
    char buffer[MAX_PATH + 1] = {};
    const UINT n = GetSystemDirectoryA(buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    return addTrailingBackslash(std::string(buffer, n));
}

bool isBareFileName(const std::string& name) {
    return !name.empty() && name.find_first_of("\\/:") == std::string::npos;
}

// One spelling per library for the binder's table: "KERNEL32" and "kernel32.dll" are the same.
std::string bindingKey(const std::string& name) {
    std::string key = text::lower(name);
    if (fileNamePart(key).find('.') == std::string::npos) key += ".dll";
    return key;
}

// The path made absolute against the current folder: the search flags below take full paths only.
std::string fullPath(const std::string& path) {
    char buffer[MAX_PATH * 2] = {};
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof(buffer), buffer, nullptr);
    return n > 0 && n < sizeof(buffer) ? std::string(buffer, n) : path;
}

} // namespace

std::optional<Library> Library::loadSystem(const std::string& name) {
    if (!isBareFileName(name)) return std::nullopt;
    HMODULE module = nullptr;
    if (searchFlagsSupported()) {
        module = LoadLibraryExA(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    } else {
        const std::string folder = systemFolder();
        if (!folder.empty()) module = LoadLibraryA((folder + name).c_str());
    }
    if (!module) return std::nullopt;
    return Library(module);
}

std::optional<Library> Library::loadFile(const std::string& path, DependencySearch dependencies) {
    DWORD flags = 0;
    if (searchFlagsSupported()) {
        flags = LOAD_LIBRARY_SEARCH_SYSTEM32;
        if (dependencies == DependencySearch::LibraryFolder) flags |= LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR;
    } else if (dependencies == DependencySearch::LibraryFolder) {
        // The library's folder takes the place of the setup's folder in the standard search.
        flags = LOAD_WITH_ALTERED_SEARCH_PATH;
    }
    const HMODULE module = LoadLibraryExA(fullPath(path).c_str(), nullptr, flags);
    if (!module) return std::nullopt;
    return Library(module);
}

HMODULE systemLibrary(const std::string& name) {
    static std::mutex lock;
    // Never freed, not even while the process ends: a worker may still be inside one of them.
    static std::map<std::string, HMODULE> loaded;
    const std::string key = bindingKey(name);
    std::lock_guard guard(lock);
    if (const auto found = loaded.find(key); found != loaded.end()) return found->second;
    auto library = Library::loadSystem(key);
    if (!library) return nullptr;
    return loaded.emplace(key, library->release()).first->second;
}

LibrarySearch restrictLibrarySearch() {
    using SetDefaultDirectories = BOOL(WINAPI*)(DWORD);
    using SetDirectory = BOOL(WINAPI*)(LPCSTR);
    const auto setDefault = reinterpret_cast<SetDefaultDirectories>(kernelFunction("SetDefaultDllDirectories"));
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return LibrarySearch::SystemFolderOnly;
    // Without it the setup's folder stays first in the search; what can still go is the current
    // folder (SetDllDirectory exists from Windows XP SP1 on).
    const auto setDirectory = reinterpret_cast<SetDirectory>(kernelFunction("SetDllDirectoryA"));
    if (setDirectory && setDirectory("")) return LibrarySearch::NoCurrentFolder;
    return LibrarySearch::Unchanged;
}

} // namespace velmora::platform::win
