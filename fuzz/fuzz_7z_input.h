// What the 7z fuzz targets share: the header checksums recomputed over a mutated archive (for
// inputs whose last byte is odd, so mutations reach the parser instead of stopping at the
// checksum), small reader limits, and the passwords they offer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "common/crc32.h"

namespace velmora::fuzz {

inline std::uint64_t le64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

inline void putLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The input as archive bytes: with the start header and next header checksums made to match
// when its last byte is odd.
inline std::vector<std::uint8_t> archiveBytes(const std::uint8_t* input, std::size_t size) {
    std::vector<std::uint8_t> a(input, input + size);
    if (size == 0 || !(input[size - 1] & 1) || a.size() < 32) return a;
    const std::uint64_t offset = le64(&a[12]), headerSize = le64(&a[20]);
    if (offset < a.size() - 32 && headerSize <= a.size() - 32 - offset)
        putLe32(&a[28], kel::crc32(&a[32 + offset], static_cast<std::size_t>(headerSize)));
    putLe32(&a[8], kel::crc32(&a[12], 20));
    return a;
}

// Small allocations and cheap key derivations.
inline kel::ReadLimits fuzzLimits() {
    kel::ReadLimits limits;
    limits.maxWindow = 1u << 24;
    limits.maxHeaderSize = 1u << 20;
    limits.maxKeyCyclesPower = 19;
    limits.maxEntries = 1u << 16;
    return limits;
}

// "secret" (the seeds' password), then a wrong one, then no more.
inline kel::PasswordSupplier fuzzPasswords() {
    auto offered = std::make_shared<int>(0);
    return [offered]() -> std::optional<std::u16string> {
        if (*offered >= 2) return std::nullopt;
        return std::u16string(++*offered == 1 ? u"secret" : u"wrong");
    };
}

} // namespace velmora::fuzz
