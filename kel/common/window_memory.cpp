// Window allocation: ordinary new for small windows, a huge-page aligned block for large ones.
#include "common/window_memory.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "common/kel_error.h"

namespace velmora::kel {
namespace {
constexpr std::size_t kHugePage = std::size_t(1) << 21;
}

WindowMemory::WindowMemory(std::size_t size) {
#if defined(__linux__)
    const std::size_t alignment = size >= 2 * kHugePage ? kHugePage : 0;
#else
    const std::size_t alignment = 0;
#endif
    std::uint8_t* p = nullptr;
    try {
        if (alignment != 0) {
            p = static_cast<std::uint8_t*>(::operator new[](size, std::align_val_t(alignment)));
        } else {
            p = static_cast<std::uint8_t*>(::operator new[](size));
        }
    } catch (const std::bad_alloc&) {
        fail(ErrorCode::LimitExceeded, "not enough memory for the dictionary");
    }
    bytes_ = std::unique_ptr<std::uint8_t[], Release>(p, Release{alignment});
#if defined(__linux__)
    // Advice only: without transparent huge pages the block works the same, page by page.
    if (alignment != 0) ::madvise(p, size & ~(kHugePage - 1), MADV_HUGEPAGE);
#endif
}

void WindowMemory::Release::operator()(std::uint8_t* p) const {
    if (alignment != 0) {
        ::operator delete[](p, std::align_val_t(alignment));
    } else {
        ::operator delete[](p);
    }
}

} // namespace velmora::kel
