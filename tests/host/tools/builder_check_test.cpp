/*
 * Tests the builder's project check. Each case writes its script behind a fixed five-line header
 * into product.vmp, in a temporary folder named after the test, and runs checkProjectFile on it.
 * Diagnostics are matched by their formatted "file:line: error: " prefix and by a fragment of
 * their message. The other tests cover three things: correct scripts give no diagnostics at all;
 * named codes come back unchanged through the payload and the dump; docs/commands.md equals the
 * reference text generated from the command registry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/file_io.h"
#include "builder/project.h"
#include "builder/project_check.h"
#include "builder/reference.h"
#include "script/command_registry.h"

using namespace velmora;
using namespace velmora::builder;
namespace fs = std::filesystem;

namespace {

// A project folder with a file to install (files/examples/a.txt) and the standard pages.
class ProjectFolder {
public:
    // The folder name carries the running test's name, so each test gets its own folder.
    // remove_all clears anything left behind by an earlier run.
    ProjectFolder()
        : dir_(fs::temp_directory_path() /
               (std::string("velmora-check-") + ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "files" / "examples");
        // With a.txt in place, "files" and "files/examples" exist as sources, while
        // "files\\missing" stays absent for the missing-source case.
        writeFile((dir_ / "files" / "examples" / "a.txt").string(), "a");
    }
    // The error_code overload of remove_all keeps a failed removal from throwing out of the
    // destructor.
    ~ProjectFolder() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // The header every case shares; the script starts on the line after it.
    static std::string header() {
        // Pages come from the standard set in the source tree, so "welcome" and "Progress" are
        // packed, while misspelled names such as "welcom" are not.
        return "[product]\ntitle: T\n[build]\npages: " + std::string(VELMORA_SOURCE_DIR) + "/pages/standard\n[script]\n";
    }
    static int headerLines() { return 5; }
    // Each call overwrites the same product.vmp, so checks made in a loop see only the current
    // script.
    std::vector<Diagnostic> check(const std::string& script) const {
        const std::string path = (dir_ / "product.vmp").string();
        writeFile(path, header() + script);
        return checkProjectFile(path).diagnostics;
    }
    std::string file() const { return (dir_ / "product.vmp").string(); }

private:
    fs::path dir_;
};

// Formats every diagnostic on its own line. An empty result means the check found nothing, which
// CorrectProjectsPass compares against.
std::string joined(const std::vector<Diagnostic>& ds) {
    std::string out;
    for (const Diagnostic& d : ds) out += formatDiagnostic(d) + "\n";
    return out;
}

} // namespace

// Each mistake an author makes is an error at its own line, with a message naming the problem.
TEST(BuilderCheck, EveryMistakeIsAnErrorAtItsLine) {
    struct Case {
        const char* mistake;
        const char* script;
        int line;   // within the script, from 1
        const char* says;
    };
    const Case cases[] = {
        {"misspelled command, | parameters", "Set Variable\n  | X\n  | 1\nHide Dialgo\n  | x\n", 4,
         "unknown command \"Hide Dialgo\" (did you mean \"Hide Dialog\"?)"},
        {"misspelled command, named parameters", "Set Variabel\n  variable: X\n  value: 1\n", 1,
         "unknown command \"Set Variabel\" (did you mean \"Set Variable\"?)"},
        {"letter case of a command", "set variable\n  | X\n", 1, "letter case matters: write \"Set Variable\""},
        {"Install Files without destination", "Install Files\n  source: files\n  component:\n", 1,
         "Install Files: A target folder must be specified"},
        {"If without End", "Set Variable\n  | X\n  | 1\nIf\n  variable: X\n  operator: equals\n  value: 1\n", 4,
         "If: Insufficient END statements: this block has no END"},
        {"End without If", "End\n", 1, "End: Too many END statements: this END closes no IF"},
        {"Else outside an If", "Else\n", 1, "ELSE and ELSE IF must stand inside an IF"},
        {"a variable defined nowhere", "Install Files\n  source: files\n  component:\n  destination: $FOO$\\Examples\n", 4,
         "$FOO$ is defined nowhere"},
        {"an operator outside its set",
         "Set Variable\n  | X\n  | 1\nIf\n  variable: X\n  operator: 9\n  value: 1\nEnd\n", 6,
         "\"9\" is not a value of \"operator\"; it takes 0 (equals), 1 (contains)"},
        {"a page that is not packed", "Display Dialog\n  dialog: welcom\n", 2, "the page \"welcom\" is not packed"},
        {"a progress page that is not packed", "Apply Changes\n  progress-dialog: progres\n  result-variable: R\n", 2,
         "the page \"progres\" is not packed"},
        {"a root the package cannot write", "Write Registry\n  root: HKCC\n  key: Software\\V\n", 2,
         "\"HKCC\" is not a value of \"root\"; it takes 0 (HKCR), 1 (HKCU), 2 (HKLM), 3 (HKU)"},
        {"a missing source folder", "Install Files\n  source: files\\missing\n  component:\n  destination: $TARGETDIR$\n", 2,
         "the source \"files\\missing\" is neither a file nor a folder"},
        {"Write Registry without key", "Write Registry\n  root: HKLM\n  value: 1\n", 1,
         "Write Registry: the parameter \"key\" must be given"},
        {"an unknown parameter", "Install Files\n  source: files\n  destinaton: $TARGETDIR$\n", 3,
         "unknown parameter \"destinaton\" of Install Files"},
        {"a parameter given twice", "Set Variable\n  variable: X\n  variable: Y\n", 3,
         "parameter \"variable\" of Set Variable is given twice"},
        {"a condition on a variable nothing declares", "If\n  variable: NOPE\n  operator: equals\n  value: 1\nEnd\n", 1,
         "If: Variable not defined: NOPE"},
        {"the package refuses the statement", "Install Service\n  executable: svc.exe\n  service-name: S\n", 1,
         "Install Service: the executable must be a destination folder"},
    };
    const ProjectFolder folder;
    for (const Case& c : cases) {
        const std::vector<Diagnostic> found = folder.check(c.script);
        const std::string prefix = folder.file() + ":" + std::to_string(ProjectFolder::headerLines() + c.line) + ": error: ";
        bool seen = false;
        for (const Diagnostic& d : found)
            seen = seen || (formatDiagnostic(d).starts_with(prefix) && d.message.find(c.says) != std::string::npos);
        // On failure, prints every diagnostic found so the actual line and wording can be
        // compared.
        EXPECT_TRUE(seen) << c.mistake << ": wanted " << prefix << "..." << c.says << "\ngot:\n" << joined(found);
    }
}

// What is right passes: names for codes, either path separator, declared command-line
// variables, variables set by statements and pages.
TEST(BuilderCheck, CorrectProjectsPass) {
    // The scripts use "=" instead of "equals", backslash and forward-slash sources, a variable set
    // by a statement, and PAGE set by a page result.
    const char* const scripts[] = {
        "Write Registry\n  root: HKCU\n  type: REG_SZ\n  key: Software\\V\n  value: $TARGETDIR$\n",
        "Install Files\n  source: files\\examples\n  component:\n  destination: $TARGETDIR$\\Examples\n",
        "Install Files\n  source: files/examples/a.txt\n  component:\n  destination: $TARGETDIR$\n",
        "Set Variable\n  variable: APPDIR\n  value: x\nCreate Folder\n  | $APPDIR$\\Data\n",
        "Wizard Loop\nDisplay Dialog\n  dialog: welcome\n  result-variable: PAGE\nEnd\nIf\n  variable: PAGE\n"
        "  operator: =\n  value: NEXT\nElse\nEnd\nApply Changes\n  progress-dialog: Progress\n  result-variable: R\n",
        "Plug In Thing\n  | anything\n",   // listed in [plugin-commands] below
    };
    const ProjectFolder folder;
    for (const char* script : scripts) {
        // The plugin script is placed after a [plugin-commands] section that declares "Plug In
        // Thing". A new [script] heading is needed to return to the script, because the section
        // follows the header's own [script].
        const std::string text = std::string(script).starts_with("Plug In")
                                     ? std::string("[plugin-commands]\nPlug In Thing\n[script]\n") + script
                                     : script;
        EXPECT_EQ(joined(folder.check(text)), "") << script;
    }
    // A variable declared as given on the command line is defined; without the declaration it is not.
    const std::string uses = "Create Folder\n  | $INSTANCE$\\Data\n";
    // Without a declaration, $INSTANCE$ is reported as defined nowhere.
    EXPECT_NE(joined(folder.check(uses)).find("$INSTANCE$ is defined nowhere"), std::string::npos);
    // Listing INSTANCE under [command-line-variables] makes the same script pass.
    EXPECT_EQ(joined(folder.check("[command-line-variables]\nINSTANCE\n[script]\n" + uses)), "");
}

// One run reports every mistake, in line order, and a suspicious but legal statement warns.
TEST(BuilderCheck, OneRunReportsEveryMistake) {
    const ProjectFolder folder;
    const std::vector<Diagnostic> found = folder.check(
        "Set Variable\n  variable: TARGETDIR\n  value: C:\\App\n"   // 1: warning
        "Hide Dialgo\n"                                            // 4
        "Write Registry\n  root: 7\n  key: K\n"                    // 6
        "If\n  variable: TARGETDIR\n  operator: equals\n");        // 8: no End
    std::vector<int> lines;
    // Subtracting the header's five lines gives the script line numbers.
    for (const Diagnostic& d : found) lines.push_back(d.line - ProjectFolder::headerLines());
    // Exactly one diagnostic per problem, in line order, so checking does not stop at the first
    // error.
    EXPECT_EQ(lines, (std::vector<int>{1, 4, 6, 8})) << joined(found);
    // ASSERT stops the test before found[0] is read from an empty vector.
    ASSERT_FALSE(found.empty());
    // Setting TARGETDIR is legal, so it gives a warning, not an error, and the message mentions
    // the maintenance run.
    EXPECT_EQ(found[0].severity, Severity::Warning);
    EXPECT_NE(found[0].message.find("maintenance run"), std::string::npos);
}

// Codes are written by name and read back by name or code: through the payload the setup
// carries and the project `dump` writes.
TEST(BuilderCheck, NamedValuesRoundTripThroughBuildAndDump) {
    // statement ends with the parameter name, written is the value an author types, code is what
    // the payload must hold, and dumped is the line writeProject must produce.
    struct Case { const char* statement; const char* written; const char* code; const char* dumped; };
    const Case cases[] = {
        {"Write Registry\n  key: K\n  root: ", "HKCU", "1", "  root: HKCU\n"},
        {"Write Registry\n  key: K\n  root: ", "hkey_local_machine", "2", "  root: HKLM\n"},
        {"Read Registry\n  result-variable: R\n  key: K\n  root: ", "HKCC", "4", "  root: HKCC\n"},
        {"If\n  variable: X\n  operator: ", "=", "0", "  operator: equals\n"},
        {"If\n  variable: X\n  operator: ", "greater-than", "2", "  operator: greater-than\n"},
        {"If\n  variable: X\n  operator: ", "5", "5", "  operator: is-defined\n"},
        {"MessageBox\n  message: m\n  icon: ", "warning", "2", "  icon: warning\n"},
        {"MessageBox\n  message: m\n  buttons: ", "Yes-No", "4", "  buttons: yes-no\n"},
        {"Get Folder Location\n  result-variable: F\n  folder: ", "desktop", "17", "  folder: desktop\n"},
        {"Install Service\n  start-type: ", "automatic", "2", "  start-type: automatic\n"},
        {"Run Program As\n  show-mode: ", "hidden", "1", "  show-mode: hidden\n"},
        // not a name: kept as written (and reported by the checks when outside the set)
        {"If\n  variable: X\n  operator: ", "9", "9", "  operator: 9\n"},
        {"If\n  variable: X\n  operator: ", "$OP$", "$OP$", "  operator: $OP$\n"},
    };
    for (const Case& c : cases) {
        // Parsed from text alone, with no project folder, so no files are checked.
        const std::string text = std::string("[script]\n") + c.statement + c.written + "\n";
        const Project project = parseProject(text);
        // Written to the payload format and parsed back, the same round trip the setup's payload
        // takes.
        const SetupPayload carried = parsePayload(writePayload(project.payload));
        const std::vector<std::string> lines = carried.statementParameters.toVector();
        // The numeric code must appear among the statement parameter lines. For example,
        // "hkey_local_machine" becomes "2".
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.code), lines.end()) << text;
        // The dump writes the canonical name: code 2 for root becomes "HKLM" and operator "5"
        // becomes "is-defined", while values that are not names, such as "9" or "$OP$", stay as
        // written.
        const std::string dump = writeProject(carried);
        EXPECT_NE(dump.find(c.dumped), std::string::npos) << text << dump;
        // Reparsing the dump must give byte-identical payload text, so name and code convert both
        // ways without loss.
        EXPECT_EQ(writePayload(parseProject(dump).payload), writePayload(carried)) << text;
    }
}

// docs/commands.md is the registry's reference as `velmora-build reference` writes it.
TEST(BuilderCheck, CommandReferenceMatchesTheRegistry) {
    const std::string file = readFile(std::string(VELMORA_SOURCE_DIR) + "/docs/commands.md");
    // Compares the whole file with the generated reference, so any drift in wording or order
    // fails.
    EXPECT_TRUE(file == commandReferenceText())
        << "docs/commands.md is out of date: regenerate it with `velmora-build reference > docs/commands.md`";
    // A separate check per command, so a failure names each command that lacks its "## name"
    // heading.
    for (const CommandRow& row : commandRows())
        EXPECT_NE(file.find("\n## " + std::string(row.name) + "\n"), std::string::npos) << row.name;
}
