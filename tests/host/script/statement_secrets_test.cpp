// The passwords a script hands on are known to the trace log from the statement that hands them
// on: a program's account password, a media archive's password, an address's password.
#include <gtest/gtest.h>

#include "media/media_password.h"
#include "program_fakes.h"
#include "script_harness.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

std::string S(const std::string& name, const std::vector<std::string>& params) {
    std::string out = name + "\n";
    for (const auto& p : params) out += "  | " + p + "\n";
    return out;
}

} // namespace

TEST(StatementSecrets, TheLogLearnsEveryPasswordTheScriptHandsOn) {
    FakePrograms programs;
    ScriptRun run(S("Set Variable", {"ACCOUNTKEY", "RunAs-Secret-9"}) +
                  S("Run Program As", {"C:\\b.exe", "", "", "0", "admin", "$ACCOUNTKEY$", "", "code", "TRUE", ""}) +
                  S("Web Media Block", {"Extras", "http://user:Url-Pass-3@127.0.0.1/a.7zip", "FALSE"}));
    run.setup.payload.mediaPasswords = TextList{"Extras", *scrambleMediaPassword("Media-Pass-7")};
    run.programs = &programs;
    ASSERT_EQ(run.run(), ScriptOutcome::Completed);
    ASSERT_EQ(programs.starts.size(), 1u);
    EXPECT_EQ(programs.starts[0].second.password, "RunAs-Secret-9");   // handed on as it is
    const LogSecrets& secrets = run.setup.trace.secrets();
    for (const char* secret : {"RunAs-Secret-9", "Url-Pass-3", "Media-Pass-7"})
        EXPECT_EQ(secrets.mask(std::string("[") + secret + "]"), "[********]") << secret;
    EXPECT_EQ(secrets.mask("admin C:\\b.exe"), "admin C:\\b.exe");
}
