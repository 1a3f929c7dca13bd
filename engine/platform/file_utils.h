// File and folder utilities shared by start-up, media, dialogs, the installer integration and
// the system commands: path tidying, listings, emptying folder trees, deletion at restart, free
// space and the shell's folder picker. Plain functions on ANSI paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// Pure path text.
std::string addTrailingBackslash(std::string_view path);
std::string removeTrailingBackslash(std::string_view path);
std::string extension(std::string_view path);           // "txt" for "a.txt"; empty when none
std::string nameWithoutExtension(std::string_view path); // file name part minus its extension
std::string fileNamePart(std::string_view path);         // text after the last '\', '/' or ':'
std::string folderPart(std::string_view path);           // up to and including that separator
// The root of the path's drive: "C:\" for "C:\Apps\Tool", "\\server\share\" for a share;
// the path itself (with a trailing backslash) when it has neither form.
std::string driveRoot(std::string_view path);

// Windows file system (implemented in file_utils_win.cpp).
bool fileExists(const std::string& path);                // exists and is not a folder
bool folderExists(const std::string& path);
bool createFolders(const std::string& path);             // every missing level; false at the first failure
bool removeFolder(const std::string& path);              // an empty folder
std::int64_t freeSpace(const std::string& path);         // bytes available to the user on the path's drive

// The one walk over folder trees. A reparse point of any kind (symbolic link, junction, mount
// point) met inside a tree is a Link, whatever it points to: no listing, clearing, move or
// copy enters one, and a clearing removes the link itself. A setup that runs elevated must not
// be steered into another folder by a link someone planted in a folder it works in.
enum class EntryKind { File, Folder, Link };
struct FolderEntry {
    std::string name;
    EntryKind kind = EntryKind::File;
    std::uint32_t attributes = 0;   // as the system lists them
};
// The entries of folder (with or without its trailing backslash) whose names match pattern,
// "." and ".." left out; empty when the folder cannot be listed.
std::vector<FolderEntry> folderEntries(const std::string& folder, const std::string& pattern = "*.*");
// Removes a link itself, never what it points to; false when it stays.
bool removeLink(const std::string& path);

// Full paths of the files matching mask ("C:\Data\*.txt"); with recurse, files of deeper
// folders come first. Hidden and system folders and links are not entered or listed.
std::vector<std::string> ListFiles(const std::string& mask, bool recurse);
// Sub-folders of folder without trailing backslash, deepest first; hidden and system folders
// and links skipped.
std::vector<std::string> ListFolders(const std::string& folder, bool recurse);
// The raw walk (hidden and system entries included): per folder, each sub-folder's walk and then
// (includeFolders) the sub-folder itself, then the folder's files matching the mask's pattern.
// A link to a folder is listed like a sub-folder (with includeFolders) but never walked; a link
// to a file is listed like a file, so that deleting what is listed removes links as links.
std::vector<std::string> ListFilesTree(const std::string& mask, bool recurse, bool includeFolders);
// Deletes the folder's files (made writable first) and links and, with recurse, its
// sub-folders; the folder itself stays. Failures are ignored.
void ClearFolder(const std::string& folder, bool recurse);
// Schedules the file's deletion at the next restart. Failures are ignored.
void DeleteOnReboot(const std::string& path);
// The shell's folder picker; nullopt when cancelled. owner is an HWND.
std::optional<std::string> BrowseForFolder(const std::string& title, const std::string& startFolder, void* owner);

} // namespace velmora::platform
