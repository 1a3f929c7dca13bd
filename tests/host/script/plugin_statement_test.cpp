// Plug-in statements through the interpreter with a fake library protocol: what the plug-in is
// handed, how its result replaces the store, failures that leave the variables alone or end the
// script, where the library is looked for, and the progress callback's rules.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "script/plugin_statement.h"
#include "script_harness.h"
#include "state/worker_channel.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

// Builds one statement in the harness's text form: the name line, then the optional fields text
// such as "  media: OFFLINE\\\n", then each parameter as "  | p". For example, S("Install Prereq",
// {"", "x.dll"}) gives "Install Prereq\n  | \n  | x.dll\n".
std::string S(const std::string& name, const std::vector<std::string>& params, const std::string& fields = {}) {
    std::string out = name + "\n" + fields;
    for (const auto& p : params) out += "  | " + p + "\n";
    return out;
}

// Answers every call with what behaviour returns, recording what it was handed.
class FakePlugins : public plugins::PluginPlatform {
public:
    using Behaviour = std::function<std::optional<std::string>(plugins::PluginCall&, const plugins::ProgressReport&)>;

    // The call is copied into calls before behaviour runs, so the record shows what the plug-in
    // was handed. calls is mutable because execute is const.
    std::optional<std::string> execute(plugins::PluginCall& call, const plugins::ProgressReport& progress,
                                       const plugins::PluginThreadSetting&) const override {
        calls.push_back(call);
        return behaviour(call, progress);
    }
    // The waker does nothing, since these fakes run the behaviour directly inside execute.
    std::function<void()> mainThreadWaker() const override { return [] {}; }

    // By default the store comes back unchanged, so a plug-in statement with no behaviour set
    // leaves every variable as it was.
    Behaviour behaviour = [](plugins::PluginCall& call, const plugins::ProgressReport&) { return call.variables; };
    mutable std::vector<plugins::PluginCall> calls;
};

// Each script appends this section after its statements, declaring "Install Prereq" as a plug-in
// command name.
const std::string kPluginCommands = "[plugin-commands]\nInstall Prereq\n";

// Only the fake's address is kept, so plugins must outlive the run.
ScriptOutcome runWith(ScriptRun& run, const FakePlugins& plugins) {
    run.plugins = &plugins;
    return run.run();
}

// The value of a name in comma-form pairs; nullopt when the name is not there.
std::optional<std::string> pairValue(const std::string& commaText, const std::string& name) {
    // The comma text is a flat name, value, name, value list. Stepping by two while i + 1 < size
    // ignores an unpaired trailing name, so "A,1,B" finds A but not B.
    const TextList pairs = ParseCommaText(commaText);
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (pairs[i] == name) return pairs[i + 1];
    return std::nullopt;
}

} // namespace

TEST(PluginStatement, HandsOverTheStoreAndReplacesItWithTheResult) {
    FakePlugins plugins;
    std::optional<std::string> handedMyVar;
    plugins.behaviour = [&](plugins::PluginCall& call, const plugins::ProgressReport&) {
        // This records what MYVAR held when handed over. It shows that "a, b", which contains a
        // comma, survives the comma form intact.
        handedMyVar = pairValue(call.variables, "MYVAR");
        // Everything but MYVAR comes back, and a new variable whose value needs quoting.
        TextList pairs = ParseCommaText(call.variables), out;
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
            if (pairs[i] == "MYVAR") continue;
            out.add(pairs[i]);
            out.add(pairs[i + 1]);
        }
        out.add("FROMPLUGIN");
        // The value has quotes and a comma, so it only round-trips if CommaText quotes it
        // correctly.
        out.add("say \"hi\", twice");
        return CommaText(out);
    };
    // The command name differs from the list's entry in letter case only.
    ScriptRun run(S("Set Variable", {"MYVAR", "a, b"}) + S("install PREREQ", {"TRUE,$MYVAR$", "Prereq\\prereq.dll"}) +
                  S("Set Variable", {"AFTER", "$FROMPLUGIN$"}) + kPluginCommands);
    ASSERT_EQ(runWith(run, plugins), ScriptOutcome::Completed);
    ASSERT_EQ(plugins.calls.size(), 1u);
    const plugins::PluginCall& call = plugins.calls[0];
    // With no media set, the relative "Prereq\\prereq.dll" loses its folder and is looked for in
    // the support directory, as in the LibraryPaths table.
    EXPECT_EQ(call.libraryPath, "C:\\Temp\\kel1\\prereq.dll");
    EXPECT_EQ(call.parameters, "TRUE,$MYVAR$");   // as stored: the plug-in resolves references itself
    EXPECT_EQ(handedMyVar, "a, b");
    EXPECT_FALSE(run.vars.HasVariable("MYVAR"));
    EXPECT_EQ(run.var("FROMPLUGIN"), "say \"hi\", twice");
    // A statement after the plug-in already sees the variable the plug-in returned.
    EXPECT_EQ(run.var("AFTER"), "say \"hi\", twice");
    EXPECT_TRUE(run.platform.messages.empty());
}

TEST(PluginStatement, AFailedPluginLeavesTheVariablesAndTheScriptGoesOn) {
    FakePlugins plugins;
    // nullopt is the failure case: the store is kept, no message is shown and the script goes on.
    plugins.behaviour = [](plugins::PluginCall&, const plugins::ProgressReport&) { return std::nullopt; };
    ScriptRun run(S("Set Variable", {"MYVAR", "kept"}) + S("Install Prereq", {"fail", "Prereq\\prereq.dll"}) +
                  S("Set Variable", {"AFTER", "ran"}) + kPluginCommands);
    ASSERT_EQ(runWith(run, plugins), ScriptOutcome::Completed);
    EXPECT_EQ(plugins.calls.size(), 1u);
    EXPECT_EQ(run.var("MYVAR"), "kept");
    EXPECT_EQ(run.var("AFTER"), "ran");
    EXPECT_TRUE(run.platform.messages.empty());
}

TEST(PluginStatement, AnEmptyResultEndsTheScriptWithGeneralSetupFailure) {
    FakePlugins plugins;
    // An empty string, unlike nullopt, ends the run as Failed with the general setup failure
    // message, so AFTER is never set.
    plugins.behaviour = [](plugins::PluginCall&, const plugins::ProgressReport&) { return std::string(); };
    ScriptRun run(S("Install Prereq", {"", "Prereq\\prereq.dll"}) + S("Set Variable", {"AFTER", "ran"}) + kPluginCommands);
    ASSERT_EQ(runWith(run, plugins), ScriptOutcome::Failed);
    ASSERT_EQ(run.platform.messages.size(), 1u);
    EXPECT_NE(run.platform.messages[0].find("General setup failure"), std::string::npos);
    EXPECT_FALSE(run.vars.HasVariable("AFTER"));
}

TEST(PluginStatement, AMissingLibraryIsReportedEvenInASilentRunAndSkipped) {
    FakePlugins plugins;
    // A library that cannot be found is reported even in a silent run, and the statement is
    // skipped without calling the plug-in.
    ScriptRun run(S("Set Variable", {"TITLE", "Product"}) + S("Install Prereq", {"", "Missing\\missing.dll"}) +
                      S("Set Variable", {"AFTER", "ran"}) + kPluginCommands,
                  {"/s"});
    ASSERT_EQ(runWith(run, plugins), ScriptOutcome::Completed);
    EXPECT_TRUE(plugins.calls.empty());
    ASSERT_EQ(run.platform.messages.size(), 1u);
    EXPECT_EQ(run.platform.messages[0], std::string(plugins::kLibraryMissing));
    // The message box caption is the setup's window caption.
    EXPECT_EQ(run.platform.captions[0], run.setup.WindowCaption());
    EXPECT_EQ(run.var("AFTER"), "ran");
}

TEST(PluginStatement, LibraryPaths) {
    struct Case { const char* media; const char* relative; const char* want; };
    // With empty media, only the file name is joined to the support directory. With media, the
    // data directory, the media folder and the whole relative path are joined in that order.
    const Case cases[] = {
        {"", "Prereq\\prereq.dll", "C:\\Temp\\kel1\\prereq.dll"},
        {"", "prereq.dll", "C:\\Temp\\kel1\\prereq.dll"},
        {"OFFLINE\\", "Prereq\\prereq.dll", "D:\\Src\\data\\OFFLINE\\Prereq\\prereq.dll"},
        {"WebBlock\\", "Prereq\\prereq.dll", "D:\\Src\\data\\WebBlock\\Prereq\\prereq.dll"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plugins::libraryPath("C:\\Temp\\kel1\\", "D:\\Src\\data\\", c.media, c.relative), c.want) << c.media;
}

// In a patch build whose data folder lacks the library, the path falls back to the folder given by
// /p=.
TEST(PluginStatement, APatchBuildTakesTheSetupSourcesWhenTheDataFolderLacksTheLibrary) {
    FakePlugins plugins;
    // The data folder holds nothing (the fake system has no file with "missing" in its path);
    // the sources named by /p= do.
    ScriptRun run(S("Install Prereq", {"", "Prereq\\prereq.dll"}, "  media: OFFLINE\\\n") + kPluginCommands,
                  {"/p=e:\\sources"});
    run.setup.payload.buildKind = BuildKind::Patch;
    // The fake file system reports no file whose path contains "missing", so no library exists
    // under this data folder.
    run.setup.dataDir = "C:\\missing\\data\\";
    ASSERT_EQ(runWith(run, plugins), ScriptOutcome::Completed);
    ASSERT_EQ(plugins.calls.size(), 1u);
    EXPECT_EQ(plugins.calls[0].libraryPath, "e:\\sources\\OFFLINE\\Prereq\\prereq.dll");
    // After the fallback, dataDir itself is switched to the sources folder, with a trailing
    // backslash added.
    EXPECT_EQ(run.setup.dataDir, "e:\\sources\\");
}

TEST(PluginStatement, WithoutSetupSourcesASilentRunEndsWithTheSourcesError) {
    FakePlugins plugins;
    ScriptRun run(S("Install Prereq", {"", "Prereq\\prereq.dll"}, "  media: OFFLINE\\\n") +
                      S("Set Variable", {"AFTER", "ran"}) + kPluginCommands,
                  {"/s"});
    // Here there is no /p= switch, so there is no fallback. The silent run ends as Failed before
    // the plug-in is called.
    run.setup.dataDir = "C:\\missing\\data\\";
    ASSERT_EQ(runWith(run, plugins), ScriptOutcome::Failed);
    EXPECT_TRUE(plugins.calls.empty());
    EXPECT_FALSE(run.vars.HasVariable("AFTER"));
}

TEST(PluginStatement, ACancelledRunAnswersStopAndStillTakesTheResult) {
    FakePlugins plugins;
    plugins.behaviour = [](plugins::PluginCall& call, const plugins::ProgressReport& progress) {
        // Reports until told to stop, as a plug-in that honours cancel does (bounded).
        bool stopped = false;
        // The loop is capped at 2000 reports of 5 ms each, about ten seconds. This keeps a
        // callback that never answers "stop" from hanging the test.
        for (int i = 0; i < 2000 && !stopped; ++i) {
            stopped = !progress(10, "working");
            if (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        TextList pairs = ParseCommaText(call.variables);
        pairs.add("STOPPED");
        pairs.add(BoolText(stopped));
        return CommaText(pairs);
    };
    ScriptRun run(S("Install Prereq", {"", "Prereq\\prereq.dll"}) + kPluginCommands);
    // Setting this before the run makes the first progress report return false.
    run.setup.userCancelled = true;   // the user confirmed Cancel on a page
    ASSERT_EQ(runWith(run, plugins), ScriptOutcome::Completed);
    // STOPPED being TRUE proves the callback answered "stop", and that the plug-in's returned
    // store was still taken in.
    EXPECT_EQ(run.var("STOPPED"), "TRUE");
}

TEST(PluginProgress, CallbackRules) {
    // percent -1 means a text-only report. stop is the plug-in's own request to stop. The want
    // fields are the channel variables afterwards and the callback's return value.
    struct Case { std::int32_t percent; const char* text; bool stop; const char* wantText; const char* wantPosition; bool wantGoOn; };
    // The channel starts at text "before", 0..100, position 7.
    const Case cases[] = {
        {40, "Working", false, "Working", "40", true},
        {-1, "Text only", false, "Text only", "7", true},
        {75, "$IGNORE$", false, "before", "75", true},
        {50, "Stopping", true, "Stopping", "50", false},
    };
    // Each case gets a fresh store and channel, so no case sees another's progress.
    for (const auto& c : cases) {
        TVariableManager vars;
        WorkerChannel channel(vars);
        // The arguments are text, minimum, maximum and position.
        channel.SetProgress("before", 0, 100, 7);
        // Reading the table row by row: -1 leaves position 7; "$IGNORE$" keeps the text "before"
        // but still moves the position to 75; stop returns false while still applying the text and
        // position.
        EXPECT_EQ(plugins::reportProgress(channel, c.percent, c.text, c.stop), c.wantGoOn) << c.text;
        EXPECT_EQ(vars.FetchValue("QORV_thProgressText"), c.wantText) << c.text;
        EXPECT_EQ(vars.FetchValue("QORV_thProgress"), c.wantPosition) << c.text;
        // A report with numbers sets the plug-in scale 1 to 100; one without leaves 0 to 100.
        EXPECT_EQ(vars.FetchValue("QORV_thMin"), c.percent == -1 ? "0" : "1") << c.text;
        EXPECT_EQ(vars.FetchValue("QORV_thMax"), "100") << c.text;
    }
}
