// The readable setup project: what an author writes and what `velmora-build dump` prints back.
// The format is described in docs/project-format.md.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "payload/payload.h"

namespace velmora::builder {

class ProjectError : public std::runtime_error {
public:
    ProjectError(int line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

// A statement the package cannot express, by its index, so that the checks can name the
// statement's line; the message alone is message().
class StatementError : public ProjectError {
public:
    StatementError(std::size_t statement, const std::string& command, const std::string& message)
        : ProjectError(0, "statement " + std::to_string(statement + 1) + " (" + command + "): " + message),
          statement_(statement), message_(message) {}
    std::size_t statement() const { return statement_; }
    const std::string& message() const { return message_; }

private:
    std::size_t statement_;
    std::string message_;
};

// A finding about a project, printed the way compilers print theirs: "FILE:LINE: error: ...".
enum class Severity : std::uint8_t { Error, Warning };
struct Diagnostic {
    std::string file;
    int line = 0;
    Severity severity = Severity::Error;
    std::string message;
};
std::string formatDiagnostic(const Diagnostic& d);
bool hasErrors(const std::vector<Diagnostic>& diagnostics);

// Files that go beside setup.exe; not part of the payload.
struct BuildInputs {
    std::string exeName = "setup";  // setup.exe, setup.res, setup.msi
    std::string package;            // .msi or .msp copied as <exe name>.msi/.msp
    std::string pages;              // a page set packed first (e.g. pages/standard)
    std::string resources;          // folder packed into <exe name>.res; its files replace the pages' ones
    std::string languageFile;       // appended to the copy of kel.lib
    // Folders of readable language files (<Language>.txt), later ones over earlier ones: they
    // make the translation tables and, without languageFile, the language file.
    std::vector<std::string> translations;
    std::string plugins;            // folder of plug-ins: <plug-in>\<execution library> as statements name them
    std::string baseDir;            // folder of the project file; relative paths start here
    // Media name and password of each encrypted media archive (build kind 2); the payload gets
    // them scrambled.
    std::vector<std::pair<std::string, std::string>> archivePasswords;
};

// Where a statement stands in the project file: its command's line and the line of each
// parameter given (0 for one that is not).
struct StatementSource {
    int line = 0;
    std::vector<int> parameterLines;
    // The line of parameter k (from 1), or the statement's line when it was not given.
    int parameterLine(std::size_t k) const {
        return k >= 1 && k <= parameterLines.size() && parameterLines[k - 1] ? parameterLines[k - 1] : line;
    }
};

struct Project {
    SetupPayload payload;
    BuildInputs inputs;
    std::string file;                            // the project file as messages name it
    std::vector<StatementSource> sources;        // one per statement
    // Variables set outside the script: given on the setup's command line (NAME=VALUE), from
    // [command-line-variables], or by plug-in commands, from [plugin-variables]. The checks
    // take them as defined.
    std::vector<std::string> externalVariables;
    int defaultLanguageLine = 0;                 // the line of default-language:, for its findings
};

struct ProjectReading {
    Project project;
    std::vector<Diagnostic> diagnostics;         // every mistake the text itself has
};

// Reads a project text, collecting every mistake rather than stopping at the first; file is
// the name messages give the project. Named values ("root: HKLM") are stored as their codes.
ProjectReading readProject(std::string_view text, const std::string& baseDir = {}, const std::string& file = {});
// Parses a project text; throws ProjectError for its first mistake. Statement GUIDs and command
// headers that are not given are generated.
Project parseProject(std::string_view text, const std::string& baseDir = {});
// The project text of a payload: every field and statement written out, GUIDs and headers
// included, so that parsing it gives the same payload.
std::string writeProject(const SetupPayload& payload);

// "unknown command "Instal Files" (did you mean "Install Files"?)..." for a name no command has.
std::string unknownCommandMessage(std::string_view name);

// Commands that change the system through the package and so carry a command header.
bool needsCommandHeader(std::string_view command);
std::string newGuid();

} // namespace velmora::builder
