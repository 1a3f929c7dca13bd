// LZMA2 chunk parsing. Each chunk is read whole (at most 64 KiB packed) into a padded buffer
// and decoded there, so the LZMA core never waits for input in the middle of a chunk.
#include "codec/lzma2_decoder.h"

#include <algorithm>
#include <cstring>

#include "common/kel_error.h"

namespace velmora::kel {

// Valid values run from 0 to 40. Values below 40 give (2 or 3) << (prop / 2 + 11): 0 gives 4 KiB,
// 1 gives 6 KiB and 39 gives 3 GiB.
std::uint64_t lzma2DictionarySize(std::uint8_t prop) {
    if (prop > 40) corrupt("invalid LZMA2 dictionary size");
    if (prop == 40) return 0xFFFFFFFFu;
    return std::uint64_t(2 | (prop & 1)) << (prop / 2 + 11);
}

namespace {
// Only the first property byte is read.
std::uint64_t lzma2Dictionary(const std::uint8_t* props, std::size_t size) {
    if (size < 1) corrupt("LZMA2 properties are missing");
    return lzma2DictionarySize(props[0]);
}
} // namespace

// chunk_ fits the largest packed chunk, a 16-bit size plus one (64 KiB), with the core's input
// padding after it.
Lzma2Stream::Lzma2Stream(ByteStreamPtr input, const std::uint8_t* props, std::size_t propsSize,
                         std::uint64_t unpackSize, std::uint64_t maxWindow)
    : input_(std::move(input)),
      core_(lzmaWindowSize(lzma2Dictionary(props, propsSize), unpackSize, maxWindow)),
      remaining_(unpackSize),
      chunk_((1u << 16) + LzmaCore::kInputPadding, 0) {}

// Control 1 or 2 is a stored chunk with a 3-byte header. 0 and 3 to 0x7F give 0. Compressed chunks
// take 5 bytes, or 6 when mode 2 or 3 adds a properties byte.
std::size_t lzma2HeaderSize(std::uint8_t control) {
    if (control == 1 || control == 2) return 3;
    if (control < 0x80) return 0;
    return ((control >> 5) & 3) >= 2 ? 6 : 5;
}

Lzma2ChunkHeader parseLzma2ChunkHeader(const std::uint8_t* h) {
    Lzma2ChunkHeader c;
    const std::uint8_t control = h[0];
    c.headerSize = lzma2HeaderSize(control);
    c.stored = control < 0x80;
    // Control 1 and mode 3 (0xE0 and up) reset the dictionary.
    c.resetsDictionary = control == 1 || control >= 0xE0;
    if (c.stored) {
        c.unpacked = c.packed = ((std::size_t(h[1]) << 8) | h[2]) + 1;
    } else {
        // 21 bits of unpacked size, the high five from the control byte. For example, 0x80 0xFF
        // 0xFF gives 65536, and at most 2 MiB is possible.
        c.unpacked = ((std::size_t(control & 0x1F) << 16) | (std::size_t(h[1]) << 8) | h[2]) + 1;
        c.packed = ((std::size_t(h[3]) << 8) | h[4]) + 1;
    }
    return c;
}

// Reads only the headers and jumps over each chunk's data, so finding the blocks costs one small
// read per chunk.
std::vector<Lzma2Block> findLzma2Blocks(const std::function<void(std::uint64_t, std::uint8_t*, std::size_t)>& readAt,
                                        std::uint64_t packedSize, std::uint64_t unpackSize) {
    std::vector<Lzma2Block> blocks{Lzma2Block{}};
    std::uint64_t packed = 0, unpacked = 0;
    std::uint8_t h[6];
    while (unpacked < unpackSize && packed < packedSize) {
        readAt(packed, h, 1);
        const std::size_t headerSize = lzma2HeaderSize(h[0]);
        // A header size of 0 is the end marker or an invalid control byte. A header running past
        // packedSize ends the walk too.
        if (headerSize == 0 || headerSize > packedSize - packed) break;
        readAt(packed + 1, h + 1, headerSize - 1);
        const Lzma2ChunkHeader c = parseLzma2ChunkHeader(h);
        // A reset at output offset 0 adds nothing, since the first entry is already offset 0.
        if (c.resetsDictionary && unpacked > 0) blocks.push_back(Lzma2Block{packed, unpacked});
        packed += headerSize + c.packed;
        unpacked += c.unpacked;
    }
    return blocks;
}

// Keeps the window and tables, but the next chunk has to reset the dictionary and a compressed
// chunk has to bring properties, as at a stream's start.
void Lzma2Stream::restart(ByteStreamPtr input, std::uint64_t unpackSize) {
    input_ = std::move(input);
    remaining_ = unpackSize;
    chunkIn_ = chunkEnd_ = nullptr;
    chunkLeft_ = 0;
    stored_ = false;
    needDictionaryReset_ = true;
    needProperties_ = true;
}

// Reads the next chunk header and its data; false at the end marker.
bool Lzma2Stream::startChunk() {
    std::uint8_t h[6];
    // Input that ends before the end marker counts as truncated.
    if (readFully(*input_, h, 1) != 1) corrupt("LZMA2 data is truncated");
    if (h[0] == 0) return false;
    const std::size_t headerSize = lzma2HeaderSize(h[0]);
    if (headerSize == 0) corrupt("LZMA2 data error");
    if (readFully(*input_, h + 1, headerSize - 1) != headerSize - 1) corrupt("LZMA2 data is truncated");
    const Lzma2ChunkHeader c = parseLzma2ChunkHeader(h);
    // Only a dictionary reset clears needDictionaryReset_. Any other first chunk is corrupt.
    if (c.resetsDictionary) {
        core_.resetDictionary();
        needDictionaryReset_ = false;
    } else if (needDictionaryReset_) {
        corrupt("LZMA2 data error");
    }

    if (c.stored) {
        if (c.resetsDictionary) needProperties_ = true;  // the next compressed chunk must bring its properties
        // Stored bytes are copied straight out later, so they need no zero padding.
        if (readFully(*input_, chunk_.data(), c.packed) != c.packed) corrupt("LZMA2 data is truncated");
        chunkIn_ = chunk_.data();
        chunkEnd_ = chunkIn_ + c.packed;
        chunkLeft_ = c.packed;
        stored_ = true;
        return true;
    }

    // Mode 0 continues as before, 1 resets the state, 2 also sets new properties, and 3 also
    // resets the dictionary.
    const unsigned mode = (h[0] >> 5) & 3;
    if (mode >= 2) {
        const unsigned p = h[5];
        // For example, 93 gives lc = 3, lp = 0 and pb = 2. LZMA2 allows lc + lp of at most 4.
        if (p >= 9 * 5 * 5) corrupt("invalid LZMA2 properties");
        const unsigned lc = p % 9, lp = (p / 9) % 5, pb = p / 45;
        if (lc + lp > 4 || pb > 4) corrupt("invalid LZMA2 properties");
        core_.setProperties(lc, lp, pb);
        needProperties_ = false;
    } else if (needProperties_) {
        corrupt("LZMA2 data error");
    }
    if (mode >= 1) core_.resetState();

    // The range coder's five starting bytes come first. The padding after the data lets the
    // decoder read past chunkEnd_ without leaving the buffer.
    if (c.packed < 5 || readFully(*input_, chunk_.data(), c.packed) != c.packed) corrupt("LZMA2 data is truncated");
    std::memset(chunk_.data() + c.packed, 0, LzmaCore::kInputPadding);
    core_.startRangeCoder(chunk_.data());
    chunkIn_ = chunk_.data() + 5;
    chunkEnd_ = chunk_.data() + c.packed;
    // A compressed chunk counts its unpacked bytes. A stored one counts bytes of input, which are
    // the same.
    chunkLeft_ = c.unpacked;
    stored_ = false;
    return true;
}

std::size_t Lzma2Stream::read(std::uint8_t* out, std::size_t size) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining_));
    std::size_t produced = 0;
    while (produced < want) {
        if (chunkLeft_ == 0 && !startChunk()) corrupt("LZMA2 stream ends before its declared size");
        // The window is wrapped only once it is full, so each step's output lies in one contiguous
        // run from start.
        if (core_.position() == core_.windowSize()) core_.wrap();
        const std::size_t start = core_.position();
        // A step stops at the request, the chunk's end or the window's end, whichever comes first.
        const std::size_t step = std::min({want - produced, chunkLeft_, core_.windowSize() - start});
        if (stored_) {
            core_.appendUncompressed(chunkIn_, step);
            chunkIn_ += step;
        } else {
            // The whole chunk is in memory, so lastInput is true. A result other than Reached
            // means the chunk asks for more input or holds an end marker, and either is corrupt.
            const LzmaCore::Result r = core_.decode(chunkIn_, chunkEnd_, true, start + step);
            if (r != LzmaCore::Result::Reached) corrupt("LZMA2 data error");
        }
        std::memcpy(out + produced, core_.window() + start, step);
        produced += step;
        chunkLeft_ -= step;
        // A compressed chunk ends with its range coder normalised: every packed byte used.
        if (chunkLeft_ == 0 && !stored_ && (core_.finishRangeCoder(chunkIn_) != chunkEnd_ || core_.matchPending()))
            corrupt("LZMA2 data error");
    }
    remaining_ -= produced;
    return produced;
}

} // namespace velmora::kel
