// Workers take blocks in order, each into the slot of the block `slots` before it, once the
// reader has released that block; the reader waits for its current block, copies from the
// slot's output and releases it at its end.
#include "archive/lzma2_block_stream.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "archive/pack_stream.h"
#include "common/kel_error.h"

namespace velmora::kel {
namespace {
// Bytes a worker decodes between looks at the stop flag.
constexpr std::size_t kStep = 1u << 20;
} // namespace

std::uint64_t lzma2BlockSlotMemory(std::uint8_t prop, std::size_t largestBlock, std::uint64_t maxWindow) {
    constexpr std::uint64_t kChunkBuffer = (1u << 16) + LzmaCore::kInputPadding;
    // LZMA2 allows lc + lp of at most 4.
    return lzmaWindowSize(lzma2DictionarySize(prop), largestBlock, maxWindow) + LzmaCore::kCopySlack +
           lzmaTableBytes(4, 0) + kChunkBuffer + largestBlock;
}

Lzma2BlockStream::Lzma2BlockStream(std::shared_ptr<const ArchiveSource> source, std::uint64_t packOffset,
                                   std::uint64_t packSize, std::uint8_t prop, std::uint64_t unpackSize,
                                   std::uint64_t maxWindow, Lzma2BlockPlan plan)
    : source_(std::move(source)), packOffset_(packOffset), packSize_(packSize), unpackSize_(unpackSize),
      remaining_(unpackSize), plan_(std::move(plan)), slots_(plan_.slots), states_(plan_.blocks.size(), BlockState::Waiting) {
    for (Slot& slot : slots_) {
        slot.decoder = std::make_unique<Lzma2Stream>(nullptr, &prop, 1, plan_.largestBlock, maxWindow);
        slot.output = WindowMemory(plan_.largestBlock);
    }
}

Lzma2BlockStream::~Lzma2BlockStream() { stopWorkers(); }

void Lzma2BlockStream::stopWorkers() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
}

bool Lzma2BlockStream::start() {
    try {
        for (unsigned t = 0; t < plan_.workers; ++t) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // Fewer threads than planned still decode every block.
    }
    return !workers_.empty();
}

std::size_t Lzma2BlockStream::blockSize(std::size_t block) const {
    const std::uint64_t end = block + 1 < plan_.blocks.size() ? plan_.blocks[block + 1].unpackedOffset : unpackSize_;
    return static_cast<std::size_t>(end - plan_.blocks[block].unpackedOffset);
}

// A block's decoder reads on to the end of the packed stream, as the one-thread decoder would.
ByteStreamPtr Lzma2BlockStream::blockInput(std::size_t block) const {
    const std::uint64_t at = plan_.blocks[block].packedOffset;
    return std::make_unique<PackStream>(source_, packOffset_ + at, packSize_ - at);
}

void Lzma2BlockStream::work() {
    for (;;) {
        std::size_t block = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || next_ >= states_.size() || next_ < released_ + slots_.size(); });
            if (stop_ || next_ >= states_.size()) return;
            block = next_++;
        }
        const bool decoded = decodeBlock(block);
        {
            std::lock_guard lock(mutex_);
            states_[block] = decoded ? BlockState::Decoded : BlockState::Failed;
        }
        changed_.notify_all();
    }
}

// Any failure (damaged data, no memory, a stop) leaves the block to the reader.
bool Lzma2BlockStream::decodeBlock(std::size_t block) {
    Slot& slot = slots_[block % slots_.size()];
    const std::size_t size = blockSize(block);
    try {
        slot.decoder->restart(blockInput(block), size);
        for (std::size_t done = 0; done < size;) {
            if (stop_) return false;
            const std::size_t step = std::min(size - done, kStep);
            if (readFully(*slot.decoder, slot.output.data() + done, step) != step) return false;
            done += step;
        }
        return true;
    } catch (...) {
        return false;
    }
}

std::size_t Lzma2BlockStream::read(std::uint8_t* out, std::size_t size) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining_));
    std::size_t produced = 0;
    while (produced < want) {
        if (offsetInBlock_ == blockSize(current_)) {
            {
                std::lock_guard lock(mutex_);
                ++released_;
            }
            changed_.notify_all();
            ++current_;
            offsetInBlock_ = 0;
            blockReady_ = live_ = false;
        }
        Slot& slot = slots_[current_ % slots_.size()];
        if (!blockReady_) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return states_[current_] != BlockState::Waiting; });
            blockReady_ = true;
            if (states_[current_] == BlockState::Failed) {
                // The worker is done with the slot: decode the block here, where its error
                // (if it is one) reaches the reader in the read the one-thread decoder fails in.
                lock.unlock();
                slot.decoder->restart(blockInput(current_), blockSize(current_));
                live_ = true;
            }
        }
        const std::size_t n = std::min(want - produced, blockSize(current_) - offsetInBlock_);
        if (live_) {
            if (readFully(*slot.decoder, out + produced, n) != n) corrupt("LZMA2 stream ends before its declared size");
        } else {
            std::memcpy(out + produced, slot.output.data() + offsetInBlock_, n);
        }
        produced += n;
        offsetInBlock_ += n;
    }
    remaining_ -= produced;
    return produced;
}

} // namespace velmora::kel
