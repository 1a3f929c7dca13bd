// A pack stream: a byte range of the archive, read in order.
#pragma once

#include <algorithm>
#include <memory>

#include "archive/archive_source.h"
#include "common/byte_stream.h"

namespace velmora::kel {

class PackStream : public ByteStream {
public:
    PackStream(std::shared_ptr<const ArchiveSource> source, std::uint64_t offset, std::uint64_t size)
        : source_(std::move(source)), offset_(offset), left_(size) {}
    // Returns min(size, left_) bytes read from the source at the current offset, then moves the
    // offset on by that many. Once the range is used up it returns 0, the stream's end.
    std::size_t read(std::uint8_t* out, std::size_t size) override {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, left_));
        if (n == 0) return 0;
        source_->readAt(offset_, out, n);
        offset_ += n;
        left_ -= n;
        return n;
    }

private:
    std::shared_ptr<const ArchiveSource> source_;
    std::uint64_t offset_;
    // Bytes of the range not yet read. Reads never pass it, so the stream stops at the range's end
    // whatever the source holds after it.
    std::uint64_t left_;
};

} // namespace velmora::kel
