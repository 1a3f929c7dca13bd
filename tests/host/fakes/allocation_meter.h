// Counts what the code under test asks of the heap: the bytes requested through operator new on
// this thread while a meter is alive. Lets a test put a bound on the memory a parser takes
// without timing anything.
#pragma once

#include <cstddef>

namespace velmora::testing {

class AllocationMeter {
public:
    AllocationMeter();
    ~AllocationMeter();
    AllocationMeter(const AllocationMeter&) = delete;
    AllocationMeter& operator=(const AllocationMeter&) = delete;

    // Bytes requested since the meter started (freed ones included).
    std::size_t bytes() const;
};

} // namespace velmora::testing
