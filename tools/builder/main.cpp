// velmora-build: checks a project and makes a setup from it, prints a setup's payload as a
// project, prints a dialog definition in its text form, and writes the command reference.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "builder/dialogs.h"
#include "builder/file_io.h"
#include "builder/project_check.h"
#include "builder/reference.h"
#include "builder/setup_writer.h"
#include "core/integers.h"

namespace {

// Printed to stdout for --help, and to stderr with exit code 2 when the command line is wrong.
constexpr const char* kHelp =
    "usage:\n"
    "  velmora-build build PROJECT --stub ENGINE.exe --out DIR [--kel kel.lib] [--plugins DIR]\n"
    "      makes DIR/<exe name>.exe, .res, .msi and kel.lib from the project; every check of\n"
    "      `check` runs first, and nothing is written when one fails\n"
    "      --light          a light-mode setup: the payload without an engine (no --stub)\n"
    "      --build-kind N   builds the project as build kind N in place of its own (2: a media build)\n"
    "  velmora-build check PROJECT\n"
    "      checks the whole project (script, pages, translations, package) and prints every\n"
    "      finding as FILE:LINE: error|warning: message; exit 1 when there is an error\n"
    "  velmora-build dump SETUP.exe\n"
    "      prints the project a setup was made from (named parameters and values)\n"
    "  velmora-build dump-form DIALOG.dfm\n"
    "      prints a page definition in its text form\n"
    "  velmora-build reference\n"
    "      prints the command reference (docs/commands.md)\n"
    "  velmora-build --help\n"
    "\n"
    "docs/project-format.md describes the project, docs/commands.md every command,\n"
    "docs/variables.md the predefined variables, docs/command-line.md a setup's switches and exit codes.\n";

int usage() {
    std::cerr << kHelp;
    return 2;
}

// Reads and checks a project, printing every finding; the project when there is no error.
std::optional<velmora::builder::Project> checkedProject(const std::string& path) {
    using namespace velmora::builder;
    // Reading gathers every finding instead of stopping at the first, so all of them are printed
    // before deciding.
    ProjectReading reading = checkProjectFile(path);
    for (const Diagnostic& d : reading.diagnostics) std::cerr << formatDiagnostic(d) << "\n";
    // Warnings alone do not block; any error gives nullopt, and build then writes nothing.
    if (hasErrors(reading.diagnostics)) return std::nullopt;
    return std::move(reading.project);
}

} // namespace

int main(int argc, char** argv) {
    using namespace velmora::builder;
    // Only argv[1] is looked at, so anything after a help flag is ignored.
    if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h" || std::string(argv[1]) == "help")) {
        std::cout << kHelp;
        return 0;
    }
    // reference takes no argument; with one, it falls through to the command checks below and ends
    // as a usage error.
    if (argc == 2 && std::string(argv[1]) == "reference") {
        std::cout << commandReferenceText();
        return 0;
    }
    // Every remaining command needs at least a path in argv[2].
    if (argc < 3) return usage();
    const std::string command = argv[1];
    try {
        if (command == "dump") {
            // dump and dump-form ignore any arguments after their file.
            std::cout << writeProject(readSetupPayload(argv[2]));
            return 0;
        }
        if (command == "dump-form") {
            std::cout << dumpForm(readFile(argv[2]), argv[2]);
            return 0;
        }
        if (command == "check") {
            if (argc != 3) return usage();
            return checkedProject(argv[2]) ? 0 : 1;
        }
        if (command != "build") return usage();
        BuildOptions options;
        std::string plugins; // a plug-ins folder built elsewhere, in place of the project's own
        std::optional<int> buildKind;   // the project built as another kind (one project, two builds)
        const std::string projectPath = argv[2];
        // Flags are read in pairs from argv[3]. For "build P --light --out D", i is 3 for --light,
        // steps back to 2 and then to 4, where --out takes argv[5].
        for (int i = 3; i < argc; i += 2) {
            const std::string flag = argv[i];
            if (flag == "--light") {
                options.lightMode = true;
                --i;
                continue;
            }
            // A value flag that is the last argument has no value and is a usage error.
            if (i + 1 >= argc) return usage();
            if (flag == "--stub") options.stub = argv[i + 1];
            else if (flag == "--out") options.outDir = argv[i + 1];
            else if (flag == "--kel") options.kelLibrary = argv[i + 1];
            else if (flag == "--plugins") plugins = argv[i + 1];
            else if (flag == "--build-kind") {
                // The assignment both stores the kind and tests it, so a value that is not a
                // number is a usage error.
                if (!(buildKind = velmora::parseInt32(argv[i + 1]))) return usage();
            }
            else return usage();
        }
        // Checked after the loop, so the order of the flags does not matter; --stub is needed
        // unless --light was given.
        if ((options.stub.empty() && !options.lightMode) || options.outDir.empty()) return usage();
        // The project is read only after the arguments are accepted, so a bad command line ends
        // with 2 before any file is read.
        std::optional<Project> project = checkedProject(projectPath);
        if (!project) {
            std::cerr << "velmora-build: nothing written\n";
            return 1;
        }
        // Resolved against the current folder here, before writeSetup uses it.
        if (!plugins.empty()) project->inputs.plugins = std::filesystem::absolute(plugins).string();
        // Applied after the check, so the check saw the project's own build kind.
        if (buildKind) project->payload.buildKind = static_cast<velmora::BuildKind>(*buildKind);
        // Each file written is printed on its own line on stdout.
        for (const auto& path : writeSetup(*project, options)) std::cout << path << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "velmora-build: " << e.what() << "\n";
        return 1;
    }
}
