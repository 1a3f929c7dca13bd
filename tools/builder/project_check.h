// The builder's checks of a whole project before anything is written: the engine's own compile
// pass (so a built setup never ends at start with 314), and what only the authoring side can see
// — unknown commands, missing and out-of-range parameters, variables nothing defines, pages that
// are not packed, missing sources, the package's own refusals — each at its file and line.
#pragma once

#include <vector>

#include "builder/project.h"

namespace velmora::builder {

// Every finding, errors and warnings, in file order; none repeats another.
std::vector<Diagnostic> checkProject(const Project& project);

// Reads the project file at path and checks it: the project and every finding, the text's own
// mistakes included. Messages name the file as path is written.
ProjectReading checkProjectFile(const std::string& path);

} // namespace velmora::builder
