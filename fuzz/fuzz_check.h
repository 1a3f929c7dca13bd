// The fuzz targets' assertion: a broken property stops the run where libFuzzer sees it.
#pragma once

namespace velmora::fuzz {

inline void check(bool ok) {
    if (!ok) __builtin_trap();
}

} // namespace velmora::fuzz
