/*
 * Gives each integration test its own folder under the build tree, builds a setup into it from
 * project text and runs it under Wine through a reporter program that writes the setup's exit code
 * to a file. The support folders whose names start with kel in the current user's Temp folder
 * inside the prefix are listed and cleared, so tests can check what a run left behind. The free
 * helpers write input files, form script statements, and parse key=value answer files and UTF-16LE
 * logs. Other helpers run tools inside the prefix to read registry keys and the tables of
 * installed packages back out.
 */
#include "wine_setup.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "builder/file_io.h"
#include "builder/setup_writer.h"

namespace velmora::testing {
namespace fs = std::filesystem;

namespace {

// Uses WINEPREFIX when it is set and not empty, otherwise the prefix in the source tree's build
// folder.
std::string prefix() {
    const char* env = std::getenv("WINEPREFIX");
    return env && *env ? env : std::string(VELMORA_SOURCE_DIR) + "/build/wineprefix";
}

} // namespace

// Each test starts from an empty folder named after it, with whatever an earlier run left there
// removed. All kel entries are removed too, so a test's checks on support folders see only what
// its own runs made.
WineSetup::WineSetup(const std::string& name) {
    dir_ = std::string(VELMORA_WIN64_DIR) + "/../itest/" + name;
    // weakly_canonical resolves the '..', so path() and windowsPath() give a plain absolute path.
    dir_ = fs::weakly_canonical(dir_).string();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    clearKelFolders();
}

// An empty stub selects stubPath(), and the kel library is handed to the builder only when that
// file has been built.
void WineSetup::build(const std::string& projectText, const std::string& stub) {
    builder::BuildOptions options;
    options.stub = stub.empty() ? stubPath() : stub;
    options.outDir = dir_;
    if (fs::exists(kelLibraryPath())) options.kelLibrary = kelLibraryPath();
    builder::writeSetup(builder::parseProject(projectText, dir_), options);
}

// Returns the setup's own exit code when the reporter wrote one, 124 when timeout ended the run,
// and otherwise 1000 plus the launcher's status; for example, status 1 gives 1001. With -k 5,
// timeout sends SIGKILL 5 seconds after the limit if the process is still running.
int WineSetup::run(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& environment,
                   int seconds) const {
    // The full 32-bit exit code comes back through a file: the host's process status keeps 8 bits.
    const std::string codeFile = path("exit-code.txt");
    // A code file left by an earlier run would otherwise be read as this run's answer.
    fs::remove(codeFile);
    std::vector<std::string> command = {"timeout", "-k", "5", std::to_string(seconds), VELMORA_WINE_RUN,
                                        std::string(VELMORA_WIN64_DIR) + "/tests/velmora-run-report.exe",
                                        windowsPath("exit-code.txt"), windowsPath("setup.exe")};
    command.insert(command.end(), args.begin(), args.end());
    int status = builder::runProgram(command, environment);
    // 124 and 137 are the statuses timeout gives for a timed-out command and for one it had to
    // kill, so those runs are reported as timeouts rather than started again.
    if (!fs::exists(codeFile) && status != 124 && status != 137) {
        // Wine itself failed before the reporter could start the setup (seen about once in a few
        // hundred runs on a loaded machine): that is not the setup's answer, so it is asked once more.
        std::fprintf(stderr, "wine_setup: the launcher failed with %d before reporting; starting once more\n", status);
        status = builder::runProgram(command, environment);
    }
    std::ifstream code(codeFile);
    long long value = 0;
    // Any number the reporter wrote takes precedence over the launcher's status.
    if (code >> value) return static_cast<int>(value);
    return status == 124 || status == 137 ? 124 : 1000 + status;   // timed out, or the launcher failed
}

std::string WineSetup::windowsPath(const std::string& name) const {
    // Wine maps the host root to drive Z:, so for example /tmp/a/b.txt becomes Z:\tmp\a\b.txt.
    std::string p = "Z:" + path(name);
    for (auto& c : p)
        if (c == '/') c = '\\';
    return p;
}

std::string WineSetup::stubPath(int bits) {
    // Any value other than 64 picks the 32-bit build, which lies in a sibling of the 64-bit build
    // folder.
    return std::string(VELMORA_WIN64_DIR) + (bits == 64 ? "" : "/../win32") + "/engine/velmora-stub.exe";
}

std::string WineSetup::testStubPath() { return std::string(VELMORA_WIN64_DIR) + "/tests/velmora-stub-test.exe"; }

std::string WineSetup::kelLibraryPath() { return std::string(VELMORA_WIN64_DIR) + "/kel/kel.lib"; }

std::string WineSetup::wineTempDir() {
    const passwd* user = getpwuid(getuid());
    // Falls back to root when the user has no passwd entry.
    return prefix() + "/drive_c/users/" + (user ? user->pw_name : "root") + "/Temp";
}

// Names are sorted as strings, so kel10 comes before kel2. A missing Temp folder gives an empty
// list.
std::vector<std::string> WineSetup::kelEntries() {
    std::vector<std::string> names;
    if (!fs::exists(wineTempDir())) return names;
    for (const auto& e : fs::directory_iterator(wineTempDir())) {
        const std::string name = e.path().filename().string();
        if (name.rfind("kel", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void WineSetup::clearKelFolders() {
    for (const auto& name : kelEntries()) fs::remove_all(wineTempDir() + "/" + name);
}

// Decodes a UTF-16LE file two bytes at a time, low byte first, so the bytes 41 00 give 'A'. Units
// above 0xFF become '?' and a trailing odd byte is dropped. A CR before each LF is removed, and a
// last line with no LF is kept only if it is not empty.
std::vector<std::string> readTraceLog(const std::string& path) {
    const std::string bytes = builder::readFile(path);
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned unit = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (unit == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(unit < 0x100 ? static_cast<char>(unit) : '?');
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Creates the parent folders first and returns the path so the call can be used inline.
std::string writeText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    builder::writeFile(path, text);
    return path;
}

// Forms a script statement in the format of a project's [script] section: the name on its own
// line, then each parameter on an indented '  | ' line.
std::string statementText(const std::string& name, const std::vector<std::string>& params) {
    std::string out = name + "\n";
    for (const auto& p : params) out += "  | " + p + "\n";
    return out;
}

// Splits each line at its first '=', so a value may itself hold '='. Lines without '=' are
// skipped, and a later line with the same name replaces an earlier one.
std::map<std::string, std::string> readAnswers(const std::string& path) {
    std::map<std::string, std::string> out;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

int runInPrefix(const std::vector<std::string>& args) {
    std::vector<std::string> command = {VELMORA_WINE_RUN};
    command.insert(command.end(), args.begin(), args.end());
    return builder::runProgram(command);
}

// A failed export, as for a key that does not exist, gives an empty string, which the tests use to
// check that a key is gone. reg writes the file in UTF-16LE, so it is read back with readTraceLog.
std::string registryKeyText(const WineSetup& setup, const std::string& key) {
    fs::remove(setup.path("key.reg"));
    if (runInPrefix({"reg", "export", key, setup.windowsPath("key.reg"), "/y"}) != 0) return {};
    std::string text;
    for (const std::string& line : readTraceLog(setup.path("key.reg"))) text += line + "\n";
    return text;
}

// Finds the cached copy of the installed package by exporting each .msi's Property table with
// msiinfo and looking for the row ProductCode, tab, code. For the first match, the named table is
// exported into the same file and returned. A missing Installer folder or no match gives an empty
// string.
std::string installedPackageTable(const WineSetup& setup, const std::string& productCode, const std::string& table) {
    const std::string folder = prefix() + "/drive_c/windows/Installer";
    if (!fs::exists(folder)) return {};
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".msi") continue;
        const std::string out = setup.path("properties.txt");
        const std::string package = "'" + entry.path().string() + "'";
        // The paths are single-quoted for the shell and msiinfo's errors are discarded, so a
        // package it cannot read simply fails the match.
        builder::runProgram({"sh", "-c", "msiinfo export " + package + " Property > '" + out + "' 2>/dev/null"});
        if (builder::readFile(out).find("ProductCode\t" + productCode) == std::string::npos) continue;
        builder::runProgram({"sh", "-c", "msiinfo export " + package + " " + table + " > '" + out + "' 2>/dev/null"});
        return builder::readFile(out);
    }
    return {};
}

} // namespace velmora::testing
