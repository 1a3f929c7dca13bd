// Pictures stored in a page definition (an image's Picture.Data): the framework writes the
// picture's class name as a short string and then the class's own data; a bitmap's data is a
// 32-bit length and a BMP file. Only bitmaps are shown; every length is checked against the
// stored bytes before use.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::dialogs {

struct StoredBitmap {
    std::string_view info;   // the BITMAPINFO: header, colour masks and palette
    std::string_view bits;   // the pixel rows
    std::int32_t width = 0;
    std::int32_t height = 0; // positive: the rows are stored bottom-up
};

// The bitmap of a stored picture; none when the picture is not a bitmap or is damaged.
std::optional<StoredBitmap> ReadStoredBitmap(std::string_view pictureData);
// A stored bitmap property (a button's Glyph.Data): the length and the BMP file, no class name.
std::optional<StoredBitmap> ReadGlyphBitmap(std::string_view bitmapData);

} // namespace velmora::dialogs
