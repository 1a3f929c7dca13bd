// OutputTarget on the host: POSIX calls below a root folder, names converted to UTF-8. A
// symbolic link already present below the root is never followed: meeting one as a folder or
// file of an entry fails the entry as unsafe, since writing through it could land anywhere.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_set>

#include "archive/extractor.h"
#include "core/unicode.h"

namespace velmora::kel {
namespace {

// The Unix epoch counted in 100-nanosecond FILETIME ticks; used to convert between archive times
// and POSIX times in both directions.
constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

timespec toTimespec(std::uint64_t fileTime) {
    timespec t{};
    // Times before the Unix epoch become a zeroed timespec instead of underflowing.
    if (fileTime < kUnixEpochAsFileTime) return t;
    const std::uint64_t v = fileTime - kUnixEpochAsFileTime;
    // Example: fileTime = epoch + 15000000 gives 1 second and 5000000 remaining ticks, i.e.
    // 500000000 ns.
    t.tv_sec = static_cast<time_t>(v / 10000000);
    t.tv_nsec = static_cast<long>((v % 10000000) * 100);
    return t;
}

[[noreturn]] void linkMet(const std::string& path) {
    fail(ErrorCode::UnsafePath, std::string("a symbolic link stands in the way: ").append(path));
}

// The output folder and its parents: links there are the user's choice and are followed.
void makeRootFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) == 0) return;
    struct stat st {};
    // An existing entry is accepted only if stat, which follows links, shows a folder.
    if (errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    fail(ErrorCode::WriteFailed, std::string("cannot create folder ").append(path));
}

// A folder below the output folder: an existing one must be a real folder.
void makeInnerFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) == 0) return;
    struct stat st {};
    // lstat does not follow links, so an existing link to a folder is refused rather than accepted
    // as a folder.
    if (errno == EEXIST && ::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) linkMet(path);
        if (S_ISDIR(st.st_mode)) return;
    }
    fail(ErrorCode::WriteFailed, std::string("cannot create folder ").append(path));
}

class HostFile : public OutputFile {
public:
    HostFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~HostFile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    void write(const std::uint8_t* data, std::size_t size) override {
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            // Interrupted writes are retried, a short write advances and loops for the rest, and
            // zero or another error fails.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail(ErrorCode::WriteFailed, std::string("cannot write ").append(path_));
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    void finish(std::optional<std::uint64_t> modified, std::optional<std::uint32_t> attributes) override {
        if (modified) {
            const timespec times[2] = {toTimespec(*modified), toTimespec(*modified)};
            ::futimens(fd_, times);
        }
        // Only when bit 0x8000 is set are bits 16 and up used as the mode, masked to 0777; e.g.
        // 0x81ED8000 yields 0755.
        if (attributes && (*attributes & 0x8000)) ::fchmod(fd_, (*attributes >> 16) & 0777);
        // fd_ is cleared before close so the destructor never closes it a second time, even when
        // close fails and fail throws.
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(ErrorCode::WriteFailed, std::string("cannot write ").append(path_));
    }

private:
    int fd_;
    std::string path_;
};

class HostFolderTarget : public OutputTarget {
public:
    // Trailing slashes are trimmed but a lone "/" is kept, so join never produces a doubled
    // separator.
    explicit HostFolderTarget(std::string root) : root_(std::move(root)) {
        while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    }

    ExistingFile probe(const RelativePath& path) override {
        ExistingFile f;
        struct stat st {};
        // lstat describes a link itself, not its target; a failed lstat reports the path as
        // absent.
        if (::lstat(join(path).c_str(), &st) != 0) return f;
        f.exists = true;
        f.isDirectory = S_ISDIR(st.st_mode);
        f.size = static_cast<std::uint64_t>(st.st_size);
        // The inverse of toTimespec, back to FILETIME ticks; precision finer than 100 ns is
        // dropped.
        f.modified = kUnixEpochAsFileTime + std::uint64_t(st.st_mtim.tv_sec) * 10000000 + st.st_mtim.tv_nsec / 100;
        return f;
    }

    void createFolder(const RelativePath& path) override { makeParents(path, path.size()); }

    std::unique_ptr<OutputFile> createFile(const RelativePath& path) override {
        // Only the folders above the file are made; a path of one component makes just the root.
        makeParents(path, path.size() - 1);
        const std::string full = join(path);
        struct stat st {};
        // This lstat check gives a clear error for an existing link, while O_NOFOLLOW still
        // refuses a link placed after it, reported as ELOOP.
        if (::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) linkMet(full);
        const int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == ELOOP) linkMet(full);
        if (fd < 0) fail(ErrorCode::WriteFailed, std::string("cannot create ").append(full));
        return std::make_unique<HostFile>(fd, full);
    }

    // Failures are ignored, since the noexcept signature allows no throw.
    void removeFile(const RelativePath& path) noexcept override { ::unlink(join(path).c_str()); }

    void setFolderInfo(const RelativePath& path, std::optional<std::uint64_t> modified,
                       std::optional<std::uint32_t>) noexcept override {
        // Folder attributes are not applied here; only the modification time, and only when one is
        // given.
        if (!modified) return;
        const timespec times[2] = {toTimespec(*modified), toTimespec(*modified)};
        ::utimensat(AT_FDCWD, join(path).c_str(), times, AT_SYMLINK_NOFOLLOW);
    }

private:
    // count limits how many components are joined, e.g. count 1 for a/b/c gives root/a; each name
    // is converted from UTF-16 to UTF-8 on every call.
    std::string join(const RelativePath& path, std::size_t count = SIZE_MAX) const {
        std::string s = root_;
        for (std::size_t i = 0; i < path.size() && i < count; ++i) {
            s += '/';
            s += text::utf16ToUtf8(path[i]);
        }
        return s;
    }
    void makeParents(const RelativePath& path, std::size_t count) {
        if (!rootMade_) {
            // Each prefix of root_ ending before a slash, past the first character, is made if
            // missing: for out/x/y it tries out, then out/x, then the root itself.
            for (std::size_t at = 1; (at = root_.find('/', at)) != std::string::npos; ++at) {
                struct stat st {};
                const std::string part = root_.substr(0, at);
                if (::stat(part.c_str(), &st) != 0) makeRootFolder(part);
            }
            makeRootFolder(root_);
            rootMade_ = true;
        }
        for (std::size_t i = 1; i <= count; ++i) {
            std::string folder = join(path, i);
            // made_ holds folders already made or checked, so each inner folder is checked once
            // per target.
            if (made_.count(folder)) continue;
            makeInnerFolder(folder);
            made_.insert(std::move(folder));
        }
    }

    std::string root_;
    bool rootMade_ = false;
    std::unordered_set<std::string> made_;  // folders created or found during this extraction
};

} // namespace

std::unique_ptr<OutputTarget> makeFolderTarget(const std::string& folder) {
    // An empty folder name means the current directory.
    return std::make_unique<HostFolderTarget>(folder.empty() ? std::string(".") : folder);
}

} // namespace velmora::kel
