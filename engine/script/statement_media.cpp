// Media a statement needs, made present before the statement runs (builds that keep their media
// in the installation cache). Acquiring media (copy, download, extraction) is not part of the
// script engine yet: until it joins, the media are taken to be present already.
#include "script/interpreter.h"

namespace velmora {

void Interpreter::AcquireStatementMedia(const std::string&) {}

} // namespace velmora
