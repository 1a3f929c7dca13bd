// The preparations of a statement's parameters that the system commands share (raw, text,
// path, text+path, flag, number) and the two forms of their result variables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {
class Interpreter;
}

namespace velmora::commands::forms {

std::string text(Interpreter& in, std::size_t statement, std::size_t k);
std::string path(Interpreter& in, std::size_t statement, std::size_t k);
std::string textPath(Interpreter& in, std::size_t statement, std::size_t k);
// A flag as stored ("TRUE" in any case, or "-1").
bool flag(Interpreter& in, std::size_t statement, std::size_t k);
// A flag read after the path preparation.
bool pathFlag(Interpreter& in, std::size_t statement, std::size_t k);
// A number read after the path preparation; raises the conversion error for one that is not.
std::int32_t pathNumber(Interpreter& in, std::size_t statement, std::size_t k);

// Form A: the parameter is the variable's name; nothing is stored when it is empty.
void storeNamedIfGiven(Interpreter& in, std::size_t statement, std::size_t k, const std::string& value);
// Form B: the parameter is the name or a whole $NAME$ reference to it.
void storeReferenced(Interpreter& in, std::size_t statement, std::size_t k, const std::string& value);

} // namespace velmora::commands::forms
