// The property file: a text file named MSINTEMP + product code that the package's own actions
// read while a run is active. MSINTEMP is the support folder: made privately by this run, so
// setups started together (of the same product or not) each have their own file, and nobody
// else can plant or rewrite it. Records of three lines (name, value, "$ex"), CR LF line ends.
#pragma once

#include <string>

#include "core/text_list.h"

namespace velmora {
class TVariableManager;
}

namespace velmora::msi {

struct PropertyFileInput {
    bool patch = false;
    std::string dataFolder;
    std::string sourceFolder;
    std::string mediaPackagePath;
    TextList properties;   // RecordedProperties: name and value lines
    TextList variables;    // the variables text parsed: name and value lines
};

// The file's text. Property and variable values go through ExpandPath; variables that are
// reserved installer properties are left out. A line break inside a value is written as
// "$NEWLINE$" so that every record keeps its three lines.
std::string PropertyFileText(const PropertyFileInput& in, const TVariableManager& vars);

// The file's path: the folder (MSINTEMP) + product code, no extension.
inline std::string PropertyFilePath(const std::string& folder, const std::string& productCode) {
    return folder + productCode;
}

} // namespace velmora::msi
