// Folder listings, clearing, restart deletion, free space and the folder picker on Win32.
#include "platform/file_utils.h"

#include <windows.h>
#include <shlobj.h>

#include "core/text.h"
#include "platform/win_handles_win.h"

namespace velmora::platform {
namespace {

// True only for "." and ".."; names such as "..." or ".x" are kept.
bool isDots(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

EntryKind kindOf(DWORD attributes) {
    // The reparse test comes first, so a linked folder, which also carries the folder attribute,
    // becomes a Link and no walk here enters it as a Folder.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Link;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Folder : EntryKind::File;
}

bool hiddenOrSystem(const FolderEntry& e) { return (e.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0; }
bool linksFolder(const FolderEntry& e) { return e.kind == EntryKind::Link && (e.attributes & FILE_ATTRIBUTE_DIRECTORY); }

} // namespace

std::vector<FolderEntry> folderEntries(const std::string& folder, const std::string& pattern) {
    std::vector<FolderEntry> out;
    win::FileSearch search(addTrailingBackslash(folder) + pattern);
    if (!search.found()) return out;
    do {
        const WIN32_FIND_DATAA& d = search.entry();
        if (!isDots(d.cFileName)) out.push_back({d.cFileName, kindOf(d.dwFileAttributes), d.dwFileAttributes});
    } while (search.next());
    return out;
}

bool removeLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // A path that is already gone counts as removed, since nothing stays.
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    // The read-only bit is cleared first because DeleteFileA and RemoveDirectoryA fail on
    // read-only items.
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    // A link to a folder is removed as a folder (only the link goes), a link to a file as a file.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return RemoveDirectoryA(path.c_str()) != 0 || DeleteFileA(path.c_str()) != 0;
    return DeleteFileA(path.c_str()) != 0;
}

bool fileExists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool folderExists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool createFolders(const std::string& path) {
    const std::string folder = removeTrailingBackslash(path);
    if (folder.empty() || folderExists(folder)) return true;
    const std::string parent = removeTrailingBackslash(folderPart(folder));
    // For "C:\A\B" the parent "C:\A" is made first, and its parent "C:" ends the recursion at its
    // ':'; the equality test stops a path whose parent is itself.
    if (!parent.empty() && parent != folder && parent.back() != ':' && !createFolders(parent)) return false;
    // A folder that appears between the existence check and this call still counts as made.
    return CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool removeFolder(const std::string& path) {
    return RemoveDirectoryA(removeTrailingBackslash(path).c_str()) != 0;
}

std::int64_t freeSpace(const std::string& path) {
    // GetDiskFreeSpaceExA takes a folder, so the path is cut to its drive root; the first figure
    // is what the calling user may use, and a failure reads as 0 bytes.
    const std::string drive = driveRoot(path);
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExA(drive.c_str(), &available, nullptr, nullptr)) return 0;
    return static_cast<std::int64_t>(available.QuadPart);
}

std::vector<std::string> ListFolders(const std::string& folder, bool recurse) {
    std::vector<std::string> out;
    const std::string base = addTrailingBackslash(folder);
    for (const FolderEntry& e : folderEntries(base)) {
        // Links have kind Link, so this test skips them together with hidden and system folders.
        if (e.kind != EntryKind::Folder || hiddenOrSystem(e)) continue;
        const std::string sub = base + e.name;
        // Each sub-folder's deeper folders are appended before it, which gives the deepest-first
        // order.
        if (recurse) {
            auto deeper = ListFolders(sub, true);
            out.insert(out.end(), deeper.begin(), deeper.end());
        }
        out.push_back(sub);
    }
    return out;
}

std::vector<std::string> ListFiles(const std::string& mask, bool recurse) {
    std::vector<std::string> out;
    const std::string folder = folderPart(mask);
    const std::string pattern = fileNamePart(mask);
    if (recurse) {
        // Only direct sub-folders are taken here; each recursive call handles its own level, so
        // deeper files come before this folder's.
        for (const auto& sub : ListFolders(folder, false)) {
            auto deeper = ListFiles(sub + "\\" + pattern, true);
            out.insert(out.end(), deeper.begin(), deeper.end());
        }
    }
    for (const FolderEntry& e : folderEntries(folder, pattern))
        if (!(e.attributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(folder + e.name);
    return out;
}

std::vector<std::string> ListFilesTree(const std::string& mask, bool recurse, bool includeFolders) {
    std::vector<std::string> out;
    const std::string folder = folderPart(mask);
    const std::string pattern = fileNamePart(mask);
    // Sub-folders come from the "*.*" listing, not the pattern, so a mask such as "*.txt" still
    // descends into every folder.
    const std::vector<FolderEntry> all = folderEntries(folder);
    // An empty or unlistable folder returns at once, skipping the pattern listing.
    if (all.empty()) return out;
    for (const FolderEntry& e : all) {
        if (e.kind == EntryKind::Folder) {
            const std::string sub = folder + e.name;
            if (recurse) {
                auto deeper = ListFilesTree(sub + "\\" + pattern, true, includeFolders);
                out.insert(out.end(), deeper.begin(), deeper.end());
            }
            if (includeFolders) out.push_back(sub);
        } else if (linksFolder(e) && includeFolders) {
            out.push_back(folder + e.name);
        }
    }
    for (const FolderEntry& e : folderEntries(folder, pattern))
        if (!(e.attributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(folder + e.name);
    return out;
}

void ClearFolder(const std::string& folder, bool recurse) {
    // The separator is stripped and re-added so that a folder given with or without one gets
    // exactly one backslash before each name.
    const std::string base = removeTrailingBackslash(folder);
    for (const FolderEntry& e : folderEntries(base)) {
        const std::string path = base + "\\" + e.name;
        switch (e.kind) {
        case EntryKind::Link:
            // File links always go; folder links go only when recursing, just as real sub-folders
            // are left alone without recurse.
            if (recurse || !linksFolder(e)) removeLink(path);
            break;
        case EntryKind::Folder:
            if (!recurse) break;
            // The contents go first because RemoveDirectoryA removes only an empty folder; the
            // attributes are then reset to drop read-only.
            ClearFolder(path, true);
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            RemoveDirectoryA(path.c_str());
            break;
        case EntryKind::File:
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path.c_str());
            break;
        }
    }
}

void DeleteOnReboot(const std::string& path) {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&version);
#pragma GCC diagnostic pop
    // On NT-based systems MoveFileExA with a null destination and MOVEFILE_DELAY_UNTIL_REBOOT
    // marks the file for deletion at the next start.
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        return;
    }
    // Windows 9x deletes files listed as NUL=<short path> in wininit.ini's [Rename] section.
    char shortPath[1024] = {};
    GetShortPathNameA(path.c_str(), shortPath, sizeof(shortPath));
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string ini = addTrailingBackslash(windows) + "wininit.ini";
    WritePrivateProfileStringA("Rename", "NUL", shortPath, ini.c_str());
}

std::optional<std::string> BrowseForFolder(const std::string& title, const std::string& startFolder, void* owner) {
    BROWSEINFOA info{};
    info.hwndOwner = static_cast<HWND>(owner);
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    // The parsed root must outlive SHBrowseForFolderA, which reads it through info.pidlRoot, so it
    // is held at function scope.
    win::CoTaskPtr<ITEMIDLIST> root;
    if (!startFolder.empty()) {
        win::ComPtr<IShellFolder> desktop;
        if (SUCCEEDED(SHGetDesktopFolder(desktop.out()))) {
            std::u16string wide = text::toUtf16(startFolder);
            wide.push_back(u'\0');
            LPITEMIDLIST pidl = nullptr;
            if (SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, reinterpret_cast<LPWSTR>(wide.data()), nullptr,
                                                    &pidl, nullptr)))
                root.reset(pidl);
        }
        // The start folder becomes the picker's root, which confines browsing to its tree; if
        // parsing failed, root is null and the picker starts at the desktop.
        info.pidlRoot = root.get();
    }
    const win::CoTaskPtr<ITEMIDLIST> chosen(SHBrowseForFolderA(&info));
    if (!chosen) return std::nullopt;
    char path[MAX_PATH] = {};
    // An item the user chose that has no file-system path yields nullopt, the same result as a
    // cancel.
    if (!SHGetPathFromIDListA(chosen.get(), path)) return std::nullopt;
    return std::string(path);
}

} // namespace velmora::platform
