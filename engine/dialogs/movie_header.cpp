// Flash movie headers: the rectangle's bit fields, read from stored or decompressed bytes.
#include "dialogs/movie_header.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "codec/deflate_decoder.h"
#include "codec/lzma_decoder.h"

namespace velmora::dialogs {
namespace {

// The rectangle takes 5 + 4 * 31 bits at most.
constexpr std::size_t kRectangleBytes = 17;
constexpr std::size_t kSignatureBytes = 8;   // signature (3), version (1), file length (4)
// Wider than any screen: a frame this large comes from a damaged file.
constexpr std::int32_t kLargestPixels = 16384;

class MemoryStream final : public kel::ByteStream {
public:
    explicit MemoryStream(std::span<const std::uint8_t> data) : data_(data) {}
    std::size_t read(std::uint8_t* out, std::size_t size) override {
        const std::size_t n = std::min(size, data_.size() - at_);
        std::memcpy(out, data_.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
};

std::uint32_t littleEndian32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The bytes after the signature as the player sees them, at most kRectangleBytes of them.
std::vector<std::uint8_t> headerBody(std::span<const std::uint8_t> head) {
    const std::uint8_t kind = head[0];
    const std::span<const std::uint8_t> rest = head.subspan(kSignatureBytes);
    if (kind == 'F') return {rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(std::min(rest.size(), kRectangleBytes))};
    // The length field counts the whole file as if it were stored.
    const std::uint32_t fileLength = littleEndian32(head.data() + 4);
    const std::uint64_t unpacked = fileLength > kSignatureBytes ? fileLength - kSignatureBytes : 0;
    std::vector<std::uint8_t> body(static_cast<std::size_t>(std::min<std::uint64_t>(unpacked, kRectangleBytes)));
    if (body.empty()) return body;
    // Only the rectangle's bytes are decoded: the coders are told the output ends there.
    try {
        kel::ByteStreamPtr stream;
        if (kind == 'C') {
            // A zlib stream: a two-byte header (deflate, no preset dictionary, a multiple of 31).
            if (rest.size() < 2 || (rest[0] & 0x0F) != 8 || ((rest[0] << 8) | rest[1]) % 31 != 0 || (rest[1] & 0x20))
                return {};
            stream = std::make_unique<kel::DeflateStream>(std::make_unique<MemoryStream>(rest.subspan(2)), body.size(), false);
        } else {
            // The compressed length (4 bytes), the five LZMA property bytes, then the LZMA data.
            if (rest.size() < 9) return {};
            stream = std::make_unique<kel::LzmaStream>(std::make_unique<MemoryStream>(rest.subspan(9)), rest.data() + 4, 5,
                                                       body.size(), body.size());
        }
        body.resize(kel::readFully(*stream, body.data(), body.size()));
    } catch (const std::exception&) {
        return {};   // damaged compressed data
    }
    return body;
}

class BitReader {
public:
    explicit BitReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    bool has(unsigned bits) const { return position_ + bits <= bytes_.size() * 8; }
    std::uint32_t unsignedBits(unsigned count) {
        std::uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i, ++position_)
            value = (value << 1) | ((bytes_[position_ / 8] >> (7 - position_ % 8)) & 1u);
        return value;
    }
    std::int32_t signedBits(unsigned count) {
        if (count == 0) return 0;
        const std::uint32_t value = unsignedBits(count);
        const std::uint32_t sign = std::uint32_t{1} << (count - 1);
        return static_cast<std::int32_t>((value ^ sign) - sign);
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t position_ = 0;
};

} // namespace

std::optional<MovieFrame> ReadMovieFrame(std::span<const std::uint8_t> head) {
    if (head.size() < kSignatureBytes + 1) return std::nullopt;
    if ((head[0] != 'F' && head[0] != 'C' && head[0] != 'Z') || head[1] != 'W' || head[2] != 'S') return std::nullopt;
    const std::vector<std::uint8_t> body = headerBody(head);
    BitReader bits(body);
    if (!bits.has(5)) return std::nullopt;
    const unsigned width = bits.unsignedBits(5);
    if (!bits.has(4 * width)) return std::nullopt;
    MovieFrame frame;
    frame.xMin = bits.signedBits(width);
    frame.xMax = bits.signedBits(width);
    frame.yMin = bits.signedBits(width);
    frame.yMax = bits.signedBits(width);
    return frame;
}

std::optional<PixelSize> MoviePixelSize(const MovieFrame& frame) {
    const std::int32_t width = frame.xMax / 20, height = frame.yMax / 20;
    if (width <= 0 || height <= 0 || width > kLargestPixels || height > kLargestPixels) return std::nullopt;
    return PixelSize{width, height};
}

} // namespace velmora::dialogs
