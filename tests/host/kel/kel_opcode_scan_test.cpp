// The x86 opcode scanners of the branch converters against a byte-by-byte search: opcodes at
// every position of a sixteen-byte block, a 0F prefix in one block and its 8x in the next,
// and ranges that end inside a block.
#include <gtest/gtest.h>

#include <vector>

#include "codec/opcode_scan.h"

using namespace velmora::kel;

namespace {

std::size_t slowCallOrJump(const std::vector<std::uint8_t>& d, std::size_t from, std::size_t end) {
    while (from < end && (d[from] & 0xFE) != 0xE8) ++from;
    return from;
}

std::size_t slowBranch(const std::vector<std::uint8_t>& d, std::size_t from, std::size_t end) {
    while (from < end && (d[from] & 0xFE) != 0xE8 && !(d[from - 1] == 0x0F && (d[from] & 0xF0) == 0x80)) ++from;
    return from;
}

} // namespace

TEST(KelOpcodeScan, FindsWhatAByteLoopFinds) {
    // Bytes near the opcodes (E7, EA, 0E, 7F, 90) so a loose mask would stop too early.
    const std::uint8_t near[] = {0xE7, 0xEA, 0x0E, 0x7F, 0x90, 0x10, 0x8F, 0x70};
    for (std::size_t at = 1; at < 40; ++at) {
        struct Case {
            std::vector<std::uint8_t> opcode;  // placed so that its last byte is at `at`
        };
        const Case cases[] = {{{0xE8}}, {{0xE9}}, {{0x0F, 0x80}}, {{0x0F, 0x8F}}, {{0x0F, 0x7F}}, {{0x0E, 0x85}}};
        for (const Case& c : cases) {
            std::vector<std::uint8_t> d(64);
            for (std::size_t i = 0; i < d.size(); ++i) d[i] = near[i % 8];
            for (std::size_t k = 0; k < c.opcode.size(); ++k) d[at + 1 - c.opcode.size() + k] = c.opcode[k];
            for (std::size_t end : {at, at + 1, std::size_t(48), d.size()}) {
                for (std::size_t from : {std::size_t(1), std::size_t(3), at}) {
                    if (from > end) continue;
                    EXPECT_EQ(findCallOrJump(d.data(), from, end), slowCallOrJump(d, from, end)) << at << " " << end;
                    EXPECT_EQ(findBranchOpcode(d.data(), from, end), slowBranch(d, from, end))
                        << at << " " << end << " " << from << " " << int(c.opcode.back());
                }
            }
        }
    }
}
