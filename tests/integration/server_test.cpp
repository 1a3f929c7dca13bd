// The server-side commands in a setup run under wine64. Wine has no IIS and no .NET Framework
// tools: the IIS commands meet a system without IIS (every query gives its failure answer and
// the script goes on), and the .NET commands start stand-in tools put where the framework keeps
// its own, which record their command lines and end with the exit codes the test chose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "builder/setup_writer.h"
#include "wine_setup.h"

using namespace velmora;
using namespace velmora::testing;
namespace fs = std::filesystem;

namespace {

std::string S(const std::string& name, const std::vector<std::string>& params) { return statementText(name, params); }

std::string prefixWindowsFolder() {
    const char* env = std::getenv("WINEPREFIX");
    const std::string prefix = env && *env ? env : std::string(VELMORA_SOURCE_DIR) + "/build/wineprefix";
    return prefix + "/drive_c/windows/";
}

// The stand-in tool as the framework tools of both versions; what was there before comes back
// when the test ends.
class FakeFrameworkTools {
public:
    FakeFrameworkTools() {
        const std::string tool = std::string(VELMORA_WIN64_DIR) + "/tests/velmora-fake-tool.exe";
        for (const char* version : {"v2.0.50727", "v1.1.4322"}) {
            const fs::path folder = prefixWindowsFolder() + "Microsoft.NET/Framework/" + version;
            if (!fs::exists(folder)) {
                fs::create_directories(folder);
                madeFolders_.push_back(folder);
            }
            for (const char* name : {"ngen.exe", "installutil.exe", "regasm.exe"}) {
                const fs::path file = folder / name;
                if (fs::exists(file)) {
                    fs::rename(file, file.string() + ".velmora-saved");
                    saved_.push_back(file);
                }
                fs::copy_file(tool, file);
                placed_.push_back(file);
            }
        }
    }
    ~FakeFrameworkTools() {
        for (const auto& file : placed_) fs::remove(file);
        for (const auto& file : saved_) fs::rename(file.string() + ".velmora-saved", file);
        for (const auto& folder : madeFolders_) fs::remove_all(folder);
    }

private:
    std::vector<fs::path> placed_, saved_, madeFolders_;
};

} // namespace

TEST(ServerCommands, DotNetToolsAndIisQueriesInARealRun) {
    WineSetup setup("server");
    writeText(setup.path("package.msi"), "package");
    writeText(setup.path("guarded.txt"), "x");
    const FakeFrameworkTools tools;
    // The 2.0 regasm fails, so the 1.1 one is tried; the other 2.0 tools succeed.
    writeText(setup.path("v2.0.50727-regasm.exe.exit"), "3");
    const std::string dir = setup.windowsPath("");
    std::string script =
        S("Set Access Control", {dir + "guarded.txt", "TRUE", "FALSE", "FALSE", "FALSE", "", "TRUE", "TRUE", "TRUE", "FALSE",
                                 "FALSE", "TRUE", "FALSE", "FALSE", "FALSE", "FALSE"}) +
        S("Generate Native Images", {dir + "Lib.dll"}) + S("Register Assembly", {dir + "Com.dll"}) +
        S("Run .NET Installer Class", {dir + "Svc.dll", "FALSE"}) + S("Get IIS Site List", {"LIST"}) +
        S("Get IIS Site Index", {"Shop", "INDEX"}) + S("Get IIS Property", {"TRUE", "", "1", "", "ServerComment", "PROP"}) +
        S("IIS Anonymous User", {"ANON"}) +
        S("Create IIS Site", {"Shop", "auto", "", "", "80", "", "30", "TRUE", "TRUE", "FALSE", "FALSE", "TRUE", "FALSE",
                              "0", "1"}) +
        S("Control IIS Site", {"1", "0"}) + S("Set Variable", {"AFTER", "ran"});
    for (const char* name : {"LIST", "INDEX", "PROP", "ANON", "AFTER"})
        script += S("Write to Text File", {dir + "answers.txt", std::string(name) + "=$" + name + "$", "FALSE"});
    setup.build("[product]\ntitle: Server\nproduct-code: {5A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}\n"
                "[build]\npackage: package.msi\n[script]\n" + script);
    ASSERT_EQ(setup.run({"/s"}, {{"VELMORA_FAKE_TOOL_LOG", dir}}), 0);

    const auto got = readAnswers(setup.path("answers.txt"));
    const std::map<std::string, std::string> want = {
        {"LIST", ""}, {"INDEX", "0"}, {"PROP", "!ERROR!"}, {"ANON", ""}, {"AFTER", "ran"}};
    EXPECT_EQ(got, want);

    // The tools ran hidden in the assembly's folder (the current folder has no trailing backslash).
    const std::string folder = dir.substr(0, dir.size() - 1);
    const std::string calls = builder::readFile(setup.path("tool-calls.log"));
    const std::string expected = "v2.0.50727\\ngen.exe in " + folder + ": install \"" + dir + "Lib.dll\"\n" +
                                 "v2.0.50727\\regasm.exe in " + folder + ":  \"" + dir + "Com.dll\" /silent\n" +
                                 "v1.1.4322\\regasm.exe in " + folder + ":  \"" + dir + "Com.dll\" /silent\n" +
                                 "v2.0.50727\\installutil.exe in " + folder + ": /u \"" + dir + "Svc.dll\"\n";
    EXPECT_EQ(calls, expected);
}
