// Dialog definitions in a project's resources folder. Authors write pages in the readable text
// form (X.dfm.txt, or X.dfm holding text); the engine loads only the binary resource file, so
// the builder compiles each one on its way into the resource archive.
#pragma once

#include <string>
#include <string_view>

namespace velmora::builder {

// True when the bytes are a text-form definition: after an optional UTF-8 byte order mark and
// blanks they start with "object", "inherited" or "inline".
bool isTextForm(std::string_view bytes);

// The binary .dfm for one dialog file: a text form is compiled, a binary one is checked readable
// and returned as it is. Errors name the file (as displayName) and the line or offset.
std::string compileDialog(std::string_view bytes, std::string_view displayName, bool textByName);

// Copies the resources folder into staging, compiling every dialog on the way: X.dfm.txt
// becomes X.dfm, a text X.dfm becomes binary. Errors name files as displayRoot/... A file
// staged from an earlier folder (a page set) is replaced by this folder's one of the same name.
void stageResources(const std::string& folder, const std::string& staging, const std::string& displayRoot);

// The text form of a .dfm file (binary resource, bare stream or text), for `dump-form`.
// Errors name the file as displayName.
std::string dumpForm(std::string_view bytes, std::string_view displayName);

} // namespace velmora::builder
