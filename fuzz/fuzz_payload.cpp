// Fuzzes the payload readers on one input: the payload text parser (a payload it accepts is
// written and read back to the same text) and the PE section walk that finds where the payload
// starts (only PayloadReadError may come out of either).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "payload/payload.h"
#include "fuzz_check.h"

using namespace velmora;
using velmora::fuzz::check;

namespace {


} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    try {
        const std::string written = writePayload(parsePayload(input));
        check(writePayload(parsePayload(written)) == written);
    } catch (const PayloadReadError&) {
    }
    try {
        // A section's end is two 32-bit fields added: never more than 2^33.
        check(peStubSize(input) <= (std::uint64_t{1} << 33));
    } catch (const PayloadReadError&) {
    }
    return 0;
}
