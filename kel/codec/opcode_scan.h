// Finding the x86 branch opcodes the branch converters act on, sixteen bytes at a time where
// the processor has SSE2: in executable code most bytes are none of them, and a byte-by-byte
// loop spends its time on those.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/inline.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora::kel {

// CALL (E8) or JMP (E9) with a 32-bit displacement.
KEL_INLINE bool isCallOrJump(std::uint8_t b) { return (b & 0xFE) == 0xE8; }

// The first index in [from, end) holding E8 or E9; end when there is none.
KEL_INLINE std::size_t findCallOrJump(const std::uint8_t* p, std::size_t from, std::size_t end) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi8(static_cast<char>(0xFE));
    const __m128i op = _mm_set1_epi8(static_cast<char>(0xE8));
    for (; i + 16 <= end; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, low), op)));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    while (i < end && !isCallOrJump(p[i])) ++i;
    return i;
}

// E8, E9, or a conditional near jump (0F 80..8F) ending at this byte, given the byte before.
KEL_INLINE bool isBranchOpcode(std::uint8_t prev, std::uint8_t b) {
    return isCallOrJump(b) || (prev == 0x0F && (b & 0xF0) == 0x80);
}

// The first index in [from, end) where isBranchOpcode(p[i - 1], p[i]) holds; from >= 1.
KEL_INLINE std::size_t findBranchOpcode(const std::uint8_t* p, std::size_t from, std::size_t end) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi8(static_cast<char>(0xFE));
    const __m128i call = _mm_set1_epi8(static_cast<char>(0xE8));
    const __m128i high = _mm_set1_epi8(static_cast<char>(0xF0));
    const __m128i jcc = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i escape = _mm_set1_epi8(0x0F);
    for (; i + 16 <= end; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
        const __m128i calls = _mm_cmpeq_epi8(_mm_and_si128(v, low), call);
        const __m128i jumps = _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(v, high), jcc), _mm_cmpeq_epi8(before, escape));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(calls, jumps)));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    while (i < end && !isBranchOpcode(p[i - 1], p[i])) ++i;
    return i;
}

} // namespace velmora::kel
