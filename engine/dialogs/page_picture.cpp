/*
 * Turns stored picture bytes into views of a BMP's BITMAPINFO and pixel rows, copying nothing.
 * ReadStoredBitmap checks the class-name prefix and passes the rest to ReadGlyphBitmap, which
 * checks every length against the bytes present. The views point into the caller's data and are
 * valid only while it is.
 */
#include "dialogs/page_picture.h"

#include <cstdlib>
#include <cstring>

namespace velmora::dialogs {
namespace {

// memcpy reads possibly unaligned values in host byte order; each call site has already checked
// that the bytes exist.
std::uint32_t u32(std::string_view bytes, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

std::uint16_t u16(std::string_view bytes, std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
}

constexpr std::size_t kFileHeader = 14;
constexpr std::uint32_t kInfoHeader = 40;   // BITMAPINFOHEADER; V4 and V5 headers extend it
constexpr std::uint32_t kBitFields = 3;

} // namespace

std::optional<StoredBitmap> ReadStoredBitmap(std::string_view data) {
    if (data.empty()) return std::nullopt;
    const std::size_t nameLength = static_cast<unsigned char>(data[0]);
    if (data.size() < 1 + nameLength || data.substr(1, nameLength) != "TBitmap") return std::nullopt;
    return ReadGlyphBitmap(data.substr(1 + nameLength));
}

std::optional<StoredBitmap> ReadGlyphBitmap(std::string_view rest) {
    if (rest.size() < 4) return std::nullopt;
    const std::uint32_t size = u32(rest, 0);
    // rest.size() is at least 4 here, so the subtraction cannot wrap.
    if (size > rest.size() - 4) return std::nullopt;
    const std::string_view file = rest.substr(4, size);
    if (file.size() < kFileHeader + kInfoHeader || file.substr(0, 2) != "BM") return std::nullopt;

    const std::uint32_t bitsOffset = u32(file, 10);
    const std::uint32_t headerSize = u32(file, kFileHeader);
    if (headerSize < kInfoHeader || headerSize > file.size() - kFileHeader) return std::nullopt;
    StoredBitmap bitmap;
    bitmap.width = static_cast<std::int32_t>(u32(file, kFileHeader + 4));
    bitmap.height = static_cast<std::int32_t>(u32(file, kFileHeader + 8));
    const std::uint16_t bitCount = u16(file, kFileHeader + 14);
    const std::uint32_t compression = u32(file, kFileHeader + 16);
    std::uint32_t colors = u32(file, kFileHeader + 32);
    // INT32_MIN is refused because std::abs cannot negate it.
    if (bitmap.width <= 0 || bitmap.height == 0 || bitmap.height == INT32_MIN || bitmap.width > 32767 ||
        std::abs(bitmap.height) > 32767)
        return std::nullopt;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return std::nullopt;
    if (compression != 0 && compression != kBitFields) return std::nullopt;   // no run-length or embedded images
    // A zero count means the full palette for 8 bits or fewer: 256 entries at 8 bits.
    if (colors == 0 && bitCount <= 8) colors = 1u << bitCount;
    if (colors > 256) return std::nullopt;
    // Only a bare 40-byte header is followed by three 4-byte masks; longer headers hold them
    // inside.
    const std::uint64_t masks = compression == kBitFields && headerSize == kInfoHeader ? 12 : 0;
    const std::uint64_t infoSize = headerSize + masks + std::uint64_t{colors} * 4;
    if (infoSize > file.size() - kFileHeader) return std::nullopt;

    // Rows pad to 4 bytes: width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32, and 64-bit math
    // keeps the products from overflowing.
    const std::uint64_t stride = (std::uint64_t{static_cast<std::uint32_t>(bitmap.width)} * bitCount + 31) / 32 * 4;
    const std::uint64_t bitsSize = stride * static_cast<std::uint64_t>(std::abs(bitmap.height));
    if (bitsOffset < kFileHeader + infoSize || bitsOffset > file.size() || bitsSize > file.size() - bitsOffset)
        return std::nullopt;
    bitmap.info = file.substr(kFileHeader, static_cast<std::size_t>(infoSize));
    bitmap.bits = file.substr(bitsOffset, static_cast<std::size_t>(bitsSize));
    return bitmap;
}

} // namespace velmora::dialogs
