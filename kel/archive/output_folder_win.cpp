// OutputTarget on Windows: wide-character calls on "\\?\" paths below the output folder, so
// long paths and names outside the ANSI code page work, and no path normalisation can move a
// checked component elsewhere. A reparse point (symbolic link, junction, mount point) already
// present below the output folder is never followed: meeting one as a folder or file of an
// entry fails the entry as unsafe, since writing through it could land anywhere.
#include <windows.h>

#include <unordered_set>

#include "archive/extractor.h"
#include "common/file_handle_win.h"

namespace velmora::kel {
namespace {

constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::wstring widen(const std::string& ansi) {
    if (ansi.empty()) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), w.data(), n);
    return w;
}

FILETIME toFileTime(std::uint64_t v) {
    FILETIME t;
    t.dwLowDateTime = static_cast<DWORD>(v);
    t.dwHighDateTime = static_cast<DWORD>(v >> 32);
    return t;
}

[[noreturn]] void reparsePointMet() { fail(ErrorCode::UnsafePath, "a link or junction stands in the way"); }

// The output folder and its parents: links there are the user's choice and are followed.
void makeRootFolder(const std::wstring& path) {
    if (CreateDirectoryW(path.c_str(), nullptr)) return;
    const DWORD attrs = GetFileAttributesW(path.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return;
    fail(ErrorCode::WriteFailed, "cannot create a folder");
}

// A folder below the output folder: an existing one must be a real folder. The attributes of
// a link are its own, so a junction shows FILE_ATTRIBUTE_REPARSE_POINT here.
void makeInnerFolder(const std::wstring& path) {
    if (CreateDirectoryW(path.c_str(), nullptr)) return;
    const DWORD attrs = GetFileAttributesW(path.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT)) reparsePointMet();
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return;
    fail(ErrorCode::WriteFailed, "cannot create a folder");
}

class WinFile : public OutputFile {
public:
    WinFile(FileHandle h, std::wstring path) : h_(std::move(h)), path_(std::move(path)) {}
    void write(const std::uint8_t* data, std::size_t size) override {
        while (size > 0) {
            const DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
            DWORD done = 0;
            if (!WriteFile(h_.get(), data, want, &done, nullptr) || done == 0) fail(ErrorCode::WriteFailed, "cannot write a file");
            data += done;
            size -= done;
        }
    }
    void finish(std::optional<std::uint64_t> modified, std::optional<std::uint32_t> attributes) override {
        if (modified) {
            const FILETIME t = toFileTime(*modified);
            SetFileTime(h_.get(), nullptr, nullptr, &t);
        }
        if (!h_.close()) fail(ErrorCode::WriteFailed, "cannot write a file");
        if (attributes && (*attributes & kKeptAttributes)) SetFileAttributesW(path_.c_str(), *attributes & kKeptAttributes);
    }

private:
    FileHandle h_;
    std::wstring path_;
};

class WinFolderTarget : public OutputTarget {
public:
    explicit WinFolderTarget(const std::string& folder) {
        std::wstring w = widen(folder.empty() ? std::string(".") : folder);
        const DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
        std::wstring full(n, L'\0');
        const DWORD got = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
        if (got == 0 || got >= n) fail(ErrorCode::WriteFailed, "invalid output folder");
        full.resize(got);
        while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
        if (full.rfind(L"\\\\?\\", 0) == 0) {
            root_ = full;
        } else if (full.rfind(L"\\\\", 0) == 0) {
            root_ = L"\\\\?\\UNC\\" + full.substr(2);
        } else {
            root_ = L"\\\\?\\" + full;
        }
        if (root_.back() == L'\\') root_.pop_back();
    }

    ExistingFile probe(const RelativePath& path) override {
        ExistingFile f;
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(join(path).c_str(), GetFileExInfoStandard, &data)) return f;
        f.exists = true;
        f.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        f.size = std::uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
        f.modified = std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
        return f;
    }

    void createFolder(const RelativePath& path) override { makeParents(path, path.size()); }

    std::unique_ptr<OutputFile> createFile(const RelativePath& path) override {
        makeParents(path, path.size() - 1);
        const std::wstring full = join(path);
        // Opening the reparse point itself: a link placed after the checks is not followed.
        constexpr DWORD kAccess = GENERIC_WRITE | FILE_READ_ATTRIBUTES;
        constexpr DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
        // A new name costs one look-up: most files of an extraction do not exist yet, and where
        // names are matched without regard to case a look-up of a missing name reads the whole
        // folder, so a second one per file made large folders quadratically slow.
        FileHandle h(CreateFileW(full.c_str(), kAccess, 0, nullptr, CREATE_NEW, kFlags, nullptr));
        if (!h.valid()) {
            // Something is there: a link is refused, and a read-only, hidden or system file
            // would refuse to be replaced.
            const DWORD old = GetFileAttributesW(full.c_str());
            if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_REPARSE_POINT)) reparsePointMet();
            if (old != INVALID_FILE_ATTRIBUTES && (old & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            h = FileHandle(CreateFileW(full.c_str(), kAccess, 0, nullptr, CREATE_ALWAYS, kFlags, nullptr));
        }
        if (!h.valid()) fail(ErrorCode::WriteFailed, "cannot create a file");
        const HANDLE opened = h.get();
        auto file = std::make_unique<WinFile>(std::move(h), full);
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(opened, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) reparsePointMet();
        return file;
    }

    void removeFile(const RelativePath& path) noexcept override {
        const std::wstring full = join(path);
        SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(full.c_str());
    }

    void setFolderInfo(const RelativePath& path, std::optional<std::uint64_t> modified,
                       std::optional<std::uint32_t> attributes) noexcept override {
        const std::wstring full = join(path);
        if (modified) {
            const FileHandle h(CreateFileW(full.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
            if (h.valid()) {
                const FILETIME t = toFileTime(*modified);
                SetFileTime(h.get(), nullptr, nullptr, &t);
            }
        }
        if (attributes && (*attributes & kKeptAttributes))
            SetFileAttributesW(full.c_str(), (*attributes & kKeptAttributes) | FILE_ATTRIBUTE_DIRECTORY);
    }

private:
    std::wstring join(const RelativePath& path, std::size_t count = SIZE_MAX) const {
        std::wstring s = root_;
        for (std::size_t i = 0; i < path.size() && i < count; ++i) {
            s += L'\\';
            s.append(path[i].begin(), path[i].end());
        }
        return s;
    }
    void makeParents(const RelativePath& path, std::size_t count) {
        if (!rootMade_) {
            // The root and its missing parents, skipping the "\\?\" or "\\?\UNC\server\share" part.
            std::size_t start = root_.rfind(L"\\\\?\\UNC\\", 0) == 0 ? root_.find(L'\\', root_.find(L'\\', 8) + 1) : 7;
            for (std::size_t at = start; at != std::wstring::npos && at < root_.size(); at = root_.find(L'\\', at + 1))
                if (GetFileAttributesW(root_.substr(0, at).c_str()) == INVALID_FILE_ATTRIBUTES) makeRootFolder(root_.substr(0, at));
            makeRootFolder(root_);
            rootMade_ = true;
        }
        for (std::size_t i = 1; i <= count; ++i) {
            std::wstring folder = join(path, i);
            if (made_.count(folder)) continue;
            makeInnerFolder(folder);
            made_.insert(std::move(folder));
        }
    }

    std::wstring root_;
    bool rootMade_ = false;
    std::unordered_set<std::wstring> made_;  // folders created or found during this extraction
};

} // namespace

std::unique_ptr<OutputTarget> makeFolderTarget(const std::string& folder) {
    return std::make_unique<WinFolderTarget>(folder);
}

} // namespace velmora::kel
