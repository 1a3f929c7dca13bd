// velmora-build: makes a setup from a project, prints a setup's payload as a project, and prints
// a dialog definition in its text form.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "builder/dialogs.h"
#include "builder/file_io.h"
#include "builder/setup_writer.h"
#include "core/integers.h"

namespace {

int usage() {
    std::cerr << "usage:\n"
                 "  velmora-build build PROJECT --stub ENGINE.exe --out DIR [--kel kel.lib] [--plugins DIR]\n"
                 "  velmora-build build PROJECT --light --out DIR   (a light-mode setup: the payload without an engine)\n"
                 "      --build-kind N   builds the project as build kind N in place of its own (2: a media build)\n"
                 "  velmora-build dump SETUP.exe\n"
                 "  velmora-build dump-form DIALOG.dfm\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace velmora::builder;
    if (argc < 3) return usage();
    const std::string command = argv[1];
    try {
        if (command == "dump") {
            std::cout << writeProject(readSetupPayload(argv[2]));
            return 0;
        }
        if (command == "dump-form") {
            std::cout << dumpForm(readFile(argv[2]), argv[2]);
            return 0;
        }
        if (command != "build") return usage();
        BuildOptions options;
        std::string plugins; // a plug-ins folder built elsewhere, in place of the project's own
        std::optional<int> buildKind;   // the project built as another kind (one project, two builds)
        const std::string projectPath = argv[2];
        for (int i = 3; i < argc; i += 2) {
            const std::string flag = argv[i];
            if (flag == "--light") {
                options.lightMode = true;
                --i;
                continue;
            }
            if (i + 1 >= argc) return usage();
            if (flag == "--stub") options.stub = argv[i + 1];
            else if (flag == "--out") options.outDir = argv[i + 1];
            else if (flag == "--kel") options.kelLibrary = argv[i + 1];
            else if (flag == "--plugins") plugins = argv[i + 1];
            else if (flag == "--build-kind") {
                if (!(buildKind = velmora::parseInt32(argv[i + 1]))) return usage();
            }
            else return usage();
        }
        if ((options.stub.empty() && !options.lightMode) || options.outDir.empty()) return usage();
        Project project =
            parseProject(readFile(projectPath), std::filesystem::path(projectPath).parent_path().string());
        if (!plugins.empty()) project.inputs.plugins = std::filesystem::absolute(plugins).string();
        if (buildKind) project.payload.buildKind = static_cast<velmora::BuildKind>(*buildKind);
        for (const auto& path : writeSetup(project, options)) std::cout << path << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "velmora-build: " << e.what() << "\n";
        return 1;
    }
}
