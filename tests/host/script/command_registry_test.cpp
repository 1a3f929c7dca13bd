// The command registry: the compile rules and their parameter numbers, the system-changing
// commands, the parameter names, and the one list of predefined variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "script/command_registry.h"
#include "script/compiler.h"
#include "script/predefined_variables.h"

using namespace velmora;

namespace {

using Params = std::map<std::size_t, std::string>;   // parameter number -> text; the rest empty

struct Statement {
    std::string name;
    Params params;
};

// Builds one name and one flag per statement, with every flag empty so nothing counts as commented
// out. The callback gives the compiler parameter k of statement i from the map, or an empty string
// when k is absent; script.at throws std::out_of_range for an index past the script.
CompileResult compile(const std::vector<Statement>& script) {
    TextList names, flags;
    for (const auto& s : script) {
        names.add(s.name);
        flags.add("");
    }
    return CompileScript(names, flags, [&](std::size_t i, std::size_t k) {
        const auto it = script.at(i).params.find(k);
        return it == script.at(i).params.end() ? std::string() : it->second;
    });
}

// Every parameter 1-20 set to text, except those in except.
Params allBut(const std::string& text, const Params& except) {
    // Parameters 1 to 20 get text first, then each entry of except overwrites its number, so
    // except wins. Example: allBut("x", {{3, ""}}) leaves parameter 3 empty and 1, 2 and 4 to 20
    // as "x"; numbers above 20 stay absent and read empty.
    Params p;
    for (std::size_t k = 1; k <= 20; ++k) p[k] = text;
    for (const auto& [k, v] : except) p[k] = v;
    return p;
}

// True when a later If on name compiles, i.e. the statement declared it.
bool declares(const Statement& s, const std::string& name) {
    // The If reads its variable from parameter 1 and the End closes it so block balance passes.
    // The result is accepted only when the statement itself compiles and name is known by then,
    // whether the statement declared it or it was predefined.
    const CompileResult r = compile({s, {"If", {{1, name}, {2, "0"}, {3, "x"}}}, {"End", {}}});
    return r.accepted();
}

// Prefix of the compile message for an unknown variable; the tests append the name exactly as the
// parameter wrote it, dollar signs included.
const std::string kNotDefined = "Variable not defined: ";

} // namespace

// One row per Declare, DeclareRequired and MustExist rule of the registry, with the parameter
// numbers the compile pass must use. Each is proved by a script: the declared variable given only
// at that number is usable later; given everywhere else it is not.
TEST(CommandRegistry, ResultVariableRulesUseTheirParameterNumbers) {
    // The result-variable parameters expected for one command; a Declare row may list two, as Read
    // from Text File does with 2 and 3.
    struct Expected {
        const char* command;
        CompileRule rule;
        std::vector<std::size_t> parameters;
    };
    const Expected expected[] = {
        {"Get Folder Location", CompileRule::Declare, {1}},
        {"Mathematics", CompileRule::Declare, {4}},
        {"Is MSI Setup Installed", CompileRule::DeclareRequired, {2}},
        {"Get INI File Settings", CompileRule::Declare, {1}},
        {"Extract 7Zip Archive", CompileRule::Declare, {3}},
        {"Run Light Mode Setup", CompileRule::Declare, {2}},
        {"Read from Text File", CompileRule::Declare, {2, 3}},
        {"Parse String", CompileRule::Declare, {3, 4}},
        {"Check File Version", CompileRule::Declare, {1}},
        {"Convert Path", CompileRule::MustExist, {1}},
        {"Convert Case", CompileRule::MustExist, {1}},
        {"Extract Path", CompileRule::MustExist, {1}},
        {"Get System Settings", CompileRule::Declare, {1}},
        {"Get OS or SP Level", CompileRule::Declare, {1}},
        {"Read Registry", CompileRule::Declare, {1}},
        {"Check Registry", CompileRule::Declare, {1}},
        {"Does File/Folder Exist", CompileRule::Declare, {1}},
        {"Run Program", CompileRule::Declare, {4}},
        {"Run Program As", CompileRule::Declare, {8}},
        {"Localization Variable", CompileRule::Declare, {1}},
        {"Get Temporary File", CompileRule::Declare, {1}},
        {"Get IIS Property", CompileRule::Declare, {1}},
        {"Get IIS Site List", CompileRule::Declare, {1}},
        {"Get File Version", CompileRule::Declare, {2}},
        {"Get Environment", CompileRule::Declare, {2}},
        {"Get IIS Site Index", CompileRule::Declare, {2}},
        {"Find All Files", CompileRule::DeclareRequired, {4}},
        {"Check Disk Space", CompileRule::DeclareRequired, {1}},
        {"Replace String", CompileRule::MustExist, {1}},
        {"MessageBox", CompileRule::Declare, {5}},
        {"Check Service", CompileRule::Declare, {3}},
        {"Check Process", CompileRule::Declare, {2}},
        {"Register Library", CompileRule::Declare, {3}},
        {"Apply Changes", CompileRule::Declare, {2}},
        {"Apply Patch", CompileRule::Declare, {1}},
        {"Get Component State", CompileRule::Declare, {2}},
        {"Get Component Space", CompileRule::Declare, {2}},
        {"IIS Anonymous User", CompileRule::Declare, {1}},
    };

    // Every command of the table, so the loop over commandRows below can report a row with a
    // result-variable rule that no table line covers.
    std::set<std::string> listed;
    for (const auto& e : expected) {
        SCOPED_TRACE(e.command);
        listed.insert(e.command);
        const CommandRow* row = findCommand(e.command);
        // ASSERT_NE returns from the whole test, so one missing command stops the checks of every
        // later row.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->rule, e.rule);
        switch (e.rule) {
        case CompileRule::Declare:
            // Each listed number is proved both ways. Probe alone at k must declare PROBE, which
            // the If spells in capitals, so declared names match without case. Then every
            // parameter 1 to 20 holds Probe except the listed ones, which get distinct names such
            // as Other3 and Other4 for Parse String; PROBE must then stay undeclared, so the rule
            // reads no other number.
            for (std::size_t k : e.parameters) {
                const Params only = {{k, "Probe"}};
                EXPECT_TRUE(declares({e.command, only}, "PROBE")) << "parameter " << k;
                Params others = allBut("Probe", {});
                for (std::size_t j : e.parameters) others[j] = "Other" + std::to_string(j);
                EXPECT_FALSE(declares({e.command, others}, "PROBE")) << "parameter " << k;
            }
            break;
        case CompileRule::DeclareRequired: {
            const std::size_t k = e.parameters.at(0);
            // Every parameter is filled but k, which is empty: the compile must stop at statement
            // 0 with "Variable required", and k alone must then declare.
            const CompileResult empty = compile({{e.command, allBut("Filled", {{k, ""}})}});
            EXPECT_EQ(empty.index, 0);
            EXPECT_EQ(empty.message, "Variable required");
            EXPECT_TRUE(declares({e.command, {{k, "Probe"}}}, "PROBE"));
            break;
        }
        case CompileRule::MustExist: {
            const std::size_t k = e.parameters.at(0);
            // Parameter k must already name a declared variable. UNDECLARED at k with the
            // predefined TARGETDIR everywhere else must fail naming UNDECLARED; swapping the two
            // must pass, so k is the only number checked.
            const CompileResult missing = compile({{e.command, allBut("TARGETDIR", {{k, "UNDECLARED"}})}});
            EXPECT_EQ(missing.message, kNotDefined + "UNDECLARED");
            EXPECT_TRUE(compile({{e.command, allBut("UNDECLARED", {{k, "TARGETDIR"}})}}).accepted());
            break;
        }
        default:
            ADD_FAILURE() << "not a result-variable rule";
        }
    }
    // No row carries such a rule without a line above.
    for (const CommandRow& row : commandRows()) {
        // The reverse of the table check: every row with one of the three rules must appear in
        // listed.
        if (row.rule == CompileRule::Declare || row.rule == CompileRule::DeclareRequired || row.rule == CompileRule::MustExist) {
            EXPECT_TRUE(listed.count(std::string(row.name))) << row.name << " has a rule this test does not prove";
        }
    }
}

// The other rules read fixed parameters too: each case passes or fails only when the rule reads
// the right ones.
TEST(CommandRegistry, CheckingRulesUseTheirParameterNumbers) {
    struct Case {
        const char* what;
        std::vector<Statement> script;
        // The loop below turns an empty expected message into the success text.
        std::string message;   // empty: accepted
    };
    const std::string ok;
    const std::string target =
        "A target folder must be specified for files that are being installed.\rThe value $TARGETDIR$ represents "
        "the destination folder chosen by the user.";
    const Statement end{"End", {}};
    // Each case passes only if the rule reads the right number. Label writes L at 1 and M
    // elsewhere, so GoTo M must fail with "LABEL undefined: M"; GoTo with l at 1 and M elsewhere
    // passes, so the label lookup reads only parameter 1 and ignores case. Likewise an If with
    // $NOPE$ everywhere but parameters 1 and 3 passes, and a Display Dialog passes with $NOPE$ at
    // 3 and 5 but fails with it at 4.
    const Case cases[] = {
        {"install target is parameter 3", {{"Install Files", {{3, "$TARGETDIR$"}}}}, ok},
        {"install target missing", {{"Install Files", allBut("x", {{3, ""}})}}, target},
        {"delete mode 3", {{"Delete Files", {{3, "TRUE"}}}}, ok},
        {"delete mode 4", {{"Delete Files", {{4, "TRUE"}}}}, ok},
        {"delete modes are 3 and 4 only", {{"Delete Files", allBut("TRUE", {{3, ""}, {4, ""}})}},
         "At least one delete mode must be selected"},
        {"block URL is parameter 2", {{"Web Media Block", {{1, "Part1"}, {2, "http://h/a"}}}}, ok},
        {"block without URL in parameter 2", {{"Web Media Block", allBut("http://h/a", {{1, "Part1"}, {2, ""}})}},
         "Web Media Block must have at least one download URL"},
        {"block name is parameter 1", {{"Web Media Block", allBut("bad?", {{1, "Part1"}})}}, ok},
        {"expression is parameter 1, result parameter 2",
         {{"Evaluate Expression", {{1, "$A$ = \"x\""}, {2, "R"}}}, {"If", {{1, "R"}}}, end}, ok},
        {"expression error in parameter 1", {{"Evaluate Expression", {{1, "\"a\" == \"b\""}, {2, "$A$ = \"x\""}}}},
         "Syntax error in expression. Please review the help topic \"Evaluate Expression\" for the correct syntax."},
        {"set variable declares parameter 1", {{"Set Variable", {{1, "V"}, {2, "W"}}}, {"If", {{1, "V"}}}, end}, ok},
        {"set variable does not declare parameter 2",
         {{"Set Variable", {{1, "V"}, {2, "W"}}}, {"If", {{1, "W"}}}, end}, kNotDefined + "W"},
        {"goto names parameter 1", {{"Label", {{1, "L"}}}, {"GoTo Label", allBut("M", {{1, "l"}})}}, ok},
        {"label name is parameter 1", {{"Label", allBut("M", {{1, "L"}})}, {"GoTo Label", {{1, "M"}}}},
         "LABEL undefined: M"},
        {"condition variable is parameter 1", {{"If", allBut("TITLE", {{1, "NOPE"}})}, end}, kNotDefined + "NOPE"},
        {"condition value is parameter 3", {{"If", allBut("$NOPE$", {{1, "TITLE"}, {3, "$TITLE$"}})}, end}, ok},
        {"condition value checked", {{"If", {{1, "TITLE"}, {3, "$NOPE$"}}}, end}, kNotDefined + "$NOPE$"},
        {"else if reads the same", {{"If", {{1, "TITLE"}}}, {"Else If", {{1, "TITLE"}, {3, "$NOPE$"}}}, end},
         kNotDefined + "$NOPE$"},
        {"dialog name is parameter 1", {{"Display Dialog", allBut("", {{1, "Page"}})}}, ok},
        {"dialog without name", {{"Display Dialog", allBut("Page", {{1, ""}, {4, ""}})}}, "Dialog name not specified"},
        {"dialog result is parameter 2", {{"Display Dialog", {{1, "Page"}, {2, "R"}}}, {"If", {{1, "R"}}}, end}, ok},
        {"dialog condition is parameter 4", {{"Display Dialog", {{1, "Page"}, {4, "$NOPE$"}}}}, kNotDefined + "$NOPE$"},
        {"dialog condition not parameter 3", {{"Display Dialog", {{1, "Page"}, {3, "$NOPE$"}, {5, "$NOPE$"}}}}, ok},
    };
    for (const auto& c : cases) {
        // Each case compiles alone; only the message is compared, not the statement index.
        const CompileResult r = compile(c.script);
        EXPECT_EQ(r.message, c.message.empty() ? "Script compiled successfully" : c.message) << c.what;
    }
}

TEST(CommandRegistry, SystemChangingCommandsGetStatesAndHeaders) {
    // The exact set of commands whose rows must carry changesSystem; every other row must have it
    // false.
    const std::set<std::string> changing = {
        "Delete Files",     "Copy/Move Local Files", "Create Folder",   "Create Shortcut", "Advertised Shortcut",
        "Edit INI File",    "Install Files",         "Install Assembly", "Set Environment", "Install Service",
        "Install ODBC Driver", "Create ODBC DSN",    "Control Service", "Write Registry",  "Create File Type",
        "Advertised File Type"};
    for (const CommandRow& row : commandRows()) {
        EXPECT_EQ(row.changesSystem, changing.count(std::string(row.name)) == 1) << row.name;
        // The compile pass marks exactly these (given parameters their rules accept; a lone block
        // opener or End does not balance).
        const Params params = {{3, "TRUE"}, {4, "TRUE"}};
        if (row.rule != CompileRule::None && row.rule != CompileRule::DeleteMode && row.rule != CompileRule::RequireTarget)
            continue;
        // A lone End is one too many and a lone Wizard Loop is never closed, so either would fail
        // on block balance.
        if (row.id == CommandId::End || row.id == CommandId::WizardLoop) continue;
        const CompileResult r = compile({{std::string(row.name), params}});
        ASSERT_TRUE(r.accepted()) << row.name << ": " << r.message;
        // statementStates holds one text per statement: FALSE for a system-changing command, SKIP
        // for any other.
        EXPECT_EQ(r.statementStates[0], row.changesSystem ? "FALSE" : "SKIP") << row.name;
    }
}

TEST(CommandRegistry, NamesAndParameterKeys) {
    std::set<std::string_view> names;
    for (const CommandRow& row : commandRows()) {
        EXPECT_TRUE(names.insert(row.name).second) << "twice: " << row.name;
        EXPECT_EQ(commandId(row.name), row.id);
        // Comparing addresses checks that commandRow returns the very row the table holds for that
        // id, not a copy or another row.
        EXPECT_EQ(&commandRow(row.id), &row);
        // A project writes parameters as "key: value" beside the statement fields, so keys are
        // unique within the row and never a field name.
        std::set<std::string> keys;
        for (std::string_view parameter : row.parameters) {
            // parameterKey lowercases the display name and joins its words with hyphens, as the
            // examples after the loop show. Each key must be non-empty, unique within its row, and
            // none of the five statement field names.
            const std::string key = parameterKey(parameter);
            EXPECT_FALSE(key.empty()) << row.name;
            EXPECT_TRUE(keys.insert(key).second) << row.name << ": " << key;
            for (const char* field : {"id", "header", "media", "flag", "commented"}) EXPECT_NE(key, field) << row.name;
        }
        if (!row.parametersKnown) {
            EXPECT_TRUE(row.parameters.empty()) << row.name;
        }
    }
    // Exact names only: no folding of case or blanks.
    for (const char* other : {"set variable", "SET VARIABLE", "Set  Variable", "Set Variable ", "", "Code Folding Region",
                              "Compiler Variable End"})
        EXPECT_EQ(commandId(other), CommandId::kNone) << other;

    EXPECT_EQ(parameterKey("Result Variable"), "result-variable");
    EXPECT_EQ(parameterKey("At Log-On"), "at-log-on");
    EXPECT_EQ(parameterKey("IIS7 Flag"), "iis7-flag");
    EXPECT_EQ(parameterKey("Download URLs"), "download-urls");
    // findCommand returns a pointer that is dereferenced without a check, so this relies on
    // Install Files being in the registry.
    const CommandRow& install = *findCommand("Install Files");
    // parameterNumberOfKey returns the 1-based number of a key, or 0 when no parameter has it; the
    // key is compared with case, so "Destination" finds nothing.
    EXPECT_EQ(parameterNumberOfKey(install, "destination"), 3u);
    EXPECT_EQ(parameterNumberOfKey(install, "Destination"), 0u);
    EXPECT_EQ(parameterNumberOfKey(install, "nothing"), 0u);
}

TEST(PredefinedVariables, CompilePassDeclaresTheCompileTimeSpellings) {
    const std::vector<std::string> declared = {
        "QORV_COMPRESSCACHE", "QORV_DISABLEROLLBACK", "QORV_DISABLEVISTARESTARTMANAGER", "IISHOST", "OVERRIDECACHE",
        "QORVLOGO", "TIME", "DATE", "NEWINSTANCE", "SELECTED", "WINDOWHANDLE", "EXEDIR", "EXEFILE", "UNINSTALLLINK",
        "ENGINECACHE", "COPYWEBLOCK", "ABORT", "SILENT", "LOGGED", "CMDLINE", "REBOOTNOW", "SFXPATH", "SFXFILE",
        "LASTERROR", "PROGRESSMODE", "PROGRESSTEXT", "PROGRESS", "LICENSE", "USERNAME", "USERCOMPANY",
        "REBOOTCOMPUTER", "RUNAPP", "WIZARD", "VERSION", "TARGETDIR", "STARTMENU", "ADVERTISE", "ALLUSERS",
        "COMPLETE", "MINIMUM", "PERSONALIZED", "MODIFY", "REPAIR", "REMOVE", "DATADIR", "PRODUCTCODE",
        "REVISIONCODE", "ROOTDIR", "MAINTENANCE", "NEWLINE", "NEEDSUPGRADE", "TITLE", "COMPANY", "TEMPDIR",
        "SUPPORTDIR", "MSIFILE", "LANGUAGE"};
    // Comment declares nothing, so the If after it compiles only for a name the compile pass
    // declares in advance.
    for (const auto& name : declared) EXPECT_TRUE(declares({"Comment", {}}, name)) << name;
    // Run-time names the pass does not know.
    for (const char* name : {"QORV_COMPRESS_INSTALLER_CACHE", "QORV_DISABLE_ROLLBACK", "QORV_DISABLE_VISTA_RESTART_MANAGER",
                             "GPOPATH"})
        EXPECT_FALSE(declares({"Comment", {}}, name)) << name;

    // Each compile-time name belongs to a run-time variable of the same list.
    std::size_t compileNames = 0;
    for (const PredefinedVariable& v : predefinedVariables()) {
        if (v.compileName.empty()) continue;
        ++compileNames;
        EXPECT_NE(std::find(declared.begin(), declared.end(), v.compileName), declared.end()) << v.compileName;
    }
    // Every compile name must be in declared, and the number of variables with a compile name must
    // equal the length of declared.
    EXPECT_EQ(compileNames, declared.size());
}

TEST(CommandRegistry, OnlyCommentsIgnoredStatementsAndLabelsDoNothing) {
    // A row bound to the do-nothing handler leaves its result variables unwritten, so a script
    // branches on stale values without an error. Only comments, ignored statements and labels may.
    using C = CommandId;
    const std::set<CommandId> allowed = {C::Comment, C::Ignore, C::Label};
    std::vector<std::string_view> silent;
    for (const CommandRow& row : commandRows())
        if (doesNothing(row) && !allowed.count(row.id)) silent.push_back(row.name);
    EXPECT_TRUE(silent.empty()) << "rows that do nothing: " << ::testing::PrintToString(silent);
    // These two checks show doesNothing answers both ways, so an empty silent list does not come
    // from a check that is always false.
    EXPECT_TRUE(doesNothing(commandRow(C::Comment)));   // the check itself sees a do-nothing row
    EXPECT_FALSE(doesNothing(commandRow(C::RunProgram)));
}
