// Writing a setup (setup.exe = engine stub + payload, and the files beside it) and reading a
// setup's payload back.
#pragma once

#include <string>
#include <vector>

#include "builder/project.h"

namespace velmora::builder {

struct BuildOptions {
    std::string stub;       // the engine stub (velmora-stub.exe)
    std::string kelLibrary; // kel.lib to copy beside the setup; empty: none
    std::string outDir;
    // A light-mode setup: <exe name>.exe holds the payload alone (no engine, so no stub is
    // read), for a setup that runs it with Run Light Mode Setup; that setup puts its own engine in
    // front and its own kel.lib beside it for the run, so none is written here.
    bool lightMode = false;
};

// Writes <exe name>.exe, <exe name>.res, the package and kel.lib into outDir; returns the
// paths written.
std::vector<std::string> writeSetup(const Project& project, const BuildOptions& options);
// The payload carried by a setup executable.
SetupPayload readSetupPayload(const std::string& exePath);

} // namespace velmora::builder
