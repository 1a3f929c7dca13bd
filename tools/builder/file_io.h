// The builder's small file and process helpers, at the bottom of its modules so that none of
// them has to include another module for them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::builder {

std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view bytes);
// Runs a program with arguments (no shell) and extra environment variables, returning its exit
// code (128 + signal when it was killed).
int runProgram(const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::string>>& environment = {});

} // namespace velmora::builder
