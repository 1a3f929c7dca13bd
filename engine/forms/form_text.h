// The readable text form of a stored form, as authors write it:
//
//   object Welcome: TPoolTemplate
//     Caption = 'Welcome to $TITLE$'
//     Lines.Strings = (
//       'first'
//       'second')
//     Picture.Data = {0A544269746D6170...}
//     object Label1: TLabel
//       ...
//     end
//   end
//
// Parsing reports the line of a mistake; writing gives text that parses to the same tree.
#pragma once

#include <string>
#include <string_view>

#include "forms/form_object.h"

namespace velmora::forms {

FormObject ParseFormText(std::string_view text);
std::string WriteFormText(const FormObject& root);

} // namespace velmora::forms
