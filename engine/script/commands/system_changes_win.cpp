// Windows side of the immediate system commands: registry deletion (with the 64-bit view),
// file deletion, the file-tree walk, and COM registration of type libraries,
// programs and libraries. Registration runs behind the foreign-code boundary: the library being
// registered is someone else's code, and its crash must come back as FALSE.
#include "script/commands/system_changes_platform.h"

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include "core/text.h"
#include "platform/fault_boundary_win.h"
#include "platform/file_system.h"
#include "platform/file_utils.h"
#include "platform/library_win.h"
#include "platform/registry_win.h"
#include "platform/win_handles_win.h"

namespace velmora::commands::system_changes {
namespace {

namespace win = platform::win;

HKEY rootKey(int index) {
    switch (index) {
    case 0: return HKEY_CLASSES_ROOT;
    case 1: return HKEY_CURRENT_USER;
    case 2: return HKEY_LOCAL_MACHINE;
    case 3: return HKEY_USERS;
    case 4: return HKEY_CURRENT_CONFIG;
    default: return nullptr;
    }
}

constexpr REGSAM kReadWrite = KEY_READ | KEY_WRITE;   // 0x2001F

enum class RegistrationKind { TypeLibrary, Program, Server };

RegistrationKind kindOf(const std::string& path) {
    const std::string extension = text::upper(platform::extension(path));
    if (extension == "TLB") return RegistrationKind::TypeLibrary;
    if (extension == "EXE") return RegistrationKind::Program;
    return RegistrationKind::Server;   // a DLL or an OCX
}

// The folder a type library's help file lies in (the library's own documentation entry);
// empty when it names none.
std::wstring helpFolder(ITypeLib& library) {
    BSTR raw = nullptr;
    library.GetDocumentation(-1, nullptr, nullptr, nullptr, &raw);
    const win::UniqueBstr helpFile(raw);
    if (!helpFile) return {};
    const std::wstring path = helpFile.get();
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

bool registerTypeLibrary(const std::string& path, bool registerIt) {
    const std::u16string units = text::toUtf16(path);
    std::wstring wide(units.begin(), units.end());
    win::ComPtr<ITypeLib> library;
    if (FAILED(LoadTypeLib(wide.c_str(), library.out())) || !library) return false;
    if (registerIt) {
        std::wstring help = helpFolder(*library.get());
        return SUCCEEDED(RegisterTypeLib(library.get(), wide.data(), help.empty() ? nullptr : help.data()));
    }
    // UnRegisterTypeLib came with later versions of the automation library.
    using Unregister = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);
    const auto unregister = win::systemFunction<Unregister>("oleaut32.dll", "UnRegisterTypeLib");
    TLIBATTR* attributes = nullptr;
    if (!unregister || FAILED(library->GetLibAttr(&attributes)) || !attributes) return false;
    const bool ok = SUCCEEDED(unregister(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum,
                                         attributes->lcid, attributes->syskind));
    library->ReleaseTLibAttr(attributes);
    return ok;
}

// Started with handles inherited and not waited for: the command reports that it started.
bool registerProgram(const std::string& path, bool registerIt) {
    std::string commandLine = path + (registerIt ? " /regserver" : " /unregserver");
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return false;
    const win::UniqueHandle thread(process.hThread);
    const win::UniqueHandle processHandle(process.hProcess);
    return true;
}

// The library's neighbours are its own to use, so they are looked for in its folder.
bool registerServer(const std::string& path, bool registerIt) {
    const auto library = win::Library::loadFile(path, win::DependencySearch::LibraryFolder);
    if (!library) return false;
    using Entry = HRESULT(STDAPICALLTYPE*)();
    const auto entry = library->function<Entry>(registerIt ? "DllRegisterServer" : "DllUnregisterServer");
    return entry && entry() == S_OK;
}

} // namespace

bool deleteFileEntry(const std::string& path) {
    FileSystem& files = localFileSystem();
    if (!files.FileExists(path)) return false;
    files.RemoveFile(path);
    return !files.FileExists(path);
}

bool removeEmptyFolder(const std::string& path) { return localFileSystem().RemoveFolder(path); }

std::vector<std::string> listFileTree(const std::string& mask) { return platform::ListFilesTree(mask, true, true); }

void deleteRegistryEntry(int rootIndex, const std::string& key, const std::string& value, bool wholeKey, bool delete64,
                         std::uint32_t accessView) {
    const HKEY root = rootKey(rootIndex);
    if (!root) return;
    if (wholeKey && delete64) {
        // Only the leaf goes, through the 64-bit view; a leaf that still has sub-keys stays.
        const std::size_t separator = key.find_last_of('\\');
        if (separator == std::string::npos) return;
        const auto parent = win::RegKey::open(root, key.substr(0, separator), KEY_WRITE);
        if (parent) win::deleteRegistryKey(parent->handle(), key.substr(separator + 1), KEY_WOW64_64KEY);
        return;
    }
    if (wholeKey) {
        win::deleteRegistryTree(root, key, accessView);
        return;
    }
    if (auto opened = win::RegKey::open(root, key, kReadWrite | accessView)) opened->deleteValue(value);
}

bool registerLibrary(const std::string& path, bool registerIt) {
    const platform::win::CurrentFolderScope folder(platform::folderPart(path));   // so that the library's neighbours are found
    bool ok = false;
    const auto call = win::callForeignCode([&] {
        const win::OleScope ole;   // on the thread the library runs on
        switch (kindOf(path)) {
        case RegistrationKind::TypeLibrary: ok = registerTypeLibrary(path, registerIt); break;
        case RegistrationKind::Program: ok = registerProgram(path, registerIt); break;
        case RegistrationKind::Server: ok = registerServer(path, registerIt); break;
        }
    });
    return call.returned() && ok;
}

} // namespace velmora::commands::system_changes
