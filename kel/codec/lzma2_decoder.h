// LZMA2: a sequence of chunks, each stored or LZMA-compressed, that may reset the dictionary,
// the coder state or the literal properties. Decoded with the LZMA core into one window.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "codec/lzma_decoder.h"
#include "common/byte_stream.h"

namespace velmora::kel {

// Dictionary size of the one LZMA2 property byte.
std::uint64_t lzma2DictionarySize(std::uint8_t prop);

// A chunk header: the control byte and the sizes after it.
struct Lzma2ChunkHeader {
    std::size_t headerSize = 0;  // bytes of the header, the control byte included
    std::size_t unpacked = 0;    // bytes the chunk produces
    std::size_t packed = 0;      // bytes of data after the header
    bool stored = false;
    bool resetsDictionary = false;
};

// Bytes of the header that starts with this control byte; 0 for the end marker and for
// control bytes no chunk has.
std::size_t lzma2HeaderSize(std::uint8_t control);
// Sizes and kind of a header of lzma2HeaderSize(header[0]) bytes.
Lzma2ChunkHeader parseLzma2ChunkHeader(const std::uint8_t* header);

// Where a block starts: a chunk that resets the dictionary, so that nothing after it refers
// to the bytes before it.
struct Lzma2Block {
    std::uint64_t packedOffset = 0;    // of its first chunk header, in the packed stream
    std::uint64_t unpackedOffset = 0;  // of its first byte, in the output
};

// Walks the chunk headers of a packed stream of packedSize bytes (readAt reads a range of it)
// without decoding, and returns the starts of its blocks, the first at offset 0. The walk stops
// at the declared unpacked size, the end marker, the end of the data or the first header that
// cannot be one; the data from the last start on is one block, whatever it holds.
std::vector<Lzma2Block> findLzma2Blocks(const std::function<void(std::uint64_t, std::uint8_t*, std::size_t)>& readAt,
                                        std::uint64_t packedSize, std::uint64_t unpackSize);

class Lzma2Stream : public ByteStream {
public:
    Lzma2Stream(ByteStreamPtr input, const std::uint8_t* props, std::size_t propsSize, std::uint64_t unpackSize,
                std::uint64_t maxWindow);
    std::size_t read(std::uint8_t* out, std::size_t size) override;

    // Starts over on another stream that begins with a chunk header, as a new decoder would:
    // a block of a longer stream, decoded with this decoder's window and tables.
    void restart(ByteStreamPtr input, std::uint64_t unpackSize);

private:
    bool startChunk();

    ByteStreamPtr input_;
    LzmaCore core_;
    std::uint64_t remaining_;
    std::vector<std::uint8_t> chunk_;   // the current chunk's packed bytes, zero padded
    const std::uint8_t* chunkIn_ = nullptr;
    const std::uint8_t* chunkEnd_ = nullptr;
    std::size_t chunkLeft_ = 0;         // unpacked bytes of the current chunk still to produce
    bool stored_ = false;
    bool needDictionaryReset_ = true;
    bool needProperties_ = true;
};

} // namespace velmora::kel
