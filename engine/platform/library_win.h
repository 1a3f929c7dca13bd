// Libraries: the owner of a loaded module and the one binder every subsystem loads through.
// A setup is often started from a download folder that may hold anything, and often elevated,
// so a library is never looked for there: system libraries come from the system folder only,
// and libraries the setup ships (kel.lib, plug-ins) or registers are loaded by full path.
// Windows builds only.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

namespace velmora::platform::win {

// The address of a function of a loaded library; nullptr when it has none of that name. The one
// place that asks GetProcAddress; callers cast through the typed look-ups below.
inline void* functionAddress(HMODULE module, const char* name) {
    return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

// Where a library loaded by full path finds the libraries it imports itself.
enum class DependencySearch {
    SystemFolder,    // the system folder only: for libraries beside the setup (its folder may be a download folder)
    LibraryFolder,   // the library's own folder, then the system folder: libraries that ship with neighbours
};

// A loaded library, freed once when its owner goes.
class Library {
public:
    // A library of the system folder, by file name ("msi.dll"); nullopt when it cannot be
    // loaded or the name is not a bare file name.
    static std::optional<Library> loadSystem(const std::string& name);
    // A library by its path (a relative one is made absolute against the current folder, never
    // searched for); nullopt when it cannot be loaded.
    static std::optional<Library> loadFile(const std::string& path, DependencySearch dependencies);

    // A function of the library by name; nullptr when it has none of that name. Function is a
    // function pointer type: function<decltype(&::MsiCloseHandle)>("MsiCloseHandle").
    template <class Function>
    Function function(const char* name) const {
        return reinterpret_cast<Function>(functionAddress(module_, name));
    }

    HMODULE handle() const { return module_; }
    // Gives up ownership: the library stays loaded for the life of the process.
    HMODULE release() { return std::exchange(module_, nullptr); }

    Library(Library&& other) noexcept : module_(std::exchange(other.module_, nullptr)) {}
    Library& operator=(Library&& other) noexcept {
        if (this != &other) {
            free();
            module_ = std::exchange(other.module_, nullptr);
        }
        return *this;
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() { free(); }

private:
    explicit Library(HMODULE module) : module_(module) {}
    void free() {
        if (module_) FreeLibrary(std::exchange(module_, nullptr));
    }
    HMODULE module_ = nullptr;
};

// The binder's system libraries: each loaded from the system folder on first use and kept until
// the process ends, so function addresses handed out stay valid. nullptr when the library
// cannot be loaded; a failed load is tried again on the next call. Thread-safe.
HMODULE systemLibrary(const std::string& name);

// A function of a system library looked up at run time; nullptr when the library or the
// function is missing. Used for functions old Windows versions lack, and for every library that
// is not one of the known system libraries (only those may be imported by the engine's image).
template <class Function>
Function systemFunction(const char* library, const char* name) {
    return reinterpret_cast<Function>(functionAddress(systemLibrary(library), name));
}

// What restrictLibrarySearch could do on this system.
enum class LibrarySearch {
    SystemFolderOnly,   // SetDefaultDllDirectories: libraries named without a path come from the system folder
    NoCurrentFolder,    // SetDllDirectoryA(""): the current folder is out of the search (older systems)
    Unchanged,
};

// Takes the setup's own folder and the current folder out of the library search of the whole
// process. The entry calls it before anything else can load a library.
LibrarySearch restrictLibrarySearch();

} // namespace velmora::platform::win
