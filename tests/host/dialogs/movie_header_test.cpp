// Flash movie headers: the frame rectangle's bit fields in stored, zlib and LZMA movies, and the
// files that must not size a frame (cut short, damaged, not a movie, absurd sizes).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/movie_header.h"

using namespace velmora::dialogs;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A stored movie's first bytes: the signature, then the rectangle with fields of the given width.
Bytes storedMovie(unsigned width, std::vector<std::int32_t> fields) {
    std::string bits;
    for (int i = 4; i >= 0; --i) bits += ((width >> i) & 1) ? '1' : '0';
    for (std::int32_t field : fields)
        for (int i = static_cast<int>(width) - 1; i >= 0; --i) bits += ((static_cast<std::uint32_t>(field) >> i) & 1) ? '1' : '0';
    Bytes out = {'F', 'W', 'S', 10, 0x40, 0, 0, 0};
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        std::uint8_t byte = 0;
        for (std::size_t b = 0; b < 8; ++b) byte = static_cast<std::uint8_t>(byte << 1 | (i + b < bits.size() && bits[i + b] == '1'));
        out.push_back(byte);
    }
    return out;
}

// The same 550 x 400 pixel movie (11000 x 8000 twips), compressed with zlib and with LZMA.
const Bytes kZlibMovie = {
    0x43, 0x57, 0x53, 0x0a, 0x43, 0x00, 0x00, 0x00, 0x78, 0xda, 0xab, 0x60, 0x60, 0x8d, 0x67, 0x60, 0xe0, 0x5f,
    0xc0, 0xc0, 0x20, 0xc1, 0xc8, 0xe0, 0x00, 0x86, 0x0c, 0x8c, 0x4c, 0xcc, 0x2c, 0xac, 0x6c, 0xec, 0x1c, 0x9c,
    0x5c, 0xdc, 0x3c, 0xbc, 0x7c, 0xfc, 0x02, 0x82, 0x42, 0xc2, 0x22, 0xa2, 0x62, 0xe2, 0x12, 0x92, 0x52, 0xd2,
    0x32, 0xb2, 0x72, 0xf2, 0x0a, 0x8a, 0x4a, 0xca, 0x2a, 0xaa, 0x6a, 0xea, 0x00, 0xa4, 0xcf, 0x05, 0x71};
const Bytes kLzmaMovie = {
    0x5a, 0x57, 0x53, 0x0d, 0x43, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00, 0x5d, 0x00, 0x00, 0x01, 0x00, 0x00,
    0x3b, 0xff, 0xfc, 0xa6, 0x14, 0x16, 0x5a, 0x7b, 0xf0, 0x5a, 0x10, 0x8b, 0x38, 0xcd, 0x8f, 0xfe, 0x8e, 0x22,
    0xf8, 0x85, 0xf4, 0x89, 0xed, 0x34, 0x13, 0xeb, 0xbf, 0x00, 0xd8, 0xcd, 0x41, 0x02, 0xd1, 0xb6, 0xd8, 0x6e,
    0xd1, 0xd9, 0xbe, 0x80, 0xf8, 0x27, 0x77, 0x7b, 0xc8, 0x56, 0xfb, 0x06, 0xe2, 0x19, 0xd5, 0xf0, 0x81, 0x1f,
    0xcc, 0x51, 0x37, 0xff, 0xfe, 0xca, 0xf8, 0x00};

Bytes cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

} // namespace

TEST(MovieHeader, FramesOfStoredAndCompressedMovies) {
    struct Case {
        const char* what;
        Bytes head;
        int width, height;   // 0: no size
    };
    const Case cases[] = {
        {"stored", storedMovie(15, {0, 11000, 0, 8000}), 550, 400},
        {"zlib", kZlibMovie, 550, 400},
        {"lzma", kLzmaMovie, 550, 400},
        // Fields of odd widths straddle bytes; twips round down to whole pixels.
        {"13-bit fields", storedMovie(13, {0, 4000, 0, 2019}), 200, 100},
        {"31-bit fields", storedMovie(31, {0, 20 * 800, 0, 20 * 600}), 800, 600},
        {"a frame larger than any screen", storedMovie(31, {0, 0x3FFFFFFF, 0, 0x3FFFFFFF}), 0, 0},
        {"negative edges", storedMovie(16, {-200, -20, -200, -20}), 0, 0},
        {"no field width", storedMovie(0, {0, 0, 0, 0}), 0, 0},
    };
    for (const Case& c : cases) {
        const auto frame = ReadMovieFrame(c.head);
        ASSERT_TRUE(frame) << c.what;
        const auto size = MoviePixelSize(*frame);
        EXPECT_EQ(size ? size->width : 0, c.width) << c.what;
        EXPECT_EQ(size ? size->height : 0, c.height) << c.what;
    }
    const auto negative = ReadMovieFrame(storedMovie(16, {-200, -20, -200, -20}));
    EXPECT_EQ(negative->xMin, -200);
    EXPECT_EQ(negative->yMax, -20);
}

TEST(MovieHeader, HeadersThatGiveNoFrame) {
    Bytes badZlibHeader = kZlibMovie;
    badZlibHeader[9] ^= 0x01;   // the header check no longer divides by 31
    Bytes damagedLzma = kLzmaMovie;
    damagedLzma[12] = 0xFF;     // property byte out of range
    struct Case {
        const char* what;
        Bytes head;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not a movie", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0}},
        {"signature only", {'F', 'W', 'S', 10, 0x40, 0, 0, 0}},
        {"rectangle cut short", cut(storedMovie(15, {0, 11000, 0, 8000}), 12)},
        {"zlib stream cut short", cut(kZlibMovie, 14)},
        {"zlib header damaged", badZlibHeader},
        {"lzma properties damaged", damagedLzma},
        {"lzma stream cut short", cut(kLzmaMovie, 19)},
    };
    for (const Case& c : cases) EXPECT_FALSE(ReadMovieFrame(c.head)) << c.what;
}
