#include <gtest/gtest.h>

#include "builder/project.h"
#include "builder/file_io.h"
#include "script/command_registry.h"

using namespace velmora;
using namespace velmora::builder;

namespace {

// A project in the exact form the dump writes, so parse + write must give it back unchanged.
const char* const kCanonical = R"(# Velmora setup project

[product]
title: Sample Product
product-code: {6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}
revision-code: {0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}
company: Velmora Samples
contact: Support Desk
help-link: https://example.invalid/help
update-info: https://example.invalid/update
comments: Licensed: see LICENSE.txt
version: 1.2.3
build-kind: 2
choose-language: TRUE
default-language: English

[plugin-commands]
Windows Installer

[media-passwords]
offline = X1Y2Z3

[component-sizes]
QORV-PREDEF-COMPONENT = 0
APP = 123456789012

[media-files]
OFFLINE | 0000ABCD\a.txt | OFFLINE\1234ABCD\0000ABCD\

[compiler-variables]
BUILDMODE = WEB
TARGETDIR = $TARGETDIR$

[secret-variables]
DBSECRET
API_TOKEN

[script]
Set Variable
  id: {11111111-2222-3333-4444-555555555555}
  variable: TARGETDIR
  value: $PROGRAMFILES$\Sample
  | 
  |   two leading blanks
  | $
If
  id: {22222222-2222-3333-4444-555555555555}
  commented
  variable: A
  operator:
  value:
  negate:
Install Files
  id: {33333333-2222-3333-4444-555555555555}
  header: 1234ABCD
  media: OFFLINE\
  source: files
  component:
  destination: $TARGETDIR$
  | option 4
Install ODBC Driver
  id: {55555555-2222-3333-4444-555555555555}
  header: 0A1B2C3D
  | DriverName
  | 
Windows Installer
  id: {66666666-2222-3333-4444-555555555555}
  | plug-in parameter
End
  id: {44444444-2222-3333-4444-555555555555}
)";

} // namespace

TEST(BuilderProject, CanonicalTextRoundTrips) {
    const Project project = parseProject(kCanonical);
    EXPECT_EQ(writeProject(project.payload), kCanonical);
    // Through the payload text as well: what the engine reads is what the dump shows.
    EXPECT_EQ(writeProject(parsePayload(writePayload(project.payload))), kCanonical);
    EXPECT_EQ(statementParameter(project.payload.parameterLists(), "{11111111-2222-3333-4444-555555555555}", 5), "$");
    EXPECT_EQ(statementParameter(project.payload.parameterLists(), "{33333333-2222-3333-4444-555555555555}", 2), "");
    EXPECT_EQ(statementParameter(project.payload.parameterLists(), "{33333333-2222-3333-4444-555555555555}", 4), "option 4");
    EXPECT_EQ(project.payload.componentSizes[3], "123456789012");
}

TEST(BuilderProject, GeneratesIdsAndHeadersThatSurviveARebuild) {
    const Project project = parseProject("[script]\nWrite Registry\n  | HKLM\nSet Variable\n  | X\nCreate Shortcut\n");
    const SetupPayload& p = project.payload;
    ASSERT_EQ(p.statementIds.size(), 3u);
    EXPECT_NE(p.statementIds[0], p.statementIds[1]);
    EXPECT_EQ(p.statementIds[0].size(), 38u);
    const std::string h0 = commandHeader(p, 0), h2 = commandHeader(p, 2);
    EXPECT_EQ(h0.size(), 8u);
    EXPECT_EQ(commandHeader(p, 1), "");          // only system-changing statements get one
    EXPECT_NE(h0, h2);
    const Project again = parseProject(writeProject(p));
    EXPECT_EQ(writePayload(again.payload), writePayload(p));
}

TEST(BuilderProject, NamedParametersGiveThePositionalPayload) {
    const std::string registry = "[script]\nWrite Registry\n  id: {11111111-2222-3333-4444-555555555555}\n";
    const std::string variable = "Set Variable\n  id: {22222222-2222-3333-4444-555555555555}\n";
    const std::string positional = registry + "  | 2\n  | REG_SZ\n  | Software\\V\n  | Dir\n  | $TARGETDIR$\n" + variable +
                                   "  | X\n  |  a  \n  | second line\n";
    const std::string forms[] = {
        // all named, in order; a value keeps its blanks but for the one after the colon
        registry + "  root: 2\n  type: REG_SZ\n  key: Software\\V\n  value-name: Dir\n  value: $TARGETDIR$\n" + variable +
            "  variable: X\n  value:  a  \n  | second line\n",
        // named out of order: a "|" line sets the parameter after the last one given
        registry + "  key: Software\\V\n  | Dir\n  | $TARGETDIR$\n  root: 2\n  | REG_SZ\n" + variable +
            "  | X\n  value:  a  \n  | second line\n",
    };
    const std::string expected = writePayload(parseProject(positional).payload);
    for (const auto& text : forms) EXPECT_EQ(writePayload(parseProject(text).payload), expected) << text;

    // Parameters left out before a named one are empty lines of the record.
    const Project gap = parseProject("[script]\nInstall Files\n  destination: $TARGETDIR$\n");
    const std::string id = gap.payload.statementIds[0];
    EXPECT_EQ(gap.payload.statementParameters.toVector(), (std::vector<std::string>{id, "", "", "$TARGETDIR$"}));

    // Parameters left out after the last one given are written empty too, so the engine never
    // reads the next statement's record as this statement's parameters.
    const Project shortRecord = parseProject("[script]\nDisplay Dialog\n  dialog: ready\nHide Dialog\n");
    EXPECT_EQ(shortRecord.payload.statementParameters.toVector(),
              (std::vector<std::string>{shortRecord.payload.statementIds[0], "ready", "", "", "", "", ""}));
}

TEST(BuilderProject, DumpRoundTripsNamedAndPositionalProjects) {
    // The sample is written positionally; its dump is named; building the dump gives the same
    // payload, and dumping that gives the same text.
    const Project sample = parseProject(R"([product]
title: Sample
[script]
Install Files
  | files
  | Main
  | $TARGETDIR$
Create Shortcut
  | $TARGETDIR$\readme.txt
  | Readme
  | $TARGETDIR$\Shortcuts
  | 
  | 
  | 
Apply Changes
  | Progress
  | RESULT
  | TRUE
Unknown Command
  | kept positional
Delete Files Recursive
)");
    const std::string dump = writeProject(sample.payload);
    EXPECT_NE(dump.find("  destination: $TARGETDIR$\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  working-folder:\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  result-variable: RESULT\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Unknown Command\n  id: {"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  | kept positional\n"), std::string::npos) << dump;
    const Project rebuilt = parseProject(dump);
    EXPECT_EQ(writePayload(rebuilt.payload), writePayload(sample.payload));
    EXPECT_EQ(writeProject(rebuilt.payload), dump);

    // Carriage returns left at a line's end are line ends, not part of the value.
    const Project crs = parseProject("[script]\r\nSet Variable\r\n  | X \r\r\r\n  value: 1\r\r\n");
    EXPECT_EQ(crs.payload.statementParameters[1], "X ");
    EXPECT_EQ(crs.payload.statementParameters[2], "1");
    EXPECT_EQ(writePayload(parseProject(writeProject(crs.payload)).payload), writePayload(crs.payload));
}

TEST(BuilderProject, SampleProjectReadsItsNamedParameters) {
    const Project sample = parseProject(readFile(std::string(VELMORA_SOURCE_DIR) + "/samples/installer/product.vmp"));
    const SetupPayload& p = sample.payload;
    // A statement's record: the lines after its GUID up to the next statement's GUID.
    const auto record = [&](std::size_t statement) {
        std::vector<std::string> lines;
        for (std::size_t at = p.statementParameters.indexOf(p.statementIds[statement]) + 1;
             at < p.statementParameters.size() && p.statementIds.indexOf(p.statementParameters[at]) == TextList::npos; ++at)
            lines.push_back(p.statementParameters[at]);
        return lines;
    };
    const std::size_t files = p.statementNames.indexOf("Install Files");
    const std::size_t registry = p.statementNames.indexOf("Write Registry");
    const std::size_t shortcut = p.statementNames.indexOf("Create Shortcut");
    ASSERT_NE(files, TextList::npos);
    ASSERT_NE(registry, TextList::npos);
    ASSERT_NE(shortcut, TextList::npos);
    EXPECT_EQ(record(files), (std::vector<std::string>{"files", "Main", "$TARGETDIR$"}));
    EXPECT_EQ(record(registry), (std::vector<std::string>{"2", "REG_SZ", "Software\\Velmora\\InstallerSample",
                                                                          "InstallDir", "$TARGETDIR$"}));
    // The empty arguments and working folder are lines of the record all the same.
    EXPECT_EQ(record(shortcut), (std::vector<std::string>{"$TARGETDIR$\\readme.txt", "Sample Readme", "$TARGETDIR$\\Shortcuts",
                                                   "Opens the sample's readme", "", ""}));
    EXPECT_EQ(writePayload(parseProject(writeProject(p)).payload), writePayload(p));
}

TEST(BuilderProject, HeadersGoToTheRegistrysSystemChangingCommands) {
    std::string script = "[script]\n";
    for (const CommandRow& row : commandRows()) script.append(row.name).append("\n");
    const Project project = parseProject(script);
    for (const CommandRow& row : commandRows()) {
        const std::size_t n = static_cast<std::size_t>(row.id);
        EXPECT_EQ(commandHeader(project.payload, n).empty(), !row.changesSystem) << row.name;
    }
}

TEST(BuilderProject, ErrorsNameTheLine) {
    struct Case { const char* text; int line; };
    const Case cases[] = {
        {"[product]\ntitle: x\nbuild-kind: two\n", 3},
        {"[nonsense]\n", 1},
        {"[script]\n  | orphan parameter\n", 2},
        {"[script]\nSet Variable\n  id: not-a-guid\n", 3},
        {"[script]\nA\n  header: 12\n", 3},
        {"[script]\nA\n  header: 0000000A\nB\n  header: 0000000A\n", 4},
        {"title: x\n", 1},
        {"[plugin-commands]\nWindows Installer\n  [not a command\n", 3},
        // named parameters
        {"[script]\nInstall Files\n  source: a\n  destinaton: $TARGETDIR$\n", 4},
        {"[script]\nInstall Files\n  Destination: $TARGETDIR$\n", 3},
        // a named parameter of a command that does not exist: the command's line is the mistake
        {"[script]\nUnknown Command\n  value: 1\n", 2},
        {"[script]\nEnd\n  value: 1\n", 3},
        {"[script]\nSet Variable\n  | X\n  variable: Y\n", 4},
        {"[script]\nSet Variable\n  value: 1\n  variable: X\n  | 1\n", 5},
    };
    for (const auto& c : cases) {
        try {
            parseProject(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ProjectError& e) {
            EXPECT_EQ(e.line(), c.line) << c.text << " -> " << e.what();
        }
    }
}
