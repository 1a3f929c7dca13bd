// The binary form stream ("TPF0") and the component resource file that wraps it (a 16-bit
// resource header: 0xFF, type 10 as RT_RCDATA, a name, memory flags, the stream size). Reading
// checks every count and length against what is left: a damaged file is a FormError, never a
// crash or an allocation beyond the input.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "forms/form_object.h"

namespace velmora::forms {

// A .dfm file: resource header + stream. A file that does not start with 0xFF 0x0A is rejected
// with "Invalid stream format".
FormObject ReadComponentResource(std::span<const std::uint8_t> file);
// A bare stream starting with "TPF0".
FormObject ReadFormStream(std::span<const std::uint8_t> stream);

std::vector<std::uint8_t> WriteFormStream(const FormObject& root);
// The resource name is the root's class name upper-cased, as the framework writes it.
std::vector<std::uint8_t> WriteComponentResource(const FormObject& root);

} // namespace velmora::forms
