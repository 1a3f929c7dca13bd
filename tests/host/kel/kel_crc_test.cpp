// CRC-32: the known check value, and the folding path against the tables over lengths around
// its block sizes, unaligned starts and a CRC continued piece by piece.
#include <gtest/gtest.h>

#include "common/crc32.h"
#include "kel_test_support.h"

using namespace velmora::kel;

TEST(KelCrc, CheckValue) {
    const std::string s = "123456789";
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    EXPECT_EQ(crc32(p, s.size()), 0xCBF43926u);
    EXPECT_EQ(crc32Tables(0, p, s.size()), 0xCBF43926u);
}

TEST(KelCrc, FoldingMatchesTheTables) {
    const std::string data = kel_test::noise(70000, 7);
    const auto* base = reinterpret_cast<const std::uint8_t*>(data.data());
    const std::size_t sizes[] = {0, 15, 63, 64, 65, 79, 80, 127, 128, 129, 191, 255, 256, 1000, 4096, 65537, 69990};
    for (std::size_t offset : {0, 1, 7}) {
        for (std::size_t size : sizes) {
            EXPECT_EQ(crc32(base + offset, size), crc32Tables(0, base + offset, size)) << offset << " " << size;
            // Continued in two pieces, the first of an odd length.
            const std::size_t cut = size / 3 | 1;
            if (cut < size) {
                EXPECT_EQ(crc32Update(crc32(base + offset, cut), base + offset + cut, size - cut),
                          crc32Tables(0, base + offset, size))
                    << offset << " " << size;
            }
        }
    }
}
