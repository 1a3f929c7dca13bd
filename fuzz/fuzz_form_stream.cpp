// Fuzzes the binary form reader: any bytes, taken as a resource file and as a bare stream, must
// read or fail with FormError; a form that reads must be written and read back to the same
// tree and the same bytes, and must have a text form.
#include <cstddef>
#include <cstdint>
#include <span>

#include "forms/form_stream.h"
#include "forms/form_text.h"
#include "fuzz_check.h"

using namespace velmora::forms;
using velmora::fuzz::check;

namespace {

template <typename Read, typename Write>
void roundTrip(std::span<const std::uint8_t> input, Read read, Write write) {
    FormObject form;
    try {
        form = read(input);
    } catch (const FormError&) {
        return;
    }
    const std::vector<std::uint8_t> written = write(form);
    const FormObject again = read(written);
    check(again == form);
    check(write(again) == written);
    (void)WriteFormText(form);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    roundTrip(input, ReadComponentResource, WriteComponentResource);
    roundTrip(input, ReadFormStream, WriteFormStream);
    return 0;
}
