// Where a path a project names lies: relative paths start at the project file's folder, and
// either separator divides folders (projects are written on Windows and built here).
#pragma once

#include <string>

#include "builder/project.h"

namespace velmora::builder {

std::string projectPath(const BuildInputs& in, const std::string& path);

} // namespace velmora::builder
