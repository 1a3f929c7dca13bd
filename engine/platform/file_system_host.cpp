// The process's file system on the native build (tools, tests): std::filesystem and the POSIX
// durable write. Hidden marks, compression and deletion at restart do not exist here; a
// read-only file is one without its owner's write permission.
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/durable_write.h"
#include "platform/file_system.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Every std::filesystem call takes an error_code, so none throws; errors come back as false,
// nullopt or a short list, as the interface requires.
class NativeFileSystem final : public FileSystem {
public:
    bool FileExists(const std::string& path) const override {
        std::error_code error;
        // is_regular_file follows a symbolic link, so a link to a file counts as a file here.
        return fs::is_regular_file(path, error);
    }
    bool FolderExists(const std::string& path) const override {
        std::error_code error;
        return fs::is_directory(path, error);
    }
    bool CreateFolder(const std::string& path) override {
        std::error_code error;
        // create_directory reports false for a folder that is already there, so success is judged
        // by FolderExists afterwards.
        fs::create_directory(path, error);
        return FolderExists(path);
    }
    std::optional<std::string> CreatePrivateFolder(const std::string& parent, const platform::PrivateName& name) override {
        return platform::createPrivateFolder(parent, name);
    }
    bool WritePrivateFile(const std::string& path, std::string_view bytes) override {
        return platform::writePrivateFile(path, bytes);
    }
    FolderTrust SecureFolder(const std::string& path) override { return platform::secureFolder(path); }
    bool RemoveFolder(const std::string& path) override {
        std::error_code error;
        // The FolderExists check keeps a file at path from being deleted; fs::remove fails on a
        // folder that is not empty.
        return FolderExists(path) && fs::remove(path, error);
    }
    std::vector<std::string> FileNames(const std::string& folder) const override {
        std::vector<std::string> names;
        std::error_code error;
        // is_symlink is checked first because is_regular_file follows links; the loop stops at the
        // first error and returns the names gathered so far.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (!it->is_symlink(error) && it->is_regular_file(error)) names.push_back(it->path().filename().string());
        return names;
    }
    std::vector<std::string> FolderNames(const std::string& folder) const override {
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (!it->is_symlink(error) && it->is_directory(error)) names.push_back(it->path().filename().string());
        return names;
    }
    bool MoveFolder(const std::string& from, const std::string& to) override {
        // The same refusal as the system's rename: an existing target is never replaced.
        std::error_code error;
        // Checked first because a POSIX rename replaces an existing target.
        if (fs::exists(to, error)) return false;
        fs::rename(from, to, error);
        return !error;
    }
    std::optional<std::string> ReadWholeFile(const std::string& path) const override {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // bad() rather than fail(): reading to the end sets eof and fail, which is the normal
        // outcome.
        if (in.bad()) return std::nullopt;
        return bytes;
    }
    bool WriteWholeFile(const std::string& path, std::string_view bytes) override {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // close flushes, and a failed write or flush leaves the stream failed, so the result
        // covers both.
        out.close();
        return static_cast<bool>(out);
    }
    bool WriteWholeFileAtomically(const std::string& path, std::string_view bytes) override {
        const std::string temporary = path + ".~save";
        // The temporary sits beside the target, so the replace is a rename within one folder; on
        // any failure it is removed and the target keeps its old content.
        if (WriteFileDurably(temporary, bytes) && ReplaceFileAtomically(temporary, path)) return true;
        RemoveFileQuietly(temporary);
        return false;
    }
    bool CopyOneFile(const std::string& from, const std::string& to) override {
        std::error_code error;
        return fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    }
    void RemoveFile(const std::string& path) override {
        std::error_code error;
        // The FileExists check keeps a folder from being removed by this call.
        if (FileExists(path)) fs::remove(path, error);
    }
    void MakeFileNormal(const std::string& path) override {
        std::error_code error;
        // Only adds the owner's write permission; other permission bits stay as they are.
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, error);
    }
    void SetHidden(const std::string&) override {}
    void SetCompressed(const std::string&, bool) override {}
    void ClearFolder(const std::string& folder) override {
        // Listed first: removing entries while a directory is being read may skip some.
        std::vector<fs::path> entries;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            entries.push_back(it->path());
        // remove_all deletes a symbolic link itself, not what it points to; the error of one entry
        // does not stop the others.
        for (const fs::path& entry : entries) fs::remove_all(entry, error);
    }
    void DeleteOnReboot(const std::string&) override {}
    std::int64_t FreeBytes(const std::string& path) const override {
        std::error_code error;
        const auto space = std::filesystem::space(path, error);
        // available is the space an unprivileged user may use, not the volume's total free space.
        return error ? -1 : static_cast<std::int64_t>(space.available);
    }
};

} // namespace

FileSystem& localFileSystem() {
    // One instance per process, created on the first call.
    static NativeFileSystem system;
    return system;
}

} // namespace velmora
