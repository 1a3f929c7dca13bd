// A minimal PE image for tests that need an executable's bytes (the payload follows its last
// section).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace velmora::testing {

// The given optional-header size and sections (raw pointer, raw size).
inline std::string peImage(std::uint16_t optionalHeaderSize, std::vector<std::pair<std::uint32_t, std::uint32_t>> sections) {
    std::string image(0x400, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    const std::uint32_t pe = 0x80;
    std::memcpy(&image[0x3C], &pe, 4);
    std::memcpy(&image[pe], "PE\0\0", 4);
    const std::uint16_t count = static_cast<std::uint16_t>(sections.size());
    std::memcpy(&image[pe + 4 + 2], &count, 2);
    std::memcpy(&image[pe + 4 + 16], &optionalHeaderSize, 2);
    std::size_t entry = pe + 4 + 20 + optionalHeaderSize;
    for (auto [pointer, size] : sections) {
        std::memcpy(&image[entry + 16], &size, 4);
        std::memcpy(&image[entry + 20], &pointer, 4);
        entry += 40;
    }
    return image;
}

} // namespace velmora::testing
