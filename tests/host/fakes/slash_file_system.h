// The native file system under Windows-style paths, for native tests of rules that build paths
// with backslashes.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace velmora::testing {

// Each override turns backslashes into forward slashes and passes the call to localFileSystem.
// SetHidden, SetCompressed and DeleteOnReboot do nothing, so attributes and reboot deletions are
// never applied.
class SlashFileSystem : public FileSystem {
public:
    // Only backslashes change, and nothing else in the path is touched. For example,
    // "out\\sub\\a.txt" becomes "out/sub/a.txt", while a drive prefix such as "C:" stays as it is.
    static std::string native(std::string path) {
        for (char& c : path)
            if (c == '\\') c = '/';
        return path;
    }
    bool FileExists(const std::string& p) const override { return real().FileExists(native(p)); }
    bool FolderExists(const std::string& p) const override { return real().FolderExists(native(p)); }
    bool CreateFolder(const std::string& p) override { return real().CreateFolder(native(p)); }
    FolderTrust SecureFolder(const std::string& p) override { return real().SecureFolder(native(p)); }
    bool RemoveFolder(const std::string& p) override { return real().RemoveFolder(native(p)); }
    std::vector<std::string> FileNames(const std::string& p) const override { return real().FileNames(native(p)); }
    std::vector<std::string> FolderNames(const std::string& p) const override { return real().FolderNames(native(p)); }
    std::optional<std::string> ReadWholeFile(const std::string& p) const override { return real().ReadWholeFile(native(p)); }
    bool WriteWholeFile(const std::string& p, std::string_view b) override { return real().WriteWholeFile(native(p), b); }
    bool WriteWholeFileAtomically(const std::string& p, std::string_view b) override {
        return real().WriteWholeFileAtomically(native(p), b);
    }
    // Both the source and the target are converted.
    bool CopyOneFile(const std::string& a, const std::string& b) override { return real().CopyOneFile(native(a), native(b)); }
    void RemoveFile(const std::string& p) override { real().RemoveFile(native(p)); }
    void MakeFileNormal(const std::string& p) override { real().MakeFileNormal(native(p)); }
    void SetHidden(const std::string&) override {}
    void SetCompressed(const std::string&, bool) override {}
    void ClearFolder(const std::string& p) override { real().ClearFolder(native(p)); }
    // Both folders are converted before the move.
    bool MoveFolder(const std::string& a, const std::string& b) override { return real().MoveFolder(native(a), native(b)); }
    void DeleteOnReboot(const std::string&) override {}
    std::int64_t FreeBytes(const std::string& p) const override { return real().FreeBytes(native(p)); }

private:
    // Each call fetches localFileSystem afresh instead of holding a reference.
    static FileSystem& real() { return localFileSystem(); }
};

} // namespace velmora::testing
