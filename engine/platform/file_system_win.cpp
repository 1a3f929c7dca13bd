// The process's file system on Win32 ("A" functions, ANSI paths).
#include <windows.h>
#include <winioctl.h>

#include "platform/durable_write.h"
#include "platform/file_system.h"
#include "platform/file_utils.h"
#include "platform/win_handles_win.h"

namespace velmora {
namespace {

// Windows refuses to overwrite or delete a read-only file, so the writing and deleting operations
// call MakeFileNormal on the target first.
class WindowsFileSystem final : public FileSystem {
public:
    bool FileExists(const std::string& path) const override { return platform::fileExists(path); }
    bool FolderExists(const std::string& path) const override { return platform::folderExists(path); }

    bool CreateFolder(const std::string& path) override {
        // CreateDirectoryA fails when the folder already exists; the fallback check turns that
        // into success, while a file of that name still gives false.
        return CreateDirectoryA(path.c_str(), nullptr) != 0 || platform::folderExists(path);
    }

    std::optional<std::string> CreatePrivateFolder(const std::string& parent, const platform::PrivateName& name) override {
        return platform::createPrivateFolder(parent, name);
    }
    bool WritePrivateFile(const std::string& path, std::string_view bytes) override {
        return platform::writePrivateFile(path, bytes);
    }
    FolderTrust SecureFolder(const std::string& path) override { return platform::secureFolder(path); }

    // RemoveDirectoryA fails on a folder that is not empty, which matches the interface's
    // empty-folder-only rule.
    bool RemoveFolder(const std::string& path) override { return RemoveDirectoryA(path.c_str()) != 0; }

    // Real files and folders only: a link is never listed, so no walk built on these enters one.
    std::vector<std::string> FileNames(const std::string& folder) const override {
        return namesOf(folder, platform::EntryKind::File);
    }

    std::vector<std::string> FolderNames(const std::string& folder) const override {
        return namesOf(folder, platform::EntryKind::Folder);
    }

    std::optional<std::string> ReadWholeFile(const std::string& path) const override {
        // Sharing writes lets a file that another process holds open for writing still be read,
        // though its content may then be changing.
        const auto file = platform::win::fileHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return std::nullopt;
        std::string bytes;
        LARGE_INTEGER size{};
        // The size only reserves memory; the loop reads until ReadFile returns zero bytes, so a
        // file that changes size meanwhile is read to its real end.
        if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) bytes.reserve(static_cast<std::size_t>(size.QuadPart));
        char buffer[1 << 16];
        for (;;) {
            DWORD read = 0;
            if (!ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr)) return std::nullopt;
            if (read == 0) break;
            bytes.append(buffer, read);
        }
        return bytes;
    }

    bool WriteWholeFile(const std::string& path, std::string_view bytes) override {
        // CREATE_ALWAYS fails on a read-only or hidden file, so its attributes are cleared first;
        // on a missing path that call just fails quietly.
        MakeFileNormal(path);
        const auto file = platform::win::fileHandle(
            CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        while (!bytes.empty()) {
            DWORD written = 0;
            // Each write is capped at 0x10000000 bytes so the size fits a DWORD: 600 MiB goes as
            // 256, 256 and 88 MiB; a short write advances by what was written, and zero written
            // ends the loop as a failure instead of spinning.
            const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
            if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr) || written == 0) return false;
            bytes.remove_prefix(written);
        }
        // No FlushFileBuffers here, unlike WriteWholeFileAtomically: the data may still be in the
        // cache when this returns true.
        return true;
    }

    bool WriteWholeFileAtomically(const std::string& path, std::string_view bytes) override {
        const std::string temporary = path + ".~save";
        // Cleared first so that a read-only mark on the target does not stop the replace.
        MakeFileNormal(path);
        if (WriteFileDurably(temporary, bytes) && ReplaceFileAtomically(temporary, path)) return true;
        RemoveFileQuietly(temporary);
        return false;
    }

    bool CopyOneFile(const std::string& from, const std::string& to) override {
        MakeFileNormal(to);
        // FALSE lets the copy overwrite; the copy takes the source's attributes, so they are reset
        // again afterwards.
        if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) return false;
        MakeFileNormal(to);
        return true;
    }

    void RemoveFile(const std::string& path) override {
        MakeFileNormal(path);
        // The result is ignored, as the interface promises.
        DeleteFileA(path.c_str());
    }

    // FILE_ATTRIBUTE_NORMAL clears the read-only and hidden marks together.
    void MakeFileNormal(const std::string& path) override { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL); }

    void SetHidden(const std::string& folder) override {
        // Reads the present attributes so hidden is added without dropping the others; a missing
        // folder is left alone.
        const DWORD attributes = GetFileAttributesA(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(folder.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
    }

    void SetCompressed(const std::string& folder, bool compressed) override {
        // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileA open a folder rather than a file.
        const auto handle = platform::win::fileHandle(CreateFileA(folder.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!handle) return;
        USHORT format = compressed ? COMPRESSION_FORMAT_DEFAULT : COMPRESSION_FORMAT_NONE;
        DWORD returned = 0;
        // The result is ignored: a volume without compression rejects the request and nothing
        // changes.
        DeviceIoControl(handle.get(), FSCTL_SET_COMPRESSION, &format, sizeof(format), nullptr, 0, &returned, nullptr);
    }

    void ClearFolder(const std::string& folder) override { platform::ClearFolder(folder, true); }

    bool MoveFolder(const std::string& from, const std::string& to) override {
        // MoveFileA fails when the target exists and renames files as well as folders.
        return MoveFileA(from.c_str(), to.c_str()) != 0;
    }

    void DeleteOnReboot(const std::string& path) override { platform::DeleteOnReboot(path); }
    std::int64_t FreeBytes(const std::string& path) const override { return platform::freeSpace(path); }

private:
    // Keeps only the entries of the asked kind, in the order folderEntries gives them.
    static std::vector<std::string> namesOf(const std::string& folder, platform::EntryKind kind) {
        std::vector<std::string> names;
        for (const platform::FolderEntry& e : platform::folderEntries(folder))
            if (e.kind == kind) names.push_back(e.name);
        return names;
    }
};

} // namespace

FileSystem& localFileSystem() {
    // One instance per process, created on the first call.
    static WindowsFileSystem system;
    return system;
}

} // namespace velmora
