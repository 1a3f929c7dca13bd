// Plug-in statements in setups run under wine64 with the sample plug-in library
// (tests/win_tools/sample_plugin.cpp), packed by the builder from a plug-ins folder: the store's
// round trip with progress and the context slot, a failing, a crashing and an empty-handed
// plug-in, a missing library's message box in a silent run, the progress page and its Cancel
// while a plug-in runs, and a plug-in that installs a package through the system's msi.dll.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>

#include "builder/file_io.h"
#include "gui_driver.h"
#include "wine_setup.h"

using namespace velmora::testing;
namespace fs = std::filesystem;

namespace {

std::string S(const std::string& name, const std::vector<std::string>& params) { return statementText(name, params); }

// A setup folder with the sample plug-in in plugins/Sample/ and a stand-in package.
WineSetup pluginSetup(const std::string& name) {
    WineSetup setup(name);
    writeText(setup.path("package.msi"), "package");
    fs::create_directories(setup.path("plugins/Sample"));
    fs::copy_file(std::string(VELMORA_WIN64_DIR) + "/tests/sample-plugin.dll", setup.path("plugins/Sample/sample-plugin.dll"));
    return setup;
}

std::string project(const std::string& title, const std::string& script, bool withPlugins = true) {
    return "[product]\ntitle: " + title + "\nproduct-code: {7C1D2E3F-4A5B-4C6D-8E7F-901A2B3C4D5E}\n[build]\npackage: package.msi\n" +
           (withPlugins ? "plugins: plugins\n" : "") + "[plugin-commands]\nSample Plugin\n[script]\n" + script;
}

// A plug-in statement; the command's letter case differs from the [plugin-commands] entry.
std::string plugin(const std::string& actions) { return S("sample PLUGIN", {actions, "Sample\\sample-plugin.dll"}); }

std::string value(const std::map<std::string, std::string>& got, const std::string& name) {
    return got.count(name) ? got.at(name) : "(not written)";
}

} // namespace

TEST(Plugins, VariablesTravelThroughThePluginAndFailuresLeaveThem) {
    WineSetup setup = pluginSetup("plugins_round_trip");
    const std::string out = setup.windowsPath("results.txt");
    const auto write = [&](const std::string& name, const std::string& text) {
        return S("Write to Text File", {out, name + "=" + text, "FALSE"});
    };
    const std::string script =
        S("Set Variable", {"MYVAR", "present"}) + S("Set Variable", {"KEEP", "kept"}) +
        plugin("set NEWVAR=from \"the\" plug-in, with a comma;remove MYVAR;progress;count;$KEEP$") +
        write("NEWVAR", "$NEWVAR$") + write("MYVAR", "$MYVAR$") + write("KEEP", "$KEEP$") +
        write("PARAMETERS", "$PLUGINPARAMETERS$") + write("ANSWERS", "$PROGRESSANSWERS$") +
        write("CALLS1", "$PLUGINCALLS$") +
        // -1 from the first call: the variables stay, though the plug-in counted in its slot.
        plugin("count;set NEWVAR=changed;fail") + write("AFTERFAIL", "$NEWVAR$") + write("CALLS2", "$PLUGINCALLS$") +
        // A crash inside the plug-in: the setup survives and the variables stay.
        plugin("set NEWVAR=crashed;crash") + write("AFTERCRASH", "$NEWVAR$") +
        // The slot kept its count over both unloads of the library.
        plugin("count") + write("CALLS3", "$PLUGINCALLS$");
    setup.build(project("Plugins", script));
    ASSERT_EQ(setup.run({"/s"}), 0);
    const auto got = readAnswers(setup.path("results.txt"));
    const std::map<std::string, std::string> want = {
        {"NEWVAR", "from \"the\" plug-in, with a comma"},
        {"MYVAR", "$MYVAR$"},   // gone: a reference to an absent variable stays as written
        {"KEEP", "kept"},
        {"PARAMETERS", "set NEWVAR=from \"the\" plug-in, with a comma;remove MYVAR;progress;count;#KEEP#"},
        {"ANSWERS", "111"},   // three reports, each answered "go on"
        {"CALLS1", "1"},
        {"AFTERFAIL", "from \"the\" plug-in, with a comma"},
        {"CALLS2", "1"},
        {"AFTERCRASH", "from \"the\" plug-in, with a comma"},
        {"CALLS3", "3"},
    };
    for (const auto& [name, wanted] : want) EXPECT_EQ(value(got, name), wanted) << name;
}

TEST(Plugins, AnEmptyResultEndsTheScriptAsARuntimeError) {
    WineSetup setup = pluginSetup("plugins_empty");
    const std::string out = setup.windowsPath("results.txt");
    setup.build(project("Plugins", plugin("empty") + S("Write to Text File", {out, "AFTER=ran", "FALSE"})));
    EXPECT_EQ(setup.run({"/s"}), 11);
    EXPECT_FALSE(fs::exists(setup.path("results.txt")));
}

TEST(Plugins, AMissingLibraryIsShownEvenInASilentRunAndTheScriptGoesOn) {
    GuiDriver::ensureDisplay();
    WineSetup setup = pluginSetup("plugins_missing");
    const std::string out = setup.windowsPath("results.txt");
    // Built without the plug-ins folder: the setup carries no library.
    setup.build(project("Plugins", plugin("set NEWVAR=x") + S("Write to Text File", {out, "AFTER=$NEWVAR$", "FALSE"}), false));
    auto exit = std::async(std::launch::async, [&setup] { return setup.run({"/s"}, {}, 120); });
    const GuiDriver box("Plugins - Velmora Wizard");
    ASSERT_TRUE(box.wait("OK"));
    const auto [code, listing] = box.run({"list"});
    EXPECT_NE(listing.find("Unable to load plug-in library. Please rebuild your project"), std::string::npos) << listing;
    ASSERT_TRUE(box.click("OK"));
    ASSERT_EQ(exit.get(), 0);
    EXPECT_EQ(value(readAnswers(setup.path("results.txt")), "AFTER"), "$NEWVAR$");
}

TEST(Plugins, TheProgressPageShowsThePluginsReportsAndItsCancelReachesThePlugin) {
    GuiDriver::ensureDisplay();
    WineSetup setup = pluginSetup("plugins_cancel");
    const std::string out = setup.windowsPath("results.txt");
    // The plug-in reports until its callback answers 0; the progress page on screen shows the
    // reports while the main thread waits, and its Cancel is confirmed by the user.
    const std::string script = S("Display Dialog", {"progress", "PAGE", "FALSE"}) + plugin("wait-cancel") +
                               S("Write to Text File", {out, "CANCELSEEN=$CANCELSEEN$", "FALSE"}) +
                               S("Write to Text File", {out, "ABORT=$ABORT$", "FALSE"});
    std::string text = project("Plugins", script);
    text.replace(text.find("[build]\n"), 8, "[build]\npages: " + std::string(VELMORA_SOURCE_DIR) + "/pages/standard\n");
    setup.build(text);
    auto exit = std::async(std::launch::async, [&setup] { return setup.run({}, {}, 120); });
    const GuiDriver page("Plugins Setup"), question("Plugins - Velmora Wizard");
    ASSERT_TRUE(page.wait("Waiting for cancel"));
    ASSERT_TRUE(page.click("Cancel"));
    ASSERT_TRUE(question.wait("Are you sure you want to cancel?"));
    ASSERT_TRUE(question.click("Yes"));
    ASSERT_EQ(exit.get(), 0);
    const auto got = readAnswers(setup.path("results.txt"));
    EXPECT_EQ(value(got, "CANCELSEEN"), "TRUE");
    EXPECT_EQ(value(got, "ABORT"), "TRUE");
}

TEST(Plugins, APluginInstallsAPrerequisitePackageThroughTheSystemInstaller) {
    WineSetup setup = pluginSetup("plugins_install");
    const std::string productCode = "{8D2E3F40-5B6C-4D7E-8F90-A1B2C3D4E5F6}";
    writeText(setup.path("prereq.wxs"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n"
              " <Product Id=\"" + productCode + "\" Name=\"Velmora Plug-in Prerequisite\" Language=\"1033\" Version=\"1.0.0\"\n"
              "  Manufacturer=\"Velmora Tests\" UpgradeCode=\"{9E3F4051-6C7D-4E8F-9012-B2C3D4E5F607}\">\n"
              "  <Package InstallerVersion=\"200\" Compressed=\"yes\" InstallScope=\"perMachine\"/>\n"
              "  <Directory Id=\"TARGETDIR\" Name=\"SourceDir\">\n"
              "   <Component Id=\"Marker\" Guid=\"{A0415162-7D8E-4F90-A123-C3D4E5F60718}\">\n"
              "    <RegistryValue Root=\"HKLM\" Key=\"Software\\VelmoraPluginPrereq\" Name=\"Installed\" Type=\"string\"\n"
              "     Value=\"yes\" KeyPath=\"yes\"/>\n"
              "   </Component>\n"
              "  </Directory>\n"
              "  <Feature Id=\"Main\" Level=\"1\"><ComponentRef Id=\"Marker\"/></Feature>\n"
              " </Product>\n"
              "</Wix>\n");
    ASSERT_EQ(velmora::builder::runProgram({"wixl", "-o", setup.path("prereq.msi"), setup.path("prereq.wxs")}), 0);
    const std::string out = setup.windowsPath("results.txt");
    setup.build(project("Plugins", plugin("install " + setup.windowsPath("prereq.msi")) +
                                       S("Write to Text File", {out, "INSTALLRESULT=$INSTALLRESULT$", "FALSE"})));
    ASSERT_EQ(setup.run({"/s"}), 0);
    EXPECT_EQ(value(readAnswers(setup.path("results.txt")), "INSTALLRESULT"), "0");
    const auto wine = [](std::vector<std::string> args) {
        args.insert(args.begin(), VELMORA_WINE_RUN);
        return velmora::builder::runProgram(args);
    };
    EXPECT_EQ(wine({"reg", "query", "HKLM\\Software\\Wow6432Node\\VelmoraPluginPrereq", "/v", "Installed"}), 0);
    EXPECT_EQ(wine({"msiexec", "/x", productCode, "/qn"}), 0);
}
