// Run Program and Terminate Program in a setup run under wine64, against a test program that
// ends with a chosen code or shows a window until it is closed; MessageBox answered through the
// GUI driver. The scripts write every result into a file the test reads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>

#include "gui_driver.h"
#include "wine_setup.h"

using namespace velmora::testing;

namespace {

std::string S(const std::string& name, const std::vector<std::string>& params) { return statementText(name, params); }

} // namespace

TEST(Programs, RunWaitsForTheExitCodeAndTerminateClosesTheWindow) {
    WineSetup setup("programs");
    writeText(setup.path("package.msi"), "package");
    std::filesystem::copy_file(std::string(VELMORA_WIN64_DIR) + "/tests/velmora-test-program.exe",
                               setup.path("test program.exe"));
    const std::string dir = setup.windowsPath(""), program = dir + "test program.exe", out = dir + "results.txt";
    const std::string title = "Velmora-Terminate-Test";
    std::vector<std::string> names;
    std::string script;
    const auto run = [&](const std::string& file, const std::string& parameters, bool wait, const std::string& result) {
        script += S("Run Program", {file, "TRUE", parameters, wait ? "TRUE" : "FALSE", result});
        names.push_back(result);
    };
    run(program, "exit 42", true, "WAITED");
    run(program, "exit 5", false, "NOTWAITED");
    run(dir + "no such program.exe", "", true, "MISSING");
    run(program, "window " + title, false, "WINDOW");
    run(program, "await " + title + " present", true, "APPEARED");
    script += S("Terminate Program", {"Terminate-Test", "NoSuchClass"});   // the class does not match
    run(program, "await " + title + " present", true, "STILLTHERE");
    script += S("Terminate Program", {"Terminate-Test", "TestClass"});
    run(program, "await " + title + " gone", true, "GONE");
    // Run Program As: a direct start, its working folder and environment, the desktop user's
    // rights (the engine is not elevated here: a plain start), a start not waited for, a
    // program that does not exist.
    std::filesystem::create_directories(setup.path("work"));
    writeText(setup.path("work/marker.txt"), "here");
    const auto runAs = [&](const std::string& file, const std::string& folder, const std::string& parameters,
                           const std::string& user, bool wait, const std::string& environment, const std::string& result) {
        script += S("Run Program As", {file, folder, parameters, "1", user, "", "", result, wait ? "TRUE" : "FALSE", environment});
        names.push_back(result);
    };
    runAs(program, "", "exit 42", "", true, "", "ASWAITED");
    runAs(program, dir + "work", "exists marker.txt", "", true, "", "INFOLDER");
    runAs(program, "", "exists marker.txt", "", true, "", "NOTINFOLDER");
    runAs(program, "", "env VELMORA_CODE", "", true, "OTHER=1$NEWLINE$VELMORA_CODE=17", "ENVIRONMENT");
    runAs(program, "", "exit 6", "$QORV_UAC$", true, "", "DESKTOPUSER");
    runAs(program, "", "exit 5", "", false, "", "ASNOTWAITED");
    runAs(dir + "no such program.exe", "", "", "", true, "", "ASMISSING");
    for (const std::string& name : names) script += S("Write to Text File", {out, name + "=$" + name + "$", "FALSE"});

    setup.build("[product]\ntitle: Programs\nproduct-code: {5A1D2E3F-4A5B-4C6D-8E7F-901A2B3C4D5E}\n"
                "[build]\npackage: package.msi\n[script]\n" + script);
    ASSERT_EQ(setup.run({"/s"}), 0);
    const auto got = readAnswers(setup.path("results.txt"));
    const std::map<std::string, std::string> want = {
        {"WAITED", "42"}, {"NOTWAITED", "259"}, {"MISSING", "-1"}, {"WINDOW", "259"},
        {"APPEARED", "0"}, {"STILLTHERE", "0"}, {"GONE", "0"},
        {"ASWAITED", "42"}, {"INFOLDER", "0"}, {"NOTINFOLDER", "1"}, {"ENVIRONMENT", "17"},
        {"DESKTOPUSER", "6"}, {"ASNOTWAITED", "259"}, {"ASMISSING", "-11"},
    };
    for (const auto& [name, value] : want) {
        ASSERT_TRUE(got.count(name)) << name;
        EXPECT_EQ(got.at(name), value) << name;
    }
}

TEST(Programs, AnInteractiveRunWaitsForAProgramAndStoresTheButtonsPressed) {
    GuiDriver::ensureDisplay();
    WineSetup setup("programs_message");
    writeText(setup.path("package.msi"), "package");
    std::filesystem::copy_file(std::string(VELMORA_WIN64_DIR) + "/tests/velmora-test-program.exe",
                               setup.path("test program.exe"));
    const std::string out = setup.windowsPath("results.txt");
    // A run with windows waits for a program by handling messages until the worker wakes it;
    // then a question with Yes/No/Cancel, and an error with OK only.
    const std::string script = S("Run Program", {setup.windowsPath("test program.exe"), "TRUE", "exit 7", "TRUE", "CODE"}) +
                               S("MessageBox", {"Velmora Question", "Install the extras?", "1", "5", "ANSWER"}) +
                               S("MessageBox", {"Velmora Error", "Something failed.", "3", "1", "ACK"}) +
                               S("Write to Text File", {out, "ANSWER=$ANSWER$", "FALSE"}) +
                               S("Write to Text File", {out, "ACK=$ACK$", "FALSE"}) +
                               S("Write to Text File", {out, "CODE=$CODE$", "FALSE"});
    setup.build("[product]\ntitle: Messages\nproduct-code: {6B1D2E3F-4A5B-4C6D-8E7F-901A2B3C4D5E}\n"
                "[build]\npackage: package.msi\n[script]\n" + script);
    auto exit = std::async(std::launch::async, [&setup] { return setup.run({}, {}, 120); });
    const GuiDriver question("Velmora Question"), error("Velmora Error");
    ASSERT_TRUE(question.wait("Install the extras?"));
    EXPECT_TRUE(question.get("Cancel").visible);
    ASSERT_TRUE(question.click("No"));
    ASSERT_TRUE(error.wait("Something failed."));
    EXPECT_FALSE(error.get("Cancel").found);
    ASSERT_TRUE(error.click("OK"));
    ASSERT_EQ(exit.get(), 0);
    const auto got = readAnswers(setup.path("results.txt"));
    EXPECT_EQ(got.count("ANSWER") ? got.at("ANSWER") : "?", "NO");
    EXPECT_EQ(got.count("ACK") ? got.at("ACK") : "?", "OK");
    EXPECT_EQ(got.count("CODE") ? got.at("CODE") : "?", "7");
}
