// The program and message commands through the interpreter with a fake system: what Run
// Program hands the shell and stores, which windows Terminate Program asks to close, and the
// flags, owner and answers of MessageBox.
#include <gtest/gtest.h>

#include "kel_test_support.h"
#include "pe_image.h"
#include "program_fakes.h"
#include "slash_file_system.h"
#include "script/commands/programs.h"
#include "script_harness.h"

using namespace velmora;
using namespace velmora::testing;
using namespace velmora::commands::programs;

namespace {

// Builds one statement in the harness's text form: the name line, then each parameter as "  | p".
std::string S(const std::string& name, const std::vector<std::string>& params) {
    std::string out = name + "\n";
    for (const auto& p : params) out += "  | " + p + "\n";
    return out;
}

// Only the fake's address is stored in the run, so programs must stay alive until run() returns.
ScriptOutcome runWith(ScriptRun& run, const FakePrograms& programs) {
    run.programs = &programs;
    return run.run();
}

} // namespace

TEST(RunProgram, HandsTheShellThePreparedRequestOnAWorker) {
    FakePrograms programs;
    programs.exitCode = 3010;
    ScriptRun run(S("Set Variable", {"APP", "C:\\\\Tools\\\\"}) + S("Set Variable", {"ARG", "/q"}) +
                  S("Set Variable", {"PROGRESSTEXT", "Running the tool"}) +
                  S("Run Program", {"$APP$tool.exe", "TRUE", "$ARG$ C:\\\\x", "TRUE", "result"}) +
                  S("Run Program", {"http://example.test/", "no", "", "FALSE", ""}));
    ASSERT_EQ(runWith(run, programs), ScriptOutcome::Completed);
    ASSERT_EQ(programs.runs.size(), 2u);
    const ShellRequest& tool = programs.runs[0];
    EXPECT_EQ(tool.file, "C:\\Tools\\tool.exe");   // substituted, then doubled backslashes collapsed
    // The folder is the file's directory with its trailing backslash kept.
    EXPECT_EQ(tool.folder, "C:\\Tools\\");
    EXPECT_EQ(tool.parameters, "/q C:\\x");
    EXPECT_TRUE(tool.hidden);
    EXPECT_TRUE(tool.wait);
    const ShellRequest& page = programs.runs[1];
    // A web address gives an empty working folder.
    EXPECT_EQ(page.folder, "");
    EXPECT_FALSE(page.hidden);
    EXPECT_FALSE(page.wait);
    // The launch did not happen on the test's thread, which shows the shell call runs on a worker.
    EXPECT_NE(programs.runThreads[0], std::this_thread::get_id());
    EXPECT_EQ(run.var("RESULT"), "3010");   // form A: created under the upper-cased name
    // The PROGRESSTEXT set by the script is copied into the progress channel's text variable
    // before the launch.
    EXPECT_EQ(run.var("QORV_thProgressText"), "Running the tool");
}

TEST(RunProgram, StoresLaunchFailuresAndRunningProgramsAsTheirCodes) {
    // Launch failures, a still-running program, 0 and a negative code are all stored as plain
    // decimal text. This holds in both interactive and silent runs, and none of them fails the
    // script.
    for (const std::int32_t code : {kNothingStarted, kStillActive, 0, -1073741819}) {
        for (const char* mode : {"", "/s"}) {
            FakePrograms programs;
            programs.exitCode = code;
            ScriptRun run(S("Set Variable", {"CODE", "old"}) + S("Run Program", {"C:\\a.exe", "FALSE", "", "TRUE", "CODE"}),
                          mode[0] ? std::vector<std::string>{mode} : std::vector<std::string>{});
            ASSERT_EQ(runWith(run, programs), ScriptOutcome::Completed) << code << mode;
            EXPECT_EQ(run.var("CODE"), std::to_string(code)) << mode;
        }
    }
}

TEST(RunProgram, AProgressThatIsNotANumberFailsTheStatement) {
    FakePrograms programs;
    // Set Variable refuses such a value; a query's result is stored as it comes.
    ScriptRun run(S("Get Environment", {"HALF", "PROGRESS"}) + S("Run Program", {"C:\\a.exe", "FALSE", "", "TRUE", "CODE"}) +
                  S("Set Variable", {"AFTER", "ran"}));
    EXPECT_EQ(runWith(run, programs), ScriptOutcome::Failed);
    EXPECT_EQ(programs.runs.size(), 1u);   // the program had been started; the worker is waited for
    // Both variables read empty: the result is not stored, and the run stops at the failing
    // statement before AFTER is set.
    EXPECT_EQ(run.var("CODE"), "");
    EXPECT_EQ(run.var("AFTER"), "");
    ASSERT_EQ(run.platform.messages.size(), 1u);
    // The error message quotes the PROGRESS value as the query stored it.
    EXPECT_NE(run.platform.messages[0].find("'%HALF%' is not a valid integer"), std::string::npos);
}

TEST(TerminateProgram, ClosesTheFirstMatchingWindowTenTimes) {
    // Each window is listed as handle, title and class.
    const std::vector<TopWindow> desktop = {
        {1, "Untitled - Notepad", "Notepad"}, {2, "Setup", "VelmoraWizard"}, {3, "notes - Notepad", "Notepad"}};
    struct Case {
        const char* what;
        std::string title, className;
        int closesAfter;
        std::vector<std::intptr_t> want;
    };
    // A match is asked to close ten times over, here always the same handle.
    const std::vector<std::intptr_t> ten1(10, 1), ten2(10, 2);
    const Case cases[] = {
        {"both empty: nothing", "", "", 0, {}},
        {"part of the title", "Notepad", "", 0, ten1},
        {"part of the class", "", "Wizard", 0, ten2},
        {"title and class together", "Setup", "Notepad", 0, {}},
        {"titles are case-sensitive", "notepad", "", 0, {}},
        // Each window closes at its third request; the last passes find nothing left.
        {"closed window: the next one", "- Notepad", "Note", 3, {1, 1, 1, 3, 3, 3}},
    };
    // In the last case the two Notepad windows match. Window 1 takes three requests and closes,
    // then window 3 takes three. The remaining four passes find nothing, giving six requests.
    for (const Case& c : cases) {
        FakePrograms programs;
        programs.windows = desktop;
        // With closesAfter set to 0, the windows stay open for all ten requests, as the earlier
        // cases show.
        programs.closesAfter = c.closesAfter;
        ScriptRun run(S("Set Variable", {"T", c.title}) + S("Terminate Program", {"$T$", c.className}));
        ASSERT_EQ(runWith(run, programs), ScriptOutcome::Completed) << c.what;
        EXPECT_EQ(programs.closeRequests, c.want) << c.what;
    }
}

TEST(MessageBox, IconAndButtonNumbersGiveTheBoxAndTheAnswerItsName) {
    struct Case {
        const char* icon;
        const char* buttons;
        std::uint32_t flags;   // MB_ICON* | MB_* buttons
        int pressed;           // IDOK ... IDNO
        const char* stored;
    };
    // In the Win32 flags, icon 0, 1, 2 and 3 give MB_ICONINFORMATION 0x40, MB_ICONQUESTION 0x20,
    // MB_ICONWARNING 0x30 and MB_ICONERROR 0x10, and the button number is ORed in unchanged. For
    // example, icon 3 with buttons 5 gives 0x15. The pressed IDs 1 to 7 map to OK, CANCEL, ABORT,
    // RETRY, IGNORE, YES and NO.
    const Case cases[] = {
        {"0", "0", 0x40 | 2, 3, "ABORT"},  {"1", "1", 0x20 | 0, 1, "OK"},   {"2", "2", 0x30 | 1, 2, "CANCEL"},
        {"3", "3", 0x10 | 5, 4, "RETRY"},  {"3", "1", 0x10 | 0, 1, "OK"},   {"0", "4", 0x40 | 4, 6, "YES"},
        {"1", "5", 0x20 | 3, 7, "NO"},     {"2", "0", 0x30 | 2, 5, "IGNORE"},
    };
    for (const Case& c : cases) {
        FakePrograms programs;
        // Each answer is a pair of the pressed ID and an error code; error 0 means the box was
        // shown.
        programs.answers = {{c.pressed, 0}};
        ScriptRun run(S("Set Variable", {"WHAT", "disk"}) +
                      S("MessageBox", {"Title $WHAT$", "Insert the $WHAT$", c.icon, c.buttons, "answer"}));
        ASSERT_EQ(runWith(run, programs), ScriptOutcome::Completed) << c.icon << c.buttons;
        ASSERT_EQ(programs.boxes.size(), 1u);
        EXPECT_EQ(programs.boxes[0].flags, c.flags) << c.icon << c.buttons;
        EXPECT_EQ(programs.boxes[0].caption, "Title disk");
        EXPECT_EQ(programs.boxes[0].text, "Insert the disk");
        // The result variable is named "answer" but is read back as ANSWER, in upper case.
        EXPECT_EQ(run.var("ANSWER"), c.stored) << c.icon << c.buttons;
    }
}

TEST(MessageBox, OwnedByThePageOnScreenAndShownAgainWithoutAGoneOwner) {
    struct Case {
        MessageAnswer first;
        std::vector<std::intptr_t> owners;
        const char* stored;
    };
    // Error 1400 or 127 with no press makes the box appear a second time with owner 0, and that
    // box's YES is stored. Error 5 gets no retry, and the empty text overwrites "old".
    const Case cases[] = {
        {{6, 0}, {4242}, "YES"},
        {{0, 1400}, {4242, 0}, "YES"},   // the owner window is gone
        {{0, 127}, {4242, 0}, "YES"},
        {{0, 5}, {4242}, ""},             // no box at all: the empty text
    };
    for (const Case& c : cases) {
        FakePrograms programs;
        programs.answers = {c.first, {6, 0}};
        // The non-modal page leaves a window on screen, which is 4242 in this harness, and that
        // window owns the first box.
        ScriptRun run(S("Display Dialog", {"Progress", "R", "FALSE"}) + S("Set Variable", {"ANSWER", "old"}) +
                      S("MessageBox", {"t", "m", "1", "4", "ANSWER"}));
        ASSERT_EQ(runWith(run, programs), ScriptOutcome::Completed);
        std::vector<std::intptr_t> owners;
        for (const auto& box : programs.boxes) owners.push_back(box.owner);
        EXPECT_EQ(owners, c.owners) << c.first.error;
        EXPECT_EQ(run.var("ANSWER"), c.stored) << c.first.error;
    }
}

TEST(MessageBox, SilentRunsShowNothingAndBadNumbersFailTheStatement) {
    {
        FakePrograms programs;
        // In a silent run no box is shown, and the result variable keeps its earlier value.
        ScriptRun run(S("Set Variable", {"ANSWER", "kept"}) + S("MessageBox", {"t", "m", "3", "1", "ANSWER"}), {"/s"});
        ASSERT_EQ(runWith(run, programs), ScriptOutcome::Completed);
        EXPECT_TRUE(programs.boxes.empty());
        EXPECT_EQ(run.var("ANSWER"), "kept");
    }
    // A non-number icon, a fractional button number and an empty icon all fail the statement in
    // both modes. In each case this happens before any box is shown and before AFTER is set.
    for (const auto& [icon, buttons] : {std::pair{"x", "1"}, std::pair{"1", "1.5"}, std::pair{"", "1"}}) {
        for (const char* mode : {"", "/s"}) {
            FakePrograms programs;
            ScriptRun run(S("MessageBox", {"t", "m", icon, buttons, "ANSWER"}) + S("Set Variable", {"AFTER", "ran"}),
                          mode[0] ? std::vector<std::string>{mode} : std::vector<std::string>{});
            EXPECT_EQ(runWith(run, programs), ScriptOutcome::Failed) << icon << buttons << mode;
            EXPECT_TRUE(programs.boxes.empty());
            EXPECT_EQ(run.var("AFTER"), "");
        }
    }
}

TEST(ProgramRules, CommandLinesEnvironmentBlocksTimeoutsAndTheResumeEntry) {
    EXPECT_EQ(quotedCommandLine("C:\\Program Files\\a.exe", "/x y"), "\"C:\\Program Files\\a.exe\" /x y");
    EXPECT_EQ(quotedCommandLine("a.exe", ""), "\"a.exe\" ");   // quoted even without parameters

    using namespace std::string_literals;
    // Lines split on CRLF become NUL-ended entries followed by one extra NUL, and empty lines are
    // dropped. Input with no entries gives the empty block, which makes the program inherit the
    // engine's environment.
    const std::pair<const char*, std::string> blocks[] = {
        {"", ""},                                            // inherit the engine's environment
        {"A=1", "A=1\0\0"s},
        {"A=1\r\nB=two words", "A=1\0B=two words\0\0"s},
        {"A=1\r\n\r\nB=2\r\n", "A=1\0B=2\0\0"s},              // an empty line would end the block early
        {"\r\n", ""},
    };
    for (const auto& [lines, block] : blocks) EXPECT_EQ(environmentBlock(lines), block) << lines;

    // Seconds are held within 10 to 30 and then multiplied by 1000, so 5 gives 10000, 17 gives
    // 17000 and 60 gives 30000. Text, empty input and negative numbers give 10000.
    const std::pair<const char*, std::uint32_t> timeouts[] = {
        {"5", 10000}, {"10", 10000}, {"17", 17000}, {"30", 30000}, {"60", 30000}, {"abc", 10000}, {"", 10000}, {"-3", 10000}};
    for (const auto& [seconds, ms] : timeouts) EXPECT_EQ(balloonTimeout(seconds), ms) << seconds;

    EXPECT_EQ(showModeOf(2), ShowMode::Maximized);
    EXPECT_EQ(showModeOf(4), ShowMode::MinimizedNoActivate);
    EXPECT_EQ(showModeOf(9), ShowMode::Normal);

    // The resume entry's name is the eight characters after the opening brace of a full braced
    // identifier. The shorter "{A1B2}" gives empty text.
    EXPECT_EQ(resumeValueName("{A1B2C3D4-0000-0000-0000-000000000000}"), "A1B2C3D4");
    EXPECT_EQ(resumeValueName("{A1B2}"), "");
    // With no self-extractor path, the command is the setup path alone. Otherwise it is the
    // self-extractor path, a space, then the arguments.
    EXPECT_EQ(resumeCommand("", "C:\\Setup\\setup.exe", ""), "C:\\Setup\\setup.exe");
    EXPECT_EQ(resumeCommand("D:\\sfx.exe", "C:\\Setup\\setup.exe", "/s X=1"), "D:\\sfx.exe /s X=1");
}

TEST(RunProgramAs, StartsTheQuotedProgramDirectlyOrDeElevatedOnAWorker) {
    FakePrograms programs;
    programs.exitCode = 7;
    // The Run Program As parameters are program, folder, parameters, show mode, user, password,
    // domain, result variable, wait and environment lines.
    ScriptRun run(S("Set Variable", {"DIR", "C:\\\\Work"}) +
                  S("Run Program As", {"C:\\Tools\\my tool.exe", "$DIR$", "-a $DIR$", "3", "admin", "secret", "CORP",
                                       "code", "TRUE", "A=1$NEWLINE$B=2"}) +
                  S("Run Program As", {"C:\\b.exe", "", "", "1", "$QORV_UAC$", "", "", "uac", "FALSE", ""}));
    ASSERT_EQ(runWith(run, programs), ScriptOutcome::Completed);
    ASSERT_EQ(programs.starts.size(), 2u);
    const auto& [how, direct] = programs.starts[0];
    EXPECT_EQ(how, "direct");
    // The program is quoted, and the $DIR$ reference expands with its doubled backslash collapsed
    // to one.
    EXPECT_EQ(direct.commandLine, "\"C:\\Tools\\my tool.exe\" -a C:\\Work");
    EXPECT_EQ(direct.folder, "C:\\Work");
    // Show mode 3 gives Minimized here, and 1 gives Hidden in the second statement.
    EXPECT_EQ(direct.show, ShowMode::Minimized);
    EXPECT_EQ(direct.user, "admin");
    EXPECT_EQ(direct.password, "secret");
    EXPECT_EQ(direct.domain, "CORP");
    EXPECT_TRUE(direct.wait);
    // $NEWLINE$ expands to CRLF, so the two lines become the 9-byte block "A=1\0B=2\0\0".
    EXPECT_EQ(direct.environment, std::string("A=1\0B=2\0\0", 9));
    const auto& [howUac, uac] = programs.starts[1];
    // Giving $QORV_UAC$ as the user selects the de-elevated start in place of the direct one.
    EXPECT_EQ(howUac, "de-elevated");
    EXPECT_EQ(uac.commandLine, "\"C:\\b.exe\" ");
    EXPECT_EQ(uac.user, "");   // the marker is no account name
    EXPECT_EQ(uac.show, ShowMode::Hidden);
    EXPECT_FALSE(uac.wait);
    EXPECT_NE(programs.runThreads[0], std::this_thread::get_id());
    EXPECT_EQ(run.var("CODE"), "7");
    // Both result variables hold the fake's exit code 7, stored under their upper-cased names.
    EXPECT_EQ(run.var("UAC"), "7");

    FakePrograms again;
    ScriptRun bad(S("Run Program As", {"C:\\b.exe", "", "", "max", "", "", "", "code", "TRUE", ""}) +
                  S("Set Variable", {"AFTER", "ran"}));
    // Because the show mode is not a number, nothing is started and the script stops.
    EXPECT_EQ(runWith(bad, again), ScriptOutcome::Failed);   // a show mode must be a number
    EXPECT_TRUE(again.starts.empty());
    EXPECT_EQ(bad.var("AFTER"), "");
}

TEST(MessageBalloon, ShowsTheBalloonOverTheTrayIconUnlessSilent) {
    for (const char* mode : {"", "/s"}) {
        FakePrograms programs;
        ScriptRun run(S("Set Variable", {"TITLE", "Sample Setup"}) + S("Set Variable", {"N", "3"}) +
                          S("MessageBalloon", {"Update $N$", "$N$ files were replaced", "2", "60"}) +
                          S("MessageBalloon", {"Note", "Done", "7", "x"}),
                      mode[0] ? std::vector<std::string>{mode} : std::vector<std::string>{});
        ASSERT_EQ(runWith(run, programs), ScriptOutcome::Completed);
        if (mode[0]) {
            EXPECT_TRUE(run.dialogs.tray.empty());
            continue;
        }
        // Each balloon is shown as title, ": ", the caption parameter, "/", the text, then the
        // icon number and timeout. Icon 7 ends up as 0, 60 s as 30000 ms and "x" as 10000 ms.
        const std::vector<std::string> want = {"balloon Sample Setup: Update 3/3 files were replaced icon 2 30000 ms",
                                               "balloon Sample Setup: Note/Done icon 0 10000 ms"};
        EXPECT_EQ(run.dialogs.tray, want);
    }
    FakePrograms programs;
    // The builder turns an icon's name into its number; anything else stays text, which the
    // statement refuses at run time, also silently.
    ScriptRun bad(S("MessageBalloon", {"t", "m", "loud", "10"}) + S("Set Variable", {"AFTER", "ran"}), {"/s"});
    EXPECT_EQ(runWith(bad, programs), ScriptOutcome::Failed);
    EXPECT_EQ(bad.var("AFTER"), "");
}

TEST(Reboot, RestartsWindowsAndEndsTheScriptAfterWritingTheResumeEntry) {
    struct Case {
        const char* statement;
        const char* allUsers;
        std::vector<std::string> arguments;
        std::vector<std::string> written;
    };
    // Reboot Computer writes no resume entry. Reboot and Resume writes under HKCU when ALLUSERS is
    // FALSE and under HKLM when it is TRUE. The value is built by resumeCommand from the /m= path
    // and the run's own arguments.
    const Case cases[] = {
        {"Reboot Computer", "TRUE", {}, {}},
        {"Reboot and Resume", "FALSE", {}, {"HKCU 12345678=C:\\Setup\\setup.exe"}},
        {"Reboot and Resume", "TRUE", {"/m=D:\\Down\\product.exe", "MODE=full"},
         // The engine keeps the /m= path as it keeps every switch value: lower-cased.
         {"HKLM 12345678=d:\\down\\product.exe /m=D:\\Down\\product.exe MODE=full"}},
    };
    for (const Case& c : cases) {
        FakePrograms programs;
        ScriptRun run(S("Set Variable", {"ALLUSERS", c.allUsers}) + S(c.statement, {}) + S("Set Variable", {"AFTER", "ran"}),
                      c.arguments);
        ASSERT_EQ(runWith(run, programs), ScriptOutcome::Completed) << c.statement;
        EXPECT_EQ(programs.restarts, 1) << c.statement;
        EXPECT_EQ(run.platform.writtenRunValues, c.written) << c.statement;
        EXPECT_EQ(run.var("AFTER"), "") << c.statement;   // the script ended there
        // The entry of an earlier restart was removed when this run began.
        EXPECT_EQ(run.platform.deletedRunValues, std::vector<std::string>{"12345678"});
    }
}

// A light-mode payload beside an engine: the engine's image ends where its one section ends
// (0x600); what follows it is its own payload, which must not travel.
struct LightModeFolder {
    // The temporary folder holds the engine, its library and a light payload. SlashFileSystem is
    // the file system handed to the run.
    kel_test::TempDir dir;
    SlashFileSystem files;
    std::string path(const std::string& sub) const { return dir.path().string() + "\\" + sub; }
    void write(const std::string& sub, const std::string& data) const { kel_test::writeFile(SlashFileSystem::native(path(sub)), data); }
    std::string read(const std::string& sub) const { return kel_test::readFile(SlashFileSystem::native(path(sub))); }
    bool exists(const std::string& sub) const { return files.FileExists(path(sub)); }
    // The section's 0x200 bytes are filled with 'S', so a payload written after stub() starts
    // exactly where the image ends.
    std::string stub() const { return peImage(0xF0, {{0x400, 0x200}}) + std::string(0x200, 'S'); }
    // The engine file carries its own trailing payload. The library sits beside the engine, and
    // the light payload sits in a separate folder.
    LightModeFolder() {
        write("engine\\setup.exe", stub() + "ENGINE PAYLOAD");
        write("engine\\kel.lib", "library");
        write("light\\app.lm", "LIGHT PAYLOAD");
    }
    // Before running, this points the setup's engine path and folder at the test engine and
    // installs both fakes.
    ScriptOutcome run(ScriptRun& run, const FakePrograms& programs) {
        run.setup.exePath = path("engine\\setup.exe");
        run.setup.exeDir = path("engine\\");
        run.files = &files;
        run.programs = &programs;
        return run.run();
    }
};

TEST(RunLightModeSetup, RunsThePayloadBehindTheEngineAndPutsItBack) {
    LightModeFolder f;
    FakePrograms programs;
    programs.exitCode = 42;
    std::string during, libraryDuring;
    // The file is read while the fake program "runs". At that moment the light file must be the
    // engine image followed by the light payload, with the engine's library copied beside it.
    programs.whileRunning = [&](const ShellRequest&) {
        during = f.read("light\\app.lm");
        libraryDuring = f.read("light\\kel.lib");
    };
    ScriptRun run(S("Set Variable", {"LM", f.path("light\\app.lm")}) +
                  S("Run Light Mode Setup", {"$LM$", "CODE", "/s X=1", "TRUE"}));
    ASSERT_EQ(f.run(run, programs), ScriptOutcome::Completed);
    ASSERT_EQ(programs.runs.size(), 1u);
    EXPECT_EQ(programs.runs[0].file, f.path("light\\app.lm"));
    EXPECT_EQ(programs.runs[0].folder, f.path("light\\"));
    EXPECT_EQ(programs.runs[0].parameters, "/s X=1");
    EXPECT_TRUE(programs.runs[0].wait);
    EXPECT_FALSE(programs.runs[0].hidden);
    EXPECT_EQ(during, f.stub() + "LIGHT PAYLOAD");
    EXPECT_EQ(libraryDuring, "library");
    EXPECT_EQ(run.var("CODE"), "42");
    // After the run the original payload is back. The .nox and .to work files are gone, and the
    // copied library is removed, while the engine's own library stays.
    EXPECT_EQ(f.read("light\\app.lm"), "LIGHT PAYLOAD");
    EXPECT_FALSE(f.exists("light\\app.lm.nox"));
    EXPECT_FALSE(f.exists("light\\app.lm.to"));
    EXPECT_FALSE(f.exists("light\\kel.lib"));
    EXPECT_EQ(f.read("engine\\kel.lib"), "library");
}

TEST(RunLightModeSetup, FilesThatCannotBeHandledGiveMinusOneAndAFailedRunStillPutsItBack) {
    {   // No such file: nothing is run.
        LightModeFolder f;
        FakePrograms programs;
        ScriptRun run(S("Run Light Mode Setup", {f.path("light\\none.lm"), "CODE", "", "TRUE"}));
        ASSERT_EQ(f.run(run, programs), ScriptOutcome::Completed);
        EXPECT_TRUE(programs.runs.empty());
        // A missing file is stored as -1, and nothing is launched.
        EXPECT_EQ(run.var("CODE"), "-1");
    }
    {   // An engine file that is no program: P is left as it was.
        LightModeFolder f;
        // When the engine file is not a program image, nothing is launched and -1 is stored. The
        // payload is left as it was, with no .to file.
        f.write("engine\\setup.exe", "not a program");
        FakePrograms programs;
        ScriptRun run(S("Run Light Mode Setup", {f.path("light\\app.lm"), "CODE", "", "TRUE"}));
        ASSERT_EQ(f.run(run, programs), ScriptOutcome::Completed);
        EXPECT_TRUE(programs.runs.empty());
        EXPECT_EQ(run.var("CODE"), "-1");
        EXPECT_EQ(f.read("light\\app.lm"), "LIGHT PAYLOAD");
        EXPECT_FALSE(f.exists("light\\app.lm.to"));
    }
    {   // A PROGRESS that is not a number ends the statement with an error once the run is over.
        LightModeFolder f;
        FakePrograms programs;
        ScriptRun run(S("Get Environment", {"HALF", "PROGRESS"}) +
                      S("Run Light Mode Setup", {f.path("light\\app.lm"), "CODE", "", "TRUE"}));
        // The run happened and the statement then failed, yet the payload and library were still
        // put back.
        EXPECT_EQ(f.run(run, programs), ScriptOutcome::Failed);
        EXPECT_EQ(programs.runs.size(), 1u);
        EXPECT_EQ(f.read("light\\app.lm"), "LIGHT PAYLOAD");
        EXPECT_FALSE(f.exists("light\\app.lm.nox"));
        EXPECT_FALSE(f.exists("light\\kel.lib"));
    }
    {   // A setup beside the engine: the engine's own library is neither copied nor deleted.
        LightModeFolder f;
        f.write("engine\\app.lm", "LIGHT PAYLOAD");
        FakePrograms programs;
        // The setup shares the engine's folder, so the library there must neither be copied over
        // itself nor deleted afterwards.
        ScriptRun run(S("Run Light Mode Setup", {f.path("engine\\app.lm"), "CODE", "", "FALSE"}));
        ASSERT_EQ(f.run(run, programs), ScriptOutcome::Completed);
        EXPECT_EQ(f.read("engine\\kel.lib"), "library");
        EXPECT_EQ(f.read("engine\\app.lm"), "LIGHT PAYLOAD");
    }
}
