// The product's Windows Installer package, generated from the project: every system-changing
// statement becomes a feature of its own ("F" + header) holding its rows, installed or removed as
// the engine names the features of the statements that ran, and fed at run time by its exported
// properties "P" + header + "_n". Each installed file is a component of its own, with an id and
// GUID derived from the product and the file's place, stable from build to build. wixl builds
// the tables it covers (files in an embedded cabinet, registry values, shortcuts, folders);
// msibuild then imports table files for the rest (environment, INI entries, file removal and
// moves) and adds the extra actions of the sequence.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "builder/project.h"

namespace velmora::builder {

struct PackageSource {
    std::string wxs;                                            // the wixl source
    std::vector<std::pair<std::string, std::string>> tables;    // table file name, its text
    std::vector<std::string> queries;                           // msibuild -q statements, in order
};

// The package's description for the project's statements. Throws ProjectError for a statement
// whose parameters the package cannot express (an unknown registry root, missing files). File
// sources are written relative to sourceRoot, the folder the wixl source will be in.
PackageSource describePackage(const Project& project, const std::string& sourceRoot = {});

// Parameter k of statement n within its own record (up to the next statement's GUID line).
std::string recordParameter(const SetupPayload& payload, std::size_t n, std::size_t k);
// The files an Install Files source names (a file, or a folder's files, not recursive), with
// absolute paths; a relative source starts at the project's folder. Throws std::runtime_error
// when nothing is there.
std::vector<std::string> installFilesSources(const Project& project, const std::string& source);

// The bytes each component's files take, as name / size pairs for the payload: the files of
// the Install Files statements (a missing source counts nothing), counted under the statement's
// component when the script defines it and under the predefined component otherwise.
TextList componentSizes(const Project& project);
// Builds the package at msiPath, using workDir for the intermediate files (removed afterwards).
void buildPackage(const Project& project, const std::string& msiPath, const std::string& workDir);

} // namespace velmora::builder
