// An LZMA2 folder of several blocks (7zz with two threads cuts its stream into blocks that each
// reset the dictionary) decoded on several threads: its reader must get the bytes, and for
// damaged data the failure, in the same read call as from the one-thread decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "archive/archive.h"
#include "archive/lzma2_block_stream.h"
#include "codec/lzma2_decoder.h"
#include "common/kel_error.h"
#include "kel_test_support.h"

using namespace kel_test;
using namespace velmora::kel;

namespace {

constexpr std::size_t kPackStart = 32;  // the one folder's pack stream follows the start header

// Everything a reader of folder 0 gets in reads of `step` bytes: the bytes until the end or
// the failure, and the failure's code.
struct Reading {
    std::string bytes;
    ErrorCode error = ErrorCode::None;
    bool blocks = false;  // the stream decoded its blocks on worker threads
};

Reading readFolder(const std::string& archive, unsigned threads, std::size_t step) {
    Reading r;
    PasswordChain passwords([] { return std::nullopt; });
    try {
        SevenZipArchive parsed(std::make_shared<MemorySource>(reinterpret_cast<const std::uint8_t*>(archive.data()),
                                                              archive.size()),
                               passwords);
        ByteStreamPtr stream = parsed.openFolder(0, nullptr, {}, threads);
        r.blocks = dynamic_cast<Lzma2BlockStream*>(stream.get()) != nullptr;
        std::string buffer(step, '\0');
        while (const std::size_t n = stream->read(reinterpret_cast<std::uint8_t*>(buffer.data()), step))
            r.bytes.append(buffer, 0, n);
    } catch (const KelError& e) {
        r.error = e.code();
    }
    return r;
}

class KelLzma2Blocks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        // Lines of words and numbers: compressible, but not so much that a block is tiny.
        std::mt19937 random(7);
        const char* words[] = {"alpha", "beta", "gamma", "delta", "file", "line", "value", "count", "node", "path"};
        while (text_.size() < 6'000'000) {
            for (int w = 0, n = 2 + random() % 7; w < n; ++w) text_ += std::string(words[random() % 10]) + ' ';
            text_ += std::to_string(random() % 100000) + '\n';
        }
        writeFile(dir_->path() / "text.txt", text_);
        EXPECT_TRUE(sevenZip(dir_->path(), "a -mx1 -mmt2 a.7z text.txt"));
        archive_ = readFile(dir_->path() / "a.7z");
        PasswordChain passwords([] { return std::nullopt; });
        SevenZipArchive parsed(openFileSource(*dir_ / "a.7z"), passwords);
        blocks_ = findLzma2Blocks(
            [](std::uint64_t at, std::uint8_t* out, std::size_t n) { std::memcpy(out, archive_.data() + kPackStart + at, n); },
            parsed.folderPackedSize(0), text_.size());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static TempDir* dir_;
    static std::string text_, archive_;
    static std::vector<Lzma2Block> blocks_;
};
TempDir* KelLzma2Blocks::dir_ = nullptr;
std::string KelLzma2Blocks::text_, KelLzma2Blocks::archive_;
std::vector<Lzma2Block> KelLzma2Blocks::blocks_;

TEST_F(KelLzma2Blocks, SameBytesAsOneThread) {
    ASSERT_GE(blocks_.size(), 4u);
    for (std::size_t b = 1; b < blocks_.size(); ++b) {
        const std::uint8_t control = static_cast<std::uint8_t>(archive_[kPackStart + blocks_[b].packedOffset]);
        EXPECT_TRUE(control == 1 || control >= 0xE0) << b;  // each block starts with a dictionary reset
    }
    EXPECT_FALSE(readFolder(archive_, 1, 1 << 20).blocks);
    for (unsigned threads : {2u, 3u})
        for (std::size_t step : {std::size_t(1) << 20, std::size_t(100003)}) {
            const Reading r = readFolder(archive_, threads, step);
            EXPECT_TRUE(r.blocks);
            EXPECT_EQ(r.error, ErrorCode::None);
            EXPECT_TRUE(r.bytes == text_) << threads << " threads, reads of " << step;
        }
}

// Damage in the third or fourth block, in its data or in a chunk header the walk reads: the
// bytes before the failure and the failure are the one-thread decoder's, whatever the reads.
TEST_F(KelLzma2Blocks, DamageInALaterBlockFailsInTheSameRead) {
    ASSERT_GE(blocks_.size(), 4u);
    struct Case {
        const char* what;
        std::size_t block;
        std::size_t offset;  // from the block's first chunk header
        int change;          // added to the byte; 256 + n sets it to n
    };
    const Case cases[] = {
        {"flipped compressed data", 3, 600, 0x5A},
        {"a control byte no chunk has", 3, 0, 256 + 3},
        {"an end marker where a block starts", 2, 0, 256},
        {"a packed size one too large", 3, 3, 1},
        // State and properties reset only: the walk joins the block to the one before, whose
        // last byte then steers the first literal.
        {"a block start that keeps the dictionary", 2, 0, -0x20},
    };
    for (const Case& c : cases) {
        std::string damaged = archive_;
        char& byte = damaged[kPackStart + blocks_[c.block].packedOffset + c.offset];
        if (c.change >= 256) {
            byte = static_cast<char>(c.change - 256);
        } else if (c.offset == 600) {
            for (int k = 0; k < 8; ++k) (&byte)[k] = static_cast<char>((&byte)[k] ^ c.change);
        } else {
            byte = static_cast<char>(static_cast<std::uint8_t>(byte) + c.change);
        }
        for (std::size_t step : {std::size_t(65536), (std::size_t(1) << 20) + 7}) {
            const Reading single = readFolder(damaged, 1, step);
            const Reading parallel = readFolder(damaged, 3, step);
            EXPECT_TRUE(parallel.blocks) << c.what;
            EXPECT_EQ(single.error, ErrorCode::CorruptArchive) << c.what;
            EXPECT_EQ(parallel.error, single.error) << c.what << ", reads of " << step;
            EXPECT_EQ(parallel.bytes.size(), single.bytes.size()) << c.what << ", reads of " << step;
            EXPECT_TRUE(parallel.bytes == single.bytes) << c.what;
        }
    }
}

} // namespace
