// The frame rectangle of a Flash movie, read from the start of its file: the header is
// "FWS" (stored), "CWS" (zlib) or "ZWS" (LZMA), a version byte and the file length, then a
// bit-packed rectangle (a 5-bit field width and four signed fields of that width, in twips).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace velmora::dialogs {

struct MovieFrame {
    std::int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;   // twips (1/20 pixel)
};

// How many bytes of the file ReadMovieFrame wants at most (a compressed header may need
// several kilobytes of its stream before the rectangle's 17 bytes come out).
inline constexpr std::size_t kMovieHeaderReadSize = 64 * 1024;

// The rectangle of a movie whose file starts with head; nullopt when head is not a movie
// header, is cut short, or its compressed data cannot be decoded.
std::optional<MovieFrame> ReadMovieFrame(std::span<const std::uint8_t> head);

struct PixelSize {
    int width = 0, height = 0;
};

// The size a frame takes for a movie: its right and bottom edges in pixels. nullopt for a
// rectangle that gives no size or one larger than any screen (a damaged or hostile file).
std::optional<PixelSize> MoviePixelSize(const MovieFrame& frame);

} // namespace velmora::dialogs
