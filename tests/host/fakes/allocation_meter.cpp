// The replaceable global operator new and delete, counting for AllocationMeter. Outside a meter
// they only forward to malloc and free.
#include "allocation_meter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool metering = false;
thread_local std::size_t requested = 0;

void* allocate(std::size_t size) {
    if (metering) requested += size;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

} // namespace

namespace velmora::testing {

AllocationMeter::AllocationMeter() {
    requested = 0;
    metering = true;
}

AllocationMeter::~AllocationMeter() { metering = false; }

std::size_t AllocationMeter::bytes() const { return requested; }

} // namespace velmora::testing

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms too: library code (stable_sort's temporary buffer) allocates through them and
// frees through the plain delete above, so every form must come from the same heap.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (metering) requested += size;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
