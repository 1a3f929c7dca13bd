// Memory for a decoder's sliding window: one block of bytes, owned. Large windows are touched
// once in every page as the output grows; on Linux they are aligned to and advised as huge
// pages, so a 64 MiB dictionary costs a few dozen page faults instead of sixteen thousand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace velmora::kel {

class WindowMemory {
public:
    WindowMemory() = default;
    // Throws LimitExceeded when the memory cannot be had.
    explicit WindowMemory(std::size_t size);

    std::uint8_t* data() const { return bytes_.get(); }

private:
    struct Release {
        std::size_t alignment;
        void operator()(std::uint8_t* p) const;
    };
    std::unique_ptr<std::uint8_t[], Release> bytes_{nullptr, Release{0}};
};

} // namespace velmora::kel
