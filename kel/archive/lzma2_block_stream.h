// An LZMA2 stream whose blocks (runs of chunks that start with a dictionary reset) are decoded
// on worker threads ahead of the reader and handed to it in stream order. The reader gets the
// bytes and the failures the one-thread decoder gives: a block that fails on a worker is
// decoded again on the reader's thread when the reader reaches it, so the error surfaces in
// the same read call, after the same bytes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "archive/archive_source.h"
#include "codec/lzma2_decoder.h"
#include "common/window_memory.h"

namespace velmora::kel {

// How a block-parallel decode is laid out: blocks in flight at once (each holds a decoder and
// an output buffer) and the threads that decode them.
struct Lzma2BlockPlan {
    std::vector<Lzma2Block> blocks;  // from findLzma2Blocks, at least two
    std::size_t largestBlock = 0;    // unpacked bytes
    unsigned slots = 0;              // at least two
    unsigned workers = 0;            // at least one, at most slots
};

// Bytes one slot takes: its decoder's window, tables and chunk buffer, and the output buffer.
std::uint64_t lzma2BlockSlotMemory(std::uint8_t prop, std::size_t largestBlock, std::uint64_t maxWindow);

class Lzma2BlockStream : public ByteStream {
public:
    // The packed stream is the archive's range [packOffset, packOffset + packSize).
    Lzma2BlockStream(std::shared_ptr<const ArchiveSource> source, std::uint64_t packOffset, std::uint64_t packSize,
                     std::uint8_t prop, std::uint64_t unpackSize, std::uint64_t maxWindow, Lzma2BlockPlan plan);
    // Stops the workers (a block being decoded stops within a step) and waits for them.
    ~Lzma2BlockStream() override;
    Lzma2BlockStream(const Lzma2BlockStream&) = delete;
    Lzma2BlockStream& operator=(const Lzma2BlockStream&) = delete;

    // Starts the workers; false when not one thread could be started.
    bool start();
    std::size_t read(std::uint8_t* out, std::size_t size) override;

private:
    enum class BlockState : std::uint8_t { Waiting, Decoded, Failed };
    struct Slot {
        std::unique_ptr<Lzma2Stream> decoder;
        WindowMemory output;
    };

    void work();
    bool decodeBlock(std::size_t block);
    std::size_t blockSize(std::size_t block) const;
    ByteStreamPtr blockInput(std::size_t block) const;
    void stopWorkers();

    std::shared_ptr<const ArchiveSource> source_;
    std::uint64_t packOffset_, packSize_, unpackSize_, remaining_;
    Lzma2BlockPlan plan_;
    std::vector<Slot> slots_;  // block b uses slot b % slots

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<BlockState> states_;
    std::size_t next_ = 0;      // the next block a worker takes
    std::size_t released_ = 0;  // blocks the reader has finished: their slots are free again
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;

    // The reader's position.
    std::size_t current_ = 0;
    std::size_t offsetInBlock_ = 0;
    bool blockReady_ = false;  // the current block's state was seen
    bool live_ = false;        // the current block is decoded by the reader itself
};

} // namespace velmora::kel
