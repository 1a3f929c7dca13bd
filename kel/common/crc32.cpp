// Slicing-by-8 (eight tables fold eight input bytes per step), and on x86 processors with
// carry-less multiplication, folding of 64-byte blocks (four times the table's speed): chosen
// once at run time, the tables then finish the last bytes.
#include "common/crc32.h"

#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KEL_CRC_FOLDING 1
#include <immintrin.h>
#endif

namespace velmora::kel {
namespace {

struct CrcTables {
    std::uint32_t t[8][256];
    CrcTables() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            t[0][i] = c;
        }
        for (std::uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
};

const CrcTables& tables() {
    static const CrcTables instance;
    return instance;
}

// c is the running (inverted) state.
std::uint32_t tableUpdate(std::uint32_t c, const std::uint8_t* p, std::size_t size) {
    const auto& t = tables().t;
    for (; size >= 8; size -= 8, p += 8) {
        std::uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= c;  // little-endian hosts only (x86 and ARM targets of this project)
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
            t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    for (; size > 0; --size, ++p) c = (c >> 8) ^ t[0][(c ^ *p) & 0xFF];
    return c;
}

#ifdef KEL_CRC_FOLDING
#define KEL_CRC_TARGET __attribute__((target("pclmul,sse4.1")))

KEL_CRC_TARGET inline __m128i load(const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// A lane moved on by the distance the constants k stand for, added to the data there.
KEL_CRC_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// Folding for the reflected polynomial: each 128-bit lane is multiplied by x^(distance) mod P
// (the constants) and added to the data that distance further on, until one lane remains; a
// Barrett reduction then gives the 32-bit remainder. size: a multiple of 16, at least 64.
KEL_CRC_TARGET std::uint32_t foldUpdate(std::uint32_t c, const std::uint8_t* p, std::size_t size) {
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);  // 512 and 576 bits on
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);  // 128 and 192 bits on
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);  // Barrett: mu (high), P (low)
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64;
    size -= 64;
    for (; size >= 64; size -= 64, p += 64) {
        x1 = fold(x1, k1k2, load(p));
        x2 = fold(x2, k1k2, load(p + 16));
        x3 = fold(x3, k1k2, load(p + 32));
        x4 = fold(x4, k1k2, load(p + 48));
    }
    x1 = fold(x1, k3k4, x2);
    x1 = fold(x1, k3k4, x3);
    x1 = fold(x1, k3k4, x4);
    for (; size >= 16; size -= 16, p += 16) x1 = fold(x1, k3k4, load(p));

    // 128 bits to 64, 64 to 32, then the Barrett reduction.
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k3k4, 0x10), _mm_srli_si128(x1, 8));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00), _mm_srli_si128(x1, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool canFold() {
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    }();
    return supported;
}
#endif

} // namespace

std::uint32_t crc32Update(std::uint32_t crc, const std::uint8_t* p, std::size_t size) {
    std::uint32_t c = ~crc;
#ifdef KEL_CRC_FOLDING
    if (size >= 64 && canFold()) {
        const std::size_t blocks = size & ~std::size_t(15);
        c = foldUpdate(c, p, blocks);
        p += blocks;
        size -= blocks;
    }
#endif
    return ~tableUpdate(c, p, size);
}

std::uint32_t crc32Tables(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    return ~tableUpdate(~crc, data, size);
}

} // namespace velmora::kel
