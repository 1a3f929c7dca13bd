// Fuzzes the movie header reader: any file start, stored or compressed, gives a rectangle or
// none, and a frame size from it is always one a window can take.
#include <cstddef>
#include <cstdint>
#include <span>

#include "dialogs/movie_header.h"
#include "fuzz_check.h"

using namespace velmora::dialogs;
using velmora::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto frame = ReadMovieFrame(std::span<const std::uint8_t>(data, size));
    if (!frame) return 0;
    if (const auto pixels = MoviePixelSize(*frame))
        check(pixels->width > 0 && pixels->height > 0 && pixels->width <= 16384 && pixels->height <= 16384);
    return 0;
}
