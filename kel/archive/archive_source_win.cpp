// Archive files on Windows: a handle opened for shared reading, read with explicit offsets.
#include <windows.h>

#include <utility>

#include "archive/archive_source.h"
#include "common/file_handle_win.h"
#include "common/kel_error.h"

namespace velmora::kel {
namespace {

// Serves a Windows file's bytes at explicit offsets: openFileSource opens it for shared reading
// and records its size once, and readAt fills each requested range in reads of at most 1 GiB,
// reporting a range past that size or a failed read as a corrupt archive.
class FileSource : public ArchiveSource {
public:
    FileSource(FileHandle h, std::uint64_t size) : h_(std::move(h)), size_(size) {}

    std::uint64_t size() const override { return size_; }
    void readAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) const override {
        // Testing offset first keeps size_ - offset from wrapping: with size_ 100 and offset 90, a
        // size of 20 exceeds the 10 left.
        if (offset > size_ || size > size_ - offset) corrupt("the archive is truncated");
        while (size > 0) {
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(offset);
            at.OffsetHigh = static_cast<DWORD>(offset >> 32);
            const DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
            DWORD got = 0;
            // A read returning zero bytes is refused; otherwise the loop would never advance.
            if (!ReadFile(h_.get(), out, want, &got, &at) || got == 0) corrupt("the archive cannot be read");
            out += got;
            offset += got;
            size -= got;
        }
    }

private:
    FileHandle h_;
    std::uint64_t size_;
};

} // namespace

std::shared_ptr<ArchiveSource> openFileSource(const std::string& path) {
    FileHandle h(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size{};
    // An invalid handle and a failed size query are both reported as ArchiveNotFound.
    if (!h.valid() || !GetFileSizeEx(h.get(), &size)) fail(ErrorCode::ArchiveNotFound, "the archive file was not found");
    return std::make_shared<FileSource>(std::move(h), static_cast<std::uint64_t>(size.QuadPart));
}

} // namespace velmora::kel
