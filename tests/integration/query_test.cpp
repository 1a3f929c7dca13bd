// The system query commands in a setup run under wine64, each against state the test makes
// first: registry values in both views, an INI file, a text file, a folder tree, a library with
// a known version, an environment variable, and the processes and services Wine runs. The
// script writes every answer into a file the test reads back.
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "builder/file_io.h"
#include "core/text.h"
#include "wine_setup.h"

using namespace velmora;
using namespace velmora::testing;

namespace {

// Each call builds the text of one script statement; the test joins the results into the [script]
// section.
std::string S(const std::string& name, const std::vector<std::string>& params) { return statementText(name, params); }

// Every Wine command gets a 60-second timeout in front, so a hanging program fails the check
// instead of stalling the test. The result is compared with 0 as success.
int wine(const std::vector<std::string>& args) {
    std::vector<std::string> command = {"timeout", "60", VELMORA_WINE_RUN};
    command.insert(command.end(), args.begin(), args.end());
    return builder::runProgram(command);
}

// The state word "sc query" prints for a service ("RUNNING", "STOPPED", ...).
std::string scState(const std::string& service, const WineSetup& setup) {
    // The output goes through a file in the setup folder, one per service, because runProgram only
    // returns the code. The scan skips the colon and number after "STATE", so "STATE : 4 RUNNING"
    // gives "RUNNING"; with no STATE word the result is empty.
    const std::string file = setup.path("sc-" + service + ".txt");
    builder::runProgram({"sh", "-c", "timeout 60 " + std::string(VELMORA_WINE_RUN) + " sc query " + service + " > " + file});
    // "        STATE              : 4  RUNNING"
    std::istringstream words(builder::readFile(file));
    for (std::string word; words >> word;) {
        if (word != "STATE") continue;
        std::string colon, number, state;
        words >> colon >> number >> state;
        return state;
    }
    return {};
}

// "kel" and one to four hexadecimal digits (Wine writes them in lower case), ".tmp".
bool isTemporaryName(const std::string& name) {
    // Counts the characters left once "kel" and ".tmp" (7 in all) are taken away, and is clamped
    // at zero for short names: "kel1a2.tmp" has 10 characters, so 3 digits. At least 8 characters
    // means at least one digit.
    const std::size_t digits = name.size() - std::min<std::size_t>(name.size(), 7);
    if (name.size() < 8 || digits > 4 || name.rfind("kel", 0) != 0 || name.substr(name.size() - 4) != ".tmp") return false;
    // The first non-hex character after "kel" must be the dot of ".tmp", so everything between is
    // hex: in "kel1a2.tmp" that is index 6, which is 10 minus 4.
    return name.find_first_not_of("0123456789ABCDEFabcdef", 3) == name.size() - 4;
}

// The same key is written in the 64-bit view and under Wow6432Node, with a different View value in
// each, and clean.reg removes both.
constexpr const char* kKey = "Software\\VelmoraQueryTest";

} // namespace

TEST(Queries, AnswerFromTheStateTheTestMade) {
    WineSetup setup("queries");
    writeText(setup.path("package.msi"), "package");
    writeText(setup.path("data.ini"), "[Main]\r\nColour=blue\r\n");
    // Mixed CRLF and LF endings; each line read must come back without its ending characters.
    writeText(setup.path("lines.txt"), "first\r\nsecond\nthird\r\n");
    // Two .txt files, one at the top and one in sub, plus a .log file that the *.txt pattern must
    // skip.
    std::filesystem::create_directories(setup.path("find/sub"));
    writeText(setup.path("find/a b.txt"), "a");
    writeText(setup.path("find/skip.log"), "s");
    writeText(setup.path("find/sub/d.txt"), "d");
    std::filesystem::copy_file(std::string(VELMORA_WIN64_DIR) + "/tests/versioned.dll", setup.path("versioned.dll"));
    // The 32-bit view of HKLM\Software is Wow6432Node in the 64-bit one.
    const std::string values = "\"Number\"=dword:fffffffb\r\n\"Binary\"=hex:01,02\r\n\"Multi\"=hex(7):61,00,00,00\r\n";
    // Both views get the same Number, Binary and Multi values, so only View tells them apart.
    // Number is expected back from Read Registry as -5.
    writeText(setup.path("values.reg"), std::string("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\") + kKey + "]\r\n\"View\"=\"view64\"\r\n" +
                                            values + "\r\n[HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\VelmoraQueryTest]\r\n"
                                            "\"View\"=\"view32\"\r\n" + values);
    // A key name with a leading "-" in a .reg file deletes that key.
    writeText(setup.path("clean.reg"), std::string("REGEDIT4\r\n\r\n[-HKEY_LOCAL_MACHINE\\") + kKey +
                                           "]\r\n[-HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\VelmoraQueryTest]\r\n");
    ASSERT_EQ(wine({"regedit", "/s", setup.windowsPath("values.reg")}), 0);
    // A prefix without 32-bit programs has no 32-bit program folder: given one for the test.
    const std::string windowsKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion";
    // reg query fails when the value is absent. The flag records that the test added the value, so
    // only that value is deleted afterwards.
    const bool addProgramFolder32 = wine({"reg", "query", windowsKey, "/v", "ProgramFilesDir", "/reg:32"}) != 0;
    if (addProgramFolder32)
        wine({"reg", "add", windowsKey, "/v", "ProgramFilesDir", "/d", "C:\\Velmora Programs (x86)", "/f", "/reg:32"});

    const std::string dir = setup.windowsPath(""), ini = dir + "data.ini", dll = dir + "versioned.dll";
    const std::string out = dir + "answers.txt";
    std::vector<std::string> names;
    std::string script;
    // Records each result name so that a Write to Text File line can be added for every answer at
    // the end.
    const auto ask = [&](const std::string& command, const std::vector<std::string>& params, const std::string& name) {
        script += S(command, params);
        names.push_back(name);
    };
    ask("Get Environment", {"VELMORA_QUERY_COLOUR", "$COLOUR$"}, "COLOUR");
    // An unset variable is expected to stay as the %NAME% reference.
    ask("Get Environment", {"VELMORA_QUERY_UNSET", "UNSET"}, "UNSET");
    ask("Get Environment", {"COMPUTERNAME", "COMPUTER"}, "COMPUTER");
    // Asks about the process running the setup itself, so it must be found.
    ask("Check Process", {"VELMORA-RUN-REPORT.exe", "LAUNCHER"}, "LAUNCHER");
    ask("Check Process", {"velmora-no-such-program.exe", "NOPROCESS"}, "NOPROCESS");
    // The answers for existing services are compared with what sc query reports after the run.
    ask("Check Service", {"PlugPlay", "", "PLUGPLAY"}, "PLUGPLAY");
    ask("Check Service", {"Spooler", "", "SPOOLER"}, "SPOOLER");
    ask("Check Service", {"VelmoraNoSuchService", "", "NOSERVICE"}, "NOSERVICE");
    ask("Get File Version", {dll, "FILEVERSION"}, "FILEVERSION");
    ask("Get File Version", {ini, "NOVERSION"}, "NOVERSION");
    ask("Check File Version", {"SAME", dll, "FALSE", "", "1.2.3.4"}, "SAME");
    ask("Check File Version", {"SHORTER", dll, "FALSE", "", "1.2.3"}, "SHORTER");
    ask("Check File Version", {"NEXT", dll, "FALSE", "", "1.2.3.5"}, "NEXT");
    ask("Check File Version", {"DLLOVERINI", dll, "TRUE", ini, ""}, "DLLOVERINI");
    ask("Check File Version", {"INIOVERDLL", ini, "TRUE", dll, ""}, "INIOVERDLL");
    ask("Get Temporary File", {"TEMPFILE"}, "TEMPFILE");
    ask("Does File/Folder Exist", {"INIFILE", ini, "TRUE"}, "INIFILE");
    // The same folder path asked as a file gives FALSE and asked as a folder gives TRUE.
    ask("Does File/Folder Exist", {"TREEFILE", dir + "find", "TRUE"}, "TREEFILE");
    ask("Does File/Folder Exist", {"TREEFOLDER", dir + "find", "FALSE"}, "TREEFOLDER");
    ask("Check Disk Space", {"FREE", dir, "TRUE"}, "FREE");
    ask("Check Disk Space", {"TOTAL", dir, "FALSE"}, "TOTAL");
    // The expected answer lists sub\d.txt, the sub folder itself and the quoted "a b.txt", joined
    // by '|'; the .log file is absent.
    ask("Find All Files", {dir + "find\\*.txt", "TRUE", "TRUE", "$FOUND$"}, "FOUND");
    ask("Find All Files", {dir + "nowhere\\*.txt", "TRUE", "TRUE", "NOTHING"}, "NOTHING");
    ask("Get INI File Settings", {"INI", ini, "Main", "Colour"}, "INI");
    ask("Get INI File Settings", {"INIMISSING", ini, "Main", "Size"}, "INIMISSING");
    // Four reads of a three-line file: the third read sets END to TRUE, and the fourth starts
    // again at "first". The END variables are added to names so their values are written out as
    // well.
    for (const std::string n : {"1", "2", "3", "4"}) {
        ask("Read from Text File", {dir + "lines.txt", "LINE" + n, "END" + n}, "LINE" + n);
        names.push_back("END" + n);
    }
    // Runs while the script is still in 32-bit mode, so it expects view32; VIEW64 is asked only
    // after Set 64 Bit Mode.
    ask("Check Registry", {"VIEW32", "2", kKey, "View"}, "VIEW32");
    ask("Read Registry", {"NUMBER", "2", kKey, "Number"}, "NUMBER");
    // Check Registry reports the type of a binary value while Read Registry gives an empty text. A
    // missing value or a missing key each gets its own marker.
    ask("Check Registry", {"BINARY", "2", kKey, "Binary"}, "BINARY");
    ask("Read Registry", {"BINARYREAD", "2", kKey, "Binary"}, "BINARYREAD");
    ask("Check Registry", {"MULTI", "2", kKey, "Multi"}, "MULTI");
    ask("Check Registry", {"NOVALUE", "2", kKey, "None"}, "NOVALUE");
    ask("Check Registry", {"NOKEY", "2", "Software\\VelmoraNoSuchKey", "View"}, "NOKEY");
    ask("Get OS or SP Level", {"SP", "FALSE"}, "SP");
    ask("Get OS or SP Level", {"OSNAME", "TRUE"}, "OSNAME");
    ask("Get System Settings", {"NT", "18"}, "NT");
    ask("Get System Settings", {"WIN64", "65"}, "WIN64");
    ask("Get System Settings", {"ARCH", "75"}, "ARCH");
    ask("Get System Settings", {"NAME", "61"}, "NAME");
    ask("Get Folder Location", {"WINDOWS", "25", "FALSE"}, "WINDOWS");
    ask("Get Folder Location", {"SYSTEM32", "23", "FALSE"}, "SYSTEM32");
    // The expected folder is the one the test added, when the prefix had none.
    ask("Get Folder Location", {"PROGRAMS32", "20", "FALSE"}, "PROGRAMS32");
    // Switches the later queries to the 64-bit view: the registry gives view64, and the system
    // folder becomes system32.
    script += S("Set 64 Bit Mode", {"FALSE", "FALSE", "TRUE"});
    ask("Check Registry", {"VIEW64", "2", kKey, "View"}, "VIEW64");
    ask("Get Folder Location", {"SYSTEM64", "23", "FALSE"}, "SYSTEM64");
    // What the system reports of itself in the registry, for the OS level answers.
    ask("Read Registry", {"CSDVERSION", "2", "Software\\Microsoft\\Windows NT\\CurrentVersion", "CSDVersion"}, "CSDVERSION");
    ask("Read Registry", {"CURRENTVERSION", "2", "Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion"},
        "CURRENTVERSION");
    ask("Get Folder Location", {"PROGRAMS64", "20", "FALSE"}, "PROGRAMS64");
    for (const std::string& name : names) script += S("Write to Text File", {out, name + "=$" + name + "$", "FALSE"});

    setup.build("[product]\ntitle: Queries\nproduct-code: {0C1D2E3F-4A5B-4C6D-8E7F-901A2B3C4D5E}\n"
                "[build]\npackage: package.msi\n[script]\n" + script);
    // VELMORA_QUERY_COLOUR is set only in the setup's environment, giving the expected "green".
    const int code = setup.run({"/s"}, {{"VELMORA_QUERY_COLOUR", "green"}});
    // The clean-up runs before the ASSERT, so a failed run still leaves the prefix's registry as
    // it was.
    wine({"regedit", "/s", setup.windowsPath("clean.reg")});
    if (addProgramFolder32) wine({"reg", "delete", windowsKey, "/v", "ProgramFilesDir", "/f", "/reg:32"});
    ASSERT_EQ(code, 0);
    const auto got = readAnswers(setup.path("answers.txt"));

    // The service states are queried only now, after the run, through scState.
    const std::map<std::string, std::string> want = {
        {"COLOUR", "green"}, {"UNSET", "%VELMORA_QUERY_UNSET%"}, {"LAUNCHER", "TRUE"}, {"NOPROCESS", "FALSE"},
        {"PLUGPLAY", scState("PlugPlay", setup)}, {"SPOOLER", scState("Spooler", setup)}, {"NOSERVICE", "NOTINSTALLED"},
        {"FILEVERSION", "1.2.3.4"}, {"NOVERSION", "0.0.0.0"},
        {"SAME", "FALSE"}, {"SHORTER", "TRUE"}, {"NEXT", "FALSE"}, {"DLLOVERINI", "TRUE"}, {"INIOVERDLL", "FALSE"},
        {"INIFILE", "TRUE"}, {"TREEFILE", "FALSE"}, {"TREEFOLDER", "TRUE"},
        {"FOUND", dir + "find\\sub\\d.txt|" + dir + "find\\sub|\"" + dir + "find\\a b.txt\""}, {"NOTHING", ""},
        {"INI", "blue"}, {"INIMISSING", ""},
        {"LINE1", "first"}, {"END1", "FALSE"}, {"LINE2", "second"}, {"END2", "FALSE"}, {"LINE3", "third"}, {"END3", "TRUE"},
        {"LINE4", "first"}, {"END4", "FALSE"},
        {"VIEW32", "view32"}, {"VIEW64", "view64"}, {"NUMBER", "-5"}, {"BINARY", "BINARY$VALUE"}, {"BINARYREAD", ""},
        {"MULTI", "UNKNOWN$TYPE"}, {"NOVALUE", "NO$VALUE"}, {"NOKEY", "NO$KEY"},
        {"NT", "TRUE"}, {"WIN64", "TRUE"}, {"ARCH", "AMD64"}, {"NAME", got.count("COMPUTER") ? got.at("COMPUTER") : "?"},
        {"PROGRAMS32", addProgramFolder32 ? "C:\\Velmora Programs (x86)\\" : "C:\\Program Files (x86)\\"},
        {"PROGRAMS64", "C:\\Program Files\\"},
    };
    for (const auto& [name, value] : want) {
        ASSERT_TRUE(got.count(name)) << name;
        EXPECT_EQ(got.at(name), value) << name;
    }
    // A set variable must be replaced by its value, not left as a reference.
    EXPECT_NE(got.at("COMPUTER"), "%COMPUTERNAME%");
    // The service-pack number is the largest of 10 down to 1 in the service-pack text; every
    // version from 6.1 on is UNKNOWN.
    std::string servicePack = "0";
    // Counts down from 10 so that the text "10" is not taken as 1: "Service Pack 1" gives 1, and a
    // text with no digit keeps 0.
    for (int n = 10; n >= 1 && servicePack == "0"; --n)
        if (got.at("CSDVERSION").find(std::to_string(n)) != std::string::npos) servicePack = std::to_string(n);
    EXPECT_EQ(got.at("SP"), servicePack) << got.at("CSDVERSION");
    // OSNAME is expected to be UNKNOWN only for this Windows version, so a different prefix stops
    // the test here.
    ASSERT_EQ(got.at("CURRENTVERSION"), "6.1");   // the prefix's Windows version
    EXPECT_EQ(got.at("OSNAME"), "UNKNOWN");
    EXPECT_NE(got.at("PLUGPLAY"), "");
    // Folder names are compared ignoring case.
    EXPECT_TRUE(text::equalsIgnoreCase(got.at("WINDOWS"), "C:\\windows\\")) << got.at("WINDOWS");
    EXPECT_TRUE(text::equalsIgnoreCase(got.at("SYSTEM32"), "C:\\windows\\syswow64\\")) << got.at("SYSTEM32");
    EXPECT_TRUE(text::equalsIgnoreCase(got.at("SYSTEM64"), "C:\\windows\\system32\\")) << got.at("SYSTEM64");

    // A new empty file in the user's temporary folder, named kel<hex>.tmp.
    const std::string tempName = got.at("TEMPFILE").substr(got.at("TEMPFILE").rfind('\\') + 1);
    // Only the file name is checked; it is taken after the last backslash.
    ASSERT_TRUE(isTemporaryName(tempName)) << got.at("TEMPFILE");
    // The file must exist on the host side, empty, and is removed so it does not stay behind
    // between runs.
    const std::string temp = WineSetup::wineTempDir() + "/" + tempName;
    EXPECT_TRUE(std::filesystem::exists(temp));
    EXPECT_EQ(std::filesystem::file_size(temp), 0u);
    std::filesystem::remove(temp);

    // The volume's size as the host sees it (the free space moves while tests run).
    struct statvfs volume {};
    ASSERT_EQ(statvfs(setup.dir().c_str(), &volume), 0);
    // The total size is blocks times fragment size, with 1% tolerance. Free space only gets bounds
    // because other tests change it meanwhile.
    const double total = static_cast<double>(volume.f_blocks) * volume.f_frsize;
    EXPECT_NEAR(std::stod(got.at("TOTAL")), total, total * 0.01);
    EXPECT_GT(std::stod(got.at("FREE")), 0);
    EXPECT_LE(std::stod(got.at("FREE")), std::stod(got.at("TOTAL")));
}
