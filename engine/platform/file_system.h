// The file operations every layer above uses, behind one interface so that the rules built on
// them run natively in tests (with an in-memory fake or the native file system). The process
// has one real file system: localFileSystem() (Win32 in file_system_win.cpp; std::filesystem
// and POSIX calls in file_system_host.cpp for native tools and tests). No operation raises:
// failures come back as false, nullopt or an empty answer. Paths are ANSI.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder_trust.h"
#include "platform/private_folder.h"

namespace velmora {

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual bool FileExists(const std::string& path) const = 0;     // exists and is not a folder
    virtual bool FolderExists(const std::string& path) const = 0;
    // One folder level; true when the folder exists afterwards.
    virtual bool CreateFolder(const std::string& path) = 0;
    // Every missing level, from the top; false at the first level that cannot be made.
    virtual bool CreateFolders(const std::string& path);
    // A folder of the engine's own in parent, made exclusively under the first free name with
    // the private access list (platform/private_folder.h); its path with a trailing backslash.
    virtual std::optional<std::string> CreatePrivateFolder(const std::string& parent, const platform::PrivateName& name);
    // A new file of the engine's own (CREATE_NEW, private access list); false when anything
    // exists at path already.
    virtual bool WritePrivateFile(const std::string& path, std::string_view bytes);
    // Makes the folder with the engine's private access list, or checks (and where needed
    // secures) the one that is there: see platform/folder_trust.h. The levels above must exist.
    virtual FolderTrust SecureFolder(const std::string& path) = 0;
    // An empty folder only.
    virtual bool RemoveFolder(const std::string& path) = 0;
    // Names of the files (not folders) directly in folder. Neither listing names a link
    // (symbolic link, junction, mount point): a walk built on them never enters one.
    virtual std::vector<std::string> FileNames(const std::string& folder) const = 0;
    // Names of the sub-folders directly in folder, in the order the system lists them.
    virtual std::vector<std::string> FolderNames(const std::string& folder) const { return {}; }
    virtual std::optional<std::string> ReadWholeFile(const std::string& path) const = 0;
    // Creates or replaces the file (a read-only mark on an old one is cleared first).
    virtual bool WriteWholeFile(const std::string& path, std::string_view bytes) = 0;
    // Writes beside the target and replaces it in one step: the old content or the new one,
    // never a truncated file.
    virtual bool WriteWholeFileAtomically(const std::string& path, std::string_view bytes) = 0;
    // Overwrites the target (given normal attributes first); the copy gets normal attributes.
    virtual bool CopyOneFile(const std::string& from, const std::string& to) = 0;
    // Deletes a file (a read-only mark is cleared first); failures are ignored.
    virtual void RemoveFile(const std::string& path) = 0;
    // Gives the file normal attributes, so that a read-only mark no longer stops a rewrite;
    // failures are ignored.
    virtual void MakeFileNormal(const std::string& path) = 0;
    virtual void SetHidden(const std::string& folder) = 0;
    // NTFS compression of the folder on or off; ignored where the volume has none.
    virtual void SetCompressed(const std::string& folder, bool compressed) = 0;
    // Deletes every file and sub-folder (files made writable first); a link inside is removed
    // as a link, never entered. The folder stays.
    virtual void ClearFolder(const std::string& folder) = 0;
    // Renames a folder or a file; fails when the target exists.
    virtual bool MoveFolder(const std::string& from, const std::string& to) = 0;
    // Schedules the deletion at the next restart; failures are ignored.
    virtual void DeleteOnReboot(const std::string& path) = 0;
    // Bytes available to the user on the drive of path; -1 when it cannot be asked.
    virtual std::int64_t FreeBytes(const std::string& path) const { return -1; }
};

// The process's own file system.
FileSystem& localFileSystem();

// For a folder that keeps sub-folders made complete by a marker file (the installation cache):
// makes the levels above it, then secures the folder (SecureFolder). When what a folder that
// was there held is not to be trusted, the file named marker is deleted from each of its
// sub-folders, so none of them counts as complete any more. Refused also when a marker stays.
FolderTrust secureFolderWithMarkers(FileSystem& files, const std::string& folder, const std::string& marker);

} // namespace velmora
