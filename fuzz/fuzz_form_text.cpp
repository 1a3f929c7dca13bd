// Fuzzes the text form reader: any text must parse or fail with FormError; a form that parses
// must be written and parsed back to the same tree, give the same text again, and go through
// the binary stream unchanged (what the builder does with every dialog).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "forms/form_stream.h"
#include "forms/form_text.h"
#include "fuzz_check.h"

using namespace velmora::forms;
using velmora::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FormObject form;
    try {
        form = ParseFormText(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const FormError&) {
        return 0;
    }
    const std::string text = WriteFormText(form);
    const FormObject again = ParseFormText(text);
    check(again == form);
    check(WriteFormText(again) == text);
    check(ReadComponentResource(WriteComponentResource(form)) == form);
    return 0;
}
