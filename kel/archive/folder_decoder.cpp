// The coder graph of a folder, built from its main output backwards: an out stream belongs to
// one coder, whose in streams are bound to other coders' out streams or to pack streams.
#include "archive/folder_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "archive/lzma2_block_stream.h"
#include "archive/pack_stream.h"
#include "codec/bcj2_decoder.h"
#include "codec/branch_filters.h"
#include "codec/bzip2_decoder.h"
#include "codec/deflate_decoder.h"
#include "codec/lzma2_decoder.h"
#include "codec/lzma_decoder.h"
#include "common/kel_error.h"

namespace velmora::kel {
namespace {

// Bounds each coder's in and out stream counts, and the folder's totals, in validateFolder, which
// keeps the stream index vectors small.
constexpr std::uint32_t kMaxStreams = 64;
// A folder's windows together may exceed the largest dictionary by this much (the small call
// and jump streams beside a BCJ2 main stream); its tables and buffers may take as much again.
constexpr std::uint64_t kMemoryBesideWindow = 1u << 26;

// At most `size` bytes of another stream (the Copy coder).
class LimitStream : public ByteStream {
public:
    LimitStream(ByteStreamPtr input, std::uint64_t size) : input_(std::move(input)), left_(size) {}
    // Asks the input for at most min(size, left_) bytes. With left_ = 10 and size = 4096 only 10
    // are requested, and once left_ reaches zero the input is not read again, so nothing past
    // unpackSize is passed on.
    std::size_t read(std::uint8_t* out, std::size_t size) override {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, left_));
        if (want == 0) return 0;
        const std::size_t n = input_->read(out, want);
        left_ -= n;
        return n;
    }

private:
    ByteStreamPtr input_;
    std::uint64_t left_;
};

// Holds references to decodeFolder's arguments for one build. firstIn and firstOut map a coder to
// its stream indexes, and outUsed lets each out stream be built once, so a bind pair cycle is
// rejected instead of recursing through outStream and inStream without end.
struct GraphBuilder {
    const std::shared_ptr<const ArchiveSource>& source;
    const Folder& folder;
    const std::vector<std::uint64_t>& packOffsets;
    const std::vector<std::uint64_t>& packSizes;
    const std::u16string* password;
    const ReadLimits& limits;
    AesKeyCache& keys;
    const KeepGoing& keepGoing;
    unsigned threads;
    std::uint64_t folderBytes;  // what the folder's coders take (folderMemory)
    std::vector<std::uint32_t> firstIn, firstOut;  // first in/out stream index of each coder
    std::vector<bool> outUsed;

    // The archive's pack stream an in stream reads, when it reads one.
    std::optional<std::size_t> packOf(std::uint32_t in) const {
        // Position k in packedStreams names the in stream fed by the folder's k-th pack stream;
        // its archive-wide index is firstPackStream + k.
        for (std::size_t k = 0; k < folder.packedStreams.size(); ++k)
            if (folder.packedStreams[k] == in) return folder.firstPackStream + k;
        return std::nullopt;
    }

    ByteStreamPtr inStream(std::uint32_t in) {
        // A bind pair is checked before the pack streams, so an in stream fed by another coder is
        // built recursively through that coder's out stream.
        for (const auto& [boundIn, boundOut] : folder.bindPairs)
            if (boundIn == in) return outStream(boundOut);
        if (const auto pack = packOf(in)) return std::make_unique<PackStream>(source, packOffsets[*pack], packSizes[*pack]);
        corrupt("a coder input is not connected");
    }

    // An LZMA2 coder reading a pack stream of several blocks, decoded on worker threads; null
    // when one thread does it: a single block, no room for two blocks at once beside the
    // folder's memory, or headers that the one-thread decoder should meet (and report).
    ByteStreamPtr blockParallelLzma2(const Coder& coder, std::size_t pack, std::uint64_t unpackSize) {
        // Without a properties byte the one-thread path is taken, and makeCoder reports the
        // missing properties there.
        if (threads < 2 || coder.props.empty()) return nullptr;
        const std::uint64_t offset = packOffsets[pack], size = packSizes[pack];
        Lzma2BlockPlan plan;
        std::uint64_t slotMemory = 0, budget = 0;
        try {
            // Block headers are read straight from the source at the pack stream's offset; a bad
            // header throws KelError, which is caught below so that the one-thread decoder meets
            // it again and reports it.
            plan.blocks = findLzma2Blocks(
                [&](std::uint64_t at, std::uint8_t* out, std::size_t n) { source->readAt(offset + at, out, n); }, size,
                unpackSize);
            if (plan.blocks.size() < 2) return nullptr;
            // Never negative: folderMemory lets windows reach maxWindow + 2^26 and the rest 2^26,
            // and that sum is exactly the ceiling.
            budget = folderMemoryCeiling(limits) - folderBytes;
            std::uint64_t largest = 0;
            for (std::size_t b = 0; b < plan.blocks.size(); ++b) {
                // A block's unpacked length runs to the next block's offset, or to unpackSize for
                // the last one. With blocks at 0 and 4 MiB and unpackSize 6 MiB the lengths are 4
                // MiB and 2 MiB, so largest is 4 MiB.
                const std::uint64_t end = b + 1 < plan.blocks.size() ? plan.blocks[b + 1].unpackedOffset : unpackSize;
                largest = std::max(largest, end - plan.blocks[b].unpackedOffset);
            }
            if (largest >= budget) return nullptr;  // and so below SIZE_MAX
            plan.largestBlock = static_cast<std::size_t>(largest);
            slotMemory = lzma2BlockSlotMemory(coder.props[0], plan.largestBlock, limits.maxWindow);
        } catch (const KelError&) {
            return nullptr;
        }
        const std::uint64_t fit = budget / slotMemory;
        // One more slot than threads at most, no more slots than blocks, and only as many as the
        // budget holds. With 4 threads, 10 blocks and fit 3, slots is 3 and workers is min(4, 3) =
        // 3.
        plan.slots = static_cast<unsigned>(std::min<std::uint64_t>({threads + 1u, plan.blocks.size(), fit}));
        if (plan.slots < 2) return nullptr;
        plan.workers = std::min(threads, plan.slots);
        // Memory the system will not give for the slots leaves the stream to one thread.
        std::unique_ptr<Lzma2BlockStream> stream;
        try {
            // A KelError from the constructor also leaves the stream to one thread, like a failed
            // allocation.
            stream = std::make_unique<Lzma2BlockStream>(source, offset, size, coder.props[0], unpackSize,
                                                        limits.maxWindow, std::move(plan));
        } catch (const KelError&) {
            return nullptr;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        // When start fails the half-built stream is dropped here and the coder is built again the
        // ordinary way.
        if (!stream->start()) return nullptr;
        return stream;
    }

    ByteStreamPtr outStream(std::uint32_t out) {
        // outUsed is set before the coder's inputs are built, so a bind pair leading back to this
        // stream fails here.
        if (out >= outUsed.size() || outUsed[out]) corrupt("invalid coder bindings");
        outUsed[out] = true;
        std::size_t c = 0;
        while (c + 1 < folder.coders.size() && firstOut[c + 1] <= out) ++c;
        const Coder& coder = folder.coders[c];
        if (coder.outStreams != 1) fail(ErrorCode::UnsupportedMethod, "unsupported coder");
        // Only an LZMA2 coder whose single input comes straight from a pack stream can go
        // block-parallel; if blockParallelLzma2 returns null the ordinary stream below is built.
        if (coder.methodId == method::Lzma2 && coder.inStreams == 1)
            if (const auto pack = packOf(firstIn[c]))
                if (ByteStreamPtr blocks = blockParallelLzma2(coder, *pack, folder.unpackSizes[out])) return blocks;
        std::vector<ByteStreamPtr> inputs;
        // Inputs keep the coder's in stream order, which makeCoder relies on when it passes them
        // on by position, as for Bcj2.
        for (std::uint32_t k = 0; k < coder.inStreams; ++k) inputs.push_back(inStream(firstIn[c] + k));
        // Unpack sizes are indexed by out stream, and each coder here has exactly one out stream.
        return makeCoder(coder, std::move(inputs), folder.unpackSizes[out]);
    }

    ByteStreamPtr makeCoder(const Coder& coder, std::vector<ByteStreamPtr> inputs, std::uint64_t unpackSize) {
        const std::uint8_t* props = coder.props.data();
        const std::size_t propsSize = coder.props.size();
        // Checked here as well as in folderSupported, because decodeFolder can be reached for a
        // folder that was not screened.
        auto expectInputs = [&](std::size_t n) {
            if (inputs.size() != n) fail(ErrorCode::UnsupportedMethod, "unsupported coder layout");
        };
        auto branch = [&](BranchKind kind) -> ByteStreamPtr {
            expectInputs(1);
            // The short and long method IDs of one architecture share a BranchKind and differ only
            // in their properties, which the converter receives.
            return std::make_unique<FilterStream>(std::move(inputs[0]), makeBranchConverter(kind, props, propsSize));
        };
        switch (coder.methodId) {
        case method::Copy:
            expectInputs(1);
            return std::make_unique<LimitStream>(std::move(inputs[0]), unpackSize);
        case method::Lzma:
            expectInputs(1);
            return std::make_unique<LzmaStream>(std::move(inputs[0]), props, propsSize, unpackSize, limits.maxWindow);
        case method::Lzma2:
            expectInputs(1);
            if (propsSize < 1) corrupt("LZMA2 properties are missing");
            return std::make_unique<Lzma2Stream>(std::move(inputs[0]), props, propsSize, unpackSize, limits.maxWindow);
        case method::Bcj:
        case method::X86: return branch(BranchKind::X86);
        case method::Arm64: return branch(BranchKind::Arm64);
        case method::Arm:
        case method::ArmLong: return branch(BranchKind::Arm);
        case method::ArmThumb:
        case method::ArmThumbLong: return branch(BranchKind::ArmThumb);
        case method::PowerPc:
        case method::PowerPcLong: return branch(BranchKind::PowerPc);
        case method::Sparc:
        case method::SparcLong: return branch(BranchKind::Sparc);
        case method::Delta:
            expectInputs(1);
            return std::make_unique<FilterStream>(std::move(inputs[0]), makeDeltaConverter(props, propsSize));
        case method::Deflate:
        case method::Deflate64:
            expectInputs(1);
            return std::make_unique<DeflateStream>(std::move(inputs[0]), unpackSize, coder.methodId == method::Deflate64);
        case method::BZip2:
            expectInputs(1);
            return std::make_unique<BZip2Stream>(std::move(inputs[0]), unpackSize);
        case method::Bcj2:
            expectInputs(4);
            return std::make_unique<Bcj2Stream>(std::move(inputs[0]), std::move(inputs[1]), std::move(inputs[2]),
                                                std::move(inputs[3]), unpackSize);
        case method::Aes: {
            expectInputs(1);
            // A missing password is reported with the same code as a wrong one.
            if (password == nullptr) fail(ErrorCode::WrongPassword, "a password is needed");
            const AesCoderProperties p = parseAesProperties(props, propsSize);
            // The key comes from the archive's cache; derivation is bounded by maxKeyCyclesPower
            // and consults keepGoing while it runs.
            return std::make_unique<AesDecryptStream>(std::move(inputs[0]), keys.key(p, *password, limits.maxKeyCyclesPower, keepGoing), p.iv);
        }
        default: fail(ErrorCode::UnsupportedMethod, "unsupported compression method");
        }
    }
};

} // namespace

bool Folder::encrypted() const {
    return std::any_of(coders.begin(), coders.end(), [](const Coder& c) { return c.methodId == method::Aes; });
}

// Walks the coders as decodeFolder does, tracking each coder's first out stream, so each window is
// sized against the unpack size that coder produces.
FolderMemory folderMemory(const Folder& folder, const ReadLimits& limits) {
    constexpr std::uint64_t kBuffer = (1u << 16) + 64;  // a coder's input or output buffer
    FolderMemory m;
    std::uint32_t out = 0;
    for (const Coder& c : folder.coders) {
        // A folder whose unpack sizes are short counts its window with unpack size zero here.
        const std::uint64_t unpackSize = out < folder.unpackSizes.size() ? folder.unpackSizes[out] : 0;
        out += c.outStreams;
        const std::uint8_t* props = c.props.data();
        switch (c.methodId) {
        case method::Copy: break;
        case method::Lzma: {
            const LzmaProperties p = parseLzmaProperties(props, c.props.size());
            m.windows += lzmaWindowSize(p.dictionarySize, unpackSize, limits.maxWindow);
            m.other += lzmaTableBytes(p.lc, p.lp) + kBuffer;
            break;
        }
        case method::Lzma2:
            if (c.props.empty()) corrupt("LZMA2 properties are missing");
            m.windows += lzmaWindowSize(lzma2DictionarySize(props[0]), unpackSize, limits.maxWindow);
            // LZMA2 keeps lc + lp at most 4, so tables for lc 4 and lp 0 are the largest it can
            // need; it gets two buffers.
            m.other += lzmaTableBytes(4, 0) + 2 * kBuffer;   // LZMA2: lc + lp at most 4
            break;
        case method::Bcj2: m.other += 4 * kBuffer; break;
        // 900000 * 4 = 3,600,000 bytes for the largest block's sort vector, plus an input and an
        // output buffer.
        case method::BZip2: m.other += 900000 * 4 + 2 * kBuffer; break;  // the block and its sort vector
        case method::Deflate:
        case method::Deflate64: m.other += 6 * kBuffer; break;  // window, input and code tables
        default: m.other += kBuffer; break;
        }
    }
    // kMemoryBesideWindow is 2^26 = 67,108,864 bytes; windows may exceed maxWindow by that much,
    // and everything else is held to it alone.
    if (m.windows > limits.maxWindow + kMemoryBesideWindow || m.other > kMemoryBesideWindow)
        fail(ErrorCode::LimitExceeded, "the folder needs too much memory");
    return m;
}

// maxWindow + 2 * 2^26, the most any folder that passes folderMemory can total; blockParallelLzma2
// shares what is left with its block slots.
std::uint64_t folderMemoryCeiling(const ReadLimits& limits) { return limits.maxWindow + 2 * kMemoryBesideWindow; }

bool folderSupported(const Folder& folder) {
    // Mirrors makeCoder's input counts: one out stream per coder, four in streams for Bcj2 and one
    // for every other method listed.
    return std::all_of(folder.coders.begin(), folder.coders.end(), [](const Coder& c) {
        if (c.outStreams != 1) return false;
        switch (c.methodId) {
        case method::Bcj2: return c.inStreams == 4;
        case method::Copy: case method::Delta: case method::X86: case method::PowerPc: case method::Arm:
        case method::ArmThumb: case method::Sparc: case method::Arm64: case method::Lzma2: case method::Lzma:
        case method::Bcj: case method::PowerPcLong: case method::ArmLong: case method::ArmThumbLong:
        case method::SparcLong: case method::Deflate: case method::Deflate64: case method::BZip2: case method::Aes:
            return c.inStreams == 1;
        default: return false;
        }
    });
}

void validateFolder(Folder& folder) {
    std::uint32_t totalIn = 0, totalOut = 0;
    for (const Coder& c : folder.coders) {
        // Zero streams on a coder would make its firstIn or firstOut equal its neighbour's and
        // break the owner search in outStream.
        if (c.inStreams == 0 || c.outStreams == 0 || c.inStreams > kMaxStreams || c.outStreams > kMaxStreams)
            corrupt("invalid coder stream counts");
        totalIn += c.inStreams;
        totalOut += c.outStreams;
    }
    if (folder.coders.empty() || totalIn > kMaxStreams || totalOut > kMaxStreams) corrupt("invalid folder");
    // Every out stream but one is bound to an in stream; the single unbound one becomes the main
    // output.
    if (folder.bindPairs.size() != totalOut - 1) corrupt("invalid folder");
    if (folder.unpackSizes.size() != totalOut) corrupt("invalid folder");
    std::vector<bool> inBound(totalIn), outBound(totalOut);
    for (const auto& [in, out] : folder.bindPairs) {
        // Each in and each out stream may appear in at most one bind pair.
        if (in >= totalIn || out >= totalOut || inBound[in] || outBound[out]) corrupt("invalid coder bindings");
        inBound[in] = outBound[out] = true;
    }
    for (std::uint32_t in : folder.packedStreams) {
        // A pack stream takes an in stream that no bind pair feeds, and no in stream takes two
        // pack streams.
        if (in >= totalIn || inBound[in]) corrupt("invalid packed stream binding");
        inBound[in] = true;
    }
    if (std::find(inBound.begin(), inBound.end(), false) != inBound.end()) corrupt("a coder input is not connected");
    // With totalOut - 1 distinct bound out streams, exactly one is left unbound, and that one is
    // found here.
    folder.mainOutStream = static_cast<std::uint32_t>(std::find(outBound.begin(), outBound.end(), false) - outBound.begin());
}

ByteStreamPtr decodeFolder(const std::shared_ptr<const ArchiveSource>& source, const Folder& folder,
                           const std::vector<std::uint64_t>& packOffsets, const std::vector<std::uint64_t>& packSizes,
                           const std::u16string* password, const ReadLimits& limits, AesKeyCache& keys,
                           const KeepGoing& keepGoing, unsigned threads) {
    // Computed first so that a folder over the limits throws LimitExceeded before any coder stream
    // is built.
    const std::uint64_t folderBytes = folderMemory(folder, limits).total();
    GraphBuilder g{source, folder, packOffsets, packSizes, password, limits, keys, keepGoing, threads, folderBytes, {}, {}, {}};
    std::uint32_t in = 0, out = 0;
    // Prefix sums of the coders' stream counts: in counts {4, 1, 1} give firstIn {0, 4, 5}.
    for (const Coder& c : folder.coders) {
        g.firstIn.push_back(in);
        g.firstOut.push_back(out);
        in += c.inStreams;
        out += c.outStreams;
    }
    g.outUsed.assign(out, false);
    // The graph is built backwards from the main output, so only coders it reaches are created.
    return g.outStream(folder.mainOutStream);
}

} // namespace velmora::kel
