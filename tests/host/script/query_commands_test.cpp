// The system query commands: the settings and folders tables, versions, OS names, registry
// markers, the "|" list and the file search walk on their own; then the handlers through the
// interpreter with a fake system (result forms, modes, the text reader).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "core/errors.h"
#include "platform/redirection.h"
#include "query_fakes.h"
#include "script/commands/queries.h"
#include "script_harness.h"

using namespace velmora;
using namespace velmora::testing;
using namespace velmora::commands::queries;
using platform::OsVersion;
using Root = velmora::commands::queries::RegistryRoot;

namespace {

// A machine whose every answer a case can set.
struct Machine : platform::SystemInfo {
    // The defaults form the machine that every `none` case in the settings table relies on. For
    // example, "XP at least 5.1" and "SP2 at least 2" read this version with no setter at all.
    OsVersion os{true, 5, 1, 2600, 2};
    bool server = false, wow64 = false, process64 = false, elevated = false, vmware = false, virtualPc = false;
    // The default membership makes setting 0 answer TRUE. Cases replace the whole list to drop or
    // change groups, and an empty list matches no group.
    std::vector<unsigned> groups{544};
    // Zero unless a memory case sets it in bytes, using MB below.
    std::uint64_t memory = 0;
    platform::ScreenSize screen{1024, 768};
    int bits = 32;
    platform::FileVersion shdocvw;
    std::string ieVersion;

    OsVersion osVersion() const override { return os; }
    bool isServerEdition() const override { return server; }
    bool isWow64() const override { return wow64; }
    bool is64BitProcess() const override { return process64; }
    bool isElevated() const override { return elevated; }
    bool inVMware() const override { return vmware; }
    bool inVirtualPC() const override { return virtualPc; }
    // Membership is a linear search of `groups`, so duplicates are harmless and order does not
    // matter.
    bool tokenHasBuiltinGroup(unsigned id) const override { return std::find(groups.begin(), groups.end(), id) != groups.end(); }
    platform::MemoryStatus memoryStatus() const override { return {memory}; }
    platform::ScreenSize screenSize() const override { return screen; }
    platform::ColourDepth colourDepth() const override { return {bits, 0}; }
    std::string systemFolder() const override { return "C:\\Windows\\System32\\"; }
    // Empty unless wow64 or process64 is set. The folder test relies on wow64 to get the SysWOW64
    // answer.
    std::string system32BitFolder() const override { return wow64 || process64 ? "C:\\Windows\\SysWOW64\\" : ""; }
    std::string windowsFolder() const override { return "C:\\Windows\\"; }
    platform::FileVersion fileVersion(const std::string& path) const override {
        // Only the exact shdocvw path gets the version a case stores. Any other path gets a
        // default FileVersion, which the "no shdocvw" case depends on.
        return path == "C:\\Windows\\System32\\shdocvw.dll" ? shdocvw : platform::FileVersion{};
    }
    std::string internetExplorerVersion() const override { return ieVersion; }
    // Shell folders answer with their identifier and the view they were asked under.
    std::string specialFolder(int csidl, platform::RegistryView view) const override {
        // Encodes both inputs in the answer so a test can see which identifier and view were asked
        // for. Identifier 38 under view 512 gives "F38@512\", and under view 0 gives "F38\".
        return "F" + std::to_string(csidl) + (view ? "@" + std::to_string(view) : "") + "\\";
    }
    std::string bootFolder(platform::RegistryView) const override { return "C:\\"; }
    std::string firstCdRomDrive() const override { return "E:\\"; }
};

// 1024 * 1024 bytes; the memory cases scale it, for example 30 * MB = 31457280.
constexpr std::uint64_t MB = 1048576;

// Builds the context systemSetting needs from one machine and one mode. The switches carry the
// mode text, and the redirection scope is made for the same machine and mode. Both are locals that
// live until the call returns.
std::string setting(const Machine& machine, const FakeQueries& queries, int index,
                    std::string_view mode = platform::kPlatformWin32) {
    platform::PlatformSwitches switches{std::string(mode)};
    const platform::RedirectionScope files(machine, mode);
    return systemSetting({machine, queries, switches, files}, index);
}

// The same context as setting, passed to folderLocation along with the all-users flag.
std::string folder(const Machine& machine, const FakeQueries& queries, int index, bool allUsers,
                   std::string_view mode = platform::kPlatformWin32) {
    platform::PlatformSwitches switches{std::string(mode)};
    const platform::RedirectionScope files(machine, mode);
    return folderLocation({machine, queries, switches, files}, index, allUsers);
}

// Registry values in the order status, kind, text, number. `sz` is a read text value and `dword` a
// read signed number. `other` carries no payload and sets only a status and kind.
RegistryValue sz(const std::string& t) { return {RegistryReadStatus::Read, RegistryValueKind::Text, t, 0}; }
RegistryValue dword(std::int32_t n) { return {RegistryReadStatus::Read, RegistryValueKind::Number, {}, n}; }
RegistryValue other(RegistryReadStatus status, RegistryValueKind kind = RegistryValueKind::Other) { return {status, kind, {}, 0}; }

// Runs the script of run on machine instead of the harness's system.
ScriptOutcome runOn(ScriptRun& run, const Machine& machine, const FakeQueries& queries) {
    // The run keeps the addresses of machine and queries, so both must outlive every later use of
    // run.
    run.machine = &machine;
    run.queries = &queries;
    return run.run();
}

// Builds one script command: the name on its own line, then each parameter on a line prefixed by "
// | ". For example, S("Set Variable", {"A", "b"}) gives "Set Variable\n  | A\n  | b\n".
std::string S(const std::string& name, const std::vector<std::string>& params) {
    std::string out = name + "\n";
    for (const auto& p : params) out += "  | " + p + "\n";
    return out;
}

} // namespace

// Table-driven check of systemSetting. Each case starts from a default Machine and an empty
// FakeQueries, applies its setter, asks for one setting index and compares the text answer. The
// label in `what` names the case when it fails.
TEST(QueryTables, SettingsAnswerTheirThresholds) {
    struct Case {
        const char* what;
        std::function<void(Machine&, FakeQueries&)> set;
        int index;
        const char* want;
    };
    // The shared setters. `none` keeps the defaults (NT 5.1, service pack field 2, group 544,
    // 1024x768 at 32 bits). `nt4` gives NT 4.0 with service pack field 6. `se` gives a non-NT 4.11
    // system. `iis51` stores IIS major 5 and minor 1 as numbers in the registry.
    const auto none = [](Machine&, FakeQueries&) {};
    const auto nt4 = [](Machine& m, FakeQueries&) { m.os = {true, 4, 0, 1381, 6}; };
    const auto se = [](Machine& m, FakeQueries&) { m.os = {false, 4, 11, 2222, 0}; };
    const auto iis51 = [](Machine&, FakeQueries& q) {
        q.registry[{Root::LocalMachine, "SOFTWARE\\Microsoft\\INetStp", "MajorVersion"}] = dword(5);
        q.registry[{Root::LocalMachine, "SOFTWARE\\Microsoft\\INetStp", "MinorVersion"}] = dword(1);
    };
    // The memory cases sit exactly on each threshold: 30 * MB answers TRUE and one byte less
    // answers FALSE. 8192 * MB is 2^33 bytes, so index 7 must still answer TRUE for a size that
    // does not fit in 32 bits. The screen cases show that index 9 accepts 768x1024 as well as
    // 1024x768, but not 1920x700.
    const Case cases[] = {
        {"admin", none, 0, "TRUE"},
        {"not admin", [](Machine& m, FakeQueries&) { m.groups = {545}; }, 0, "FALSE"},
        {"9x is admin", [](Machine& m, FakeQueries&) { m.groups = {}; m.os.nt = false; }, 0, "TRUE"},
        {"30 MB", [](Machine& m, FakeQueries&) { m.memory = 30 * MB; }, 1, "TRUE"},
        {"below 30 MB", [](Machine& m, FakeQueries&) { m.memory = 30 * MB - 1; }, 1, "FALSE"},
        {"2046 MB", [](Machine& m, FakeQueries&) { m.memory = 2046 * MB; }, 7, "TRUE"},
        {"below 2046 MB", [](Machine& m, FakeQueries&) { m.memory = 2046 * MB - 1; }, 7, "FALSE"},
        {"8 GB above 32 bits", [](Machine& m, FakeQueries&) { m.memory = 8192 * MB; }, 7, "TRUE"},
        {"1024x768", none, 9, "TRUE"},
        {"not 1280x1024", none, 10, "FALSE"},
        {"rotated 768x1024", [](Machine& m, FakeQueries&) { m.screen = {768, 1024}; }, 9, "TRUE"},
        {"wide but low", [](Machine& m, FakeQueries&) { m.screen = {1920, 700}; }, 9, "FALSE"},
        {"32 bits", none, 16, "TRUE"},
        {"16 bits", [](Machine& m, FakeQueries&) { m.bits = 16; }, 15, "FALSE"},
        {"NT family", none, 18, "TRUE"},
        {"not 9x", none, 17, "FALSE"},
        {"NT4 at least 4.0", nt4, 19, "TRUE"},
        {"NT4 not 4.10", nt4, 20, "FALSE"},
        {"NT4 at least 4.0 again", nt4, 23, "TRUE"},
        {"98 SE at least 4.11", se, 21, "TRUE"},
        {"98 SE not ME", se, 22, "FALSE"},
        {"XP at least 5.1", none, 25, "TRUE"},
        {"XP not 5.2", none, 26, "FALSE"},
        {"SP2 at least 2", none, 28, "TRUE"},
        {"SP2 not 3", none, 29, "FALSE"},
        {"IE 6.0.2800.1106", [](Machine& m, FakeQueries&) { m.shdocvw = {true, 6, 0, 2800, 1106}; }, 37, "TRUE"},
        {"IE 6.0.2800.1105", [](Machine& m, FakeQueries&) { m.shdocvw = {true, 6, 0, 2800, 1105}; }, 37, "FALSE"},
        {"IE 6.0.2800.1105 vs 6.0.2600", [](Machine& m, FakeQueries&) { m.shdocvw = {true, 6, 0, 2800, 1105}; }, 38, "TRUE"},
        {"IE 4.70.1155", [](Machine& m, FakeQueries&) { m.shdocvw = {true, 4, 70, 1155, 0}; }, 52, "TRUE"},
        {"no shdocvw", none, 52, "FALSE"},
        {"IIS 5.1 at least 5.1", iis51, 54, "TRUE"},
        {"IIS 5.1 not 6.0", iis51, 53, "FALSE"},
        {"IIS 5.1 not 7.0", iis51, 73, "FALSE"},
        {"no IIS", none, 58, "FALSE"},
        {"power user", [](Machine& m, FakeQueries&) { m.groups = {547, 545}; }, 63, "POWER"},
        {"guest", [](Machine& m, FakeQueries&) { m.groups = {546}; }, 63, "GUEST"},
        {"no group", [](Machine& m, FakeQueries&) { m.groups = {}; }, 63, "ERROR"},
        {"9x level", [](Machine& m, FakeQueries&) { m.groups = {}; m.os.nt = false; }, 63, "ADMIN"},
        {"64-bit Windows", [](Machine& m, FakeQueries&) { m.wow64 = true; }, 65, "TRUE"},
        {"IE7 registry", [](Machine& m, FakeQueries&) { m.ieVersion = "7.0.5730.11"; }, 72, "TRUE"},
        {"IE7 registry older", [](Machine& m, FakeQueries&) { m.ieVersion = "7.0.5730.10"; }, 72, "FALSE"},
        {"IE8 short text", [](Machine& m, FakeQueries&) { m.ieVersion = "8"; }, 72, "TRUE"},
        {"no IE text", none, 72, "FALSE"},
        {"VMware", [](Machine& m, FakeQueries&) { m.vmware = true; }, 74, "FALSE"},
        {"bare machine", none, 74, "TRUE"},
        {"2008 server SP1", [](Machine& m, FakeQueries&) { m.os = {true, 6, 0, 6001, 1}; m.server = true; }, 76, "TRUE"},
        {"2008 server SP0", [](Machine& m, FakeQueries&) { m.os = {true, 6, 0, 6000, 0}; m.server = true; }, 76, "FALSE"},
        {"elevated", [](Machine& m, FakeQueries&) { m.elevated = true; }, 77, "TRUE"},
    };
    // A fresh Machine and FakeQueries for each case keep one case's changes from leaking into the
    // next.
    for (const auto& c : cases) {
        Machine machine;
        FakeQueries queries;
        c.set(machine, queries);
        EXPECT_EQ(setting(machine, queries, c.index), c.want) << c.what;
    }
}

// Because specialFolder answers "F<id>\", each expected value shows which identifier an index asks
// for with and without all users. Index 2 asks 5 for the user and 46 for all users. Indexes 9, 10,
// 23 and 25 instead come from the boot folder, the first CD-ROM drive, the system folder and the
// Windows folder. Indexes 26 to 28 are empty while the registry holds nothing.
TEST(QueryTables, FoldersAndTheirAllUsersVariants) {
    Machine machine;
    FakeQueries queries;
    struct Case { int index; bool allUsers; const char* want; };
    const Case cases[] = {
        {0, false, "F32\\"},  {0, true, "F32\\"},   {2, false, "F5\\"},   {2, true, "F46\\"},
        {3, true, "F31\\"},   {6, true, "F55\\"},   {9, false, "C:\\"},   {10, true, "E:\\"},
        {11, false, "F48\\"}, {11, true, "F47\\"},  {17, false, "F0\\"},  {17, true, "F25\\"},
        {19, true, "F62\\"},  {20, false, "F38\\"}, {20, true, "F43\\"},  {21, true, "F8\\"},
        {23, false, "C:\\Windows\\System32\\"},     {24, false, "F21\\"}, {25, true, "C:\\Windows\\"},
        {26, false, ""},      {27, false, ""},      {28, false, ""},
    };
    // Each failure is labelled with its folder index.
    for (const auto& c : cases) EXPECT_EQ(folder(machine, queries, c.index, c.allUsers), c.want) << c.index;

    // Quick Launch below the user's application data; the IIS root expanded, or the virtual root
    // cut at its first comma.
    queries.registry[{Root::CurrentUser, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\",
                      "AppData"}] = sz("C:\\Users\\u\\AppData");
    // Quick Launch is built from AppData read under CurrentUser Shell Folders, with the Internet
    // Explorer subpath and a trailing backslash appended.
    EXPECT_EQ(folder(machine, queries, 26, false), "C:\\Users\\u\\AppData\\Microsoft\\Internet Explorer\\Quick Launch\\");
    const std::string roots = "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots\\";
    // The order of these steps matters because each added value wins over the previous one. The
    // "/," root alone gives D:\second, cut at its first comma. Adding "/" then gives D:\web.
    // Adding PathWWWRoot, with %SystemDrive% expanded from the environment, wins over both.
    queries.registry[{Root::LocalMachine, roots, "/,"}] = sz("D:\\second,,1");
    EXPECT_EQ(folder(machine, queries, 27, false), "D:\\second\\");
    queries.registry[{Root::LocalMachine, roots, "/"}] = sz("D:\\web,,201");
    EXPECT_EQ(folder(machine, queries, 27, false), "D:\\web\\");
    queries.environment["SystemDrive"] = "C:";
    queries.registry[{Root::LocalMachine, "SOFTWARE\\Microsoft\\InetStp", "PathWWWRoot"}] = sz("%SystemDrive%\\inetpub\\wwwroot");
    EXPECT_EQ(folder(machine, queries, 27, false), "C:\\inetpub\\wwwroot\\");

    // The system folder of the platform mode under 64-bit Windows.
    machine.wow64 = true;
    // With wow64 set, the default Win32 mode answers index 23 from system32BitFolder. x64 mode
    // keeps the plain System32 folder.
    EXPECT_EQ(folder(machine, queries, 23, false), "C:\\Windows\\SysWOW64\\");
    EXPECT_EQ(folder(machine, queries, 23, false, platform::kPlatformX64), "C:\\Windows\\System32\\");
}

TEST(QueryTables, VersionComparison) {
    struct Case { Version file; const char* reference; bool newer; };
    const Case cases[] = {
        {{1, 2, 3, 4}, "1.2.3.4", false}, {{1, 2, 3, 4}, "1.2.3", true},    {{1, 2, 3, 4}, "1.2.3.5", false},
        {{1, 2, 3, 4}, "1.2.2.9", true},  {{1, 3, 0, 0}, "1.2.9.9", true},  {{65535, 0, 0, 0}, "1", true},
        {{1, 0, 0, 0}, "1.0.0.0.7", false}, {{1, 2, 0, 0}, "1.2.beta", false}, {{0, 0, 0, 1}, "", true},
        {{2, 0, 0, 0}, "10", false},
    };
    for (const auto& c : cases) EXPECT_EQ(versionNewer(c.file, parseCheckedVersion(c.reference)), c.newer) << c.reference;
    // A non-number or an empty part before the last one makes the checked parser throw
    // ScriptError.
    EXPECT_THROW(parseCheckedVersion("1.beta.3"), ScriptError);
    EXPECT_THROW(parseCheckedVersion("1..3"), ScriptError);
    // The loose parser turns a non-number part into 0 and fills missing parts with 0.
    EXPECT_EQ(parseLooseVersion("7.x.5730"), (Version{7, 0, 5730, 0}));
    // versionAtLeast counts equality as enough and decides on the first differing part:
    // 6.9.9999.9999 loses to 7.0.0.0.
    EXPECT_TRUE(versionAtLeast({7, 0, 5730, 11}, {7, 0, 5730, 11}));
    EXPECT_FALSE(versionAtLeast({6, 9, 9999, 9999}, {7, 0, 0, 0}));
}

// In this table, NT 6.0 is "2008" only when it is a server with service pack field 1. The same
// version without the server flag, or with service pack 0, is "VISTA". NT 6.1 and non-NT 5.1 fall
// to "UNKNOWN". Non-NT 4.x is named by its minor version: 0, 10, 11 and 90.
TEST(QueryTables, OsNamesServiceStatesAndRegistryMarkers) {
    struct Os { OsVersion v; bool server; const char* want; };
    const Os names[] = {
        {{true, 4, 0, 0, 0}, false, "NT4"},  {{true, 5, 0, 0, 0}, false, "2000"}, {{true, 5, 1, 0, 0}, false, "XP"},
        {{true, 5, 2, 0, 0}, true, "2003"},  {{true, 6, 0, 0, 1}, true, "2008"},  {{true, 6, 0, 0, 0}, true, "VISTA"},
        {{true, 6, 0, 0, 1}, false, "VISTA"}, {{true, 6, 1, 0, 1}, false, "UNKNOWN"}, {{false, 4, 0, 0, 0}, false, "95"},
        {{false, 4, 10, 0, 0}, false, "98"}, {{false, 4, 11, 0, 0}, false, "98SE"}, {{false, 4, 90, 0, 0}, false, "ME"},
        {{false, 5, 1, 0, 0}, false, "UNKNOWN"},
    };
    for (const auto& c : names) EXPECT_EQ(osName(c.v, c.server), c.want) << c.want;

    // States 1, 4 and 7 have names. Both state 8 and no state at all read as NOTINSTALLED.
    EXPECT_EQ(serviceStateName(1u), "STOPPED");
    EXPECT_EQ(serviceStateName(4u), "RUNNING");
    EXPECT_EQ(serviceStateName(7u), "PAUSED");
    EXPECT_EQ(serviceStateName(8u), "NOTINSTALLED");
    EXPECT_EQ(serviceStateName(std::nullopt), "NOTINSTALLED");

    // The check form and the read form agree for text and numbers. Text stays unexpanded ("%X%" is
    // kept), and numbers print as signed decimal. For binary data, unknown kinds and failed reads,
    // only the check form gives a marker; the read form is empty.
    struct Value { RegistryValue value; const char* check; const char* read; };
    const Value values[] = {
        {sz("C:\\%X%"), "C:\\%X%", "C:\\%X%"},
        {dword(-5), "-5", "-5"},
        {other(RegistryReadStatus::Read, RegistryValueKind::Binary), "BINARY$VALUE", ""},
        {other(RegistryReadStatus::Read), "UNKNOWN$TYPE", ""},
        {other(RegistryReadStatus::NoKey), "NO$KEY", ""},
        {other(RegistryReadStatus::NoValue), "NO$VALUE", ""},
        {other(RegistryReadStatus::ReadError), "READ$ERROR", ""},
    };
    for (const auto& c : values) {
        EXPECT_EQ(registryMarkerText(c.value), c.check);
        EXPECT_EQ(registryValueText(c.value), c.read) << c.check;
    }
}

// Items join with "|". An item is quoted when it holds a space, quote, pipe or tab, and inner
// quotes are doubled. A lone empty item becomes "" in quotes, but an empty item between others
// stays empty, giving "||".
TEST(QueryTables, FileListQuoting) {
    struct Case { std::vector<std::string> items; const char* want; };
    const Case cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"C:\\a b.txt", "C:\\c.txt"}, "\"C:\\a b.txt\"|C:\\c.txt"},
        {{"x\"y", "p|q", "tab\there"}, "\"x\"\"y\"|\"p|q\"|\"tab\there\""},
        {{"C:\\d\\e.txt", "", "f"}, "C:\\d\\e.txt||f"},
    };
    for (const auto& c : cases) EXPECT_EQ(fileListText(c.items), c.want) << c.want;
}

// The fake tree maps each search mask to its listing, and masks not in the map list as nullopt.
// Progress calls with a position of zero or more are folder steps, recorded in `positions`. The
// others carry found text, recorded in `texts`.
TEST(QueryTables, FileSearchOrderProgressAndStop) {
    using E = FolderEntry;
    std::map<std::string, std::vector<E>> tree = {
        {"C:\\D\\*.*", {{"a.txt", false}, {"Sub", true}, {"b.log", false}, {"Two", true}}},
        {"C:\\D\\*.txt", {{"a.txt", false}}},
        {"C:\\D\\Sub\\*.*", {{"Deep", true}, {"s.txt", false}}},
        {"C:\\D\\Sub\\*.txt", {{"s.txt", false}}},
        {"C:\\D\\Sub\\Deep\\*.*", {{"d.txt", false}}},
        {"C:\\D\\Sub\\Deep\\*.txt", {{"d.txt", false}}},
        {"C:\\D\\Two\\*.*", {}},
    };
    std::vector<std::string> texts;
    std::vector<std::int64_t> positions;
    // -1 means never ask to stop.
    int stopAfter = -1;   // files found before a stop is asked
    FileSearchHooks hooks{
        [&](const std::string& mask) -> std::optional<std::vector<E>> {
            const auto it = tree.find(mask);
            return it == tree.end() ? std::nullopt : std::optional<std::vector<E>>(it->second);
        },
        [&](const std::string& t, std::int64_t, std::int64_t, std::int64_t position) {
            if (position >= 0) positions.push_back(position);
            else texts.push_back(t);
        },
        [&] { return stopAfter >= 0 && static_cast<int>(texts.size()) >= stopAfter; }};

    // The counter is passed by reference and carries over between calls. Starting at 99, the four
    // folders D, Sub, Deep and Two step it to 100, 0, 1, 2.
    unsigned counter = 99;
    // The walk is depth-first in listing order. A subfolder's findings come before that
    // subfolder's own entry, and both come before the parent's own files, so d.txt and Deep
    // precede s.txt, Sub and Two, and a.txt is last.
    EXPECT_EQ(searchFileTree("C:\\D\\*.txt", true, true, hooks, counter),
              (std::vector<std::string>{"C:\\D\\Sub\\Deep\\d.txt", "C:\\D\\Sub\\Deep", "C:\\D\\Sub\\s.txt", "C:\\D\\Sub",
                                        "C:\\D\\Two", "C:\\D\\a.txt"}));
    EXPECT_EQ(positions, (std::vector<std::int64_t>{100, 0, 1, 2}));   // one step per folder, modulo 101
    EXPECT_EQ(texts.front(), "C:\\D\\Sub\\Deep\\d.txt");
    // With both flags clear only the top folder's matching file is returned.
    EXPECT_EQ(searchFileTree("C:\\D\\*.txt", false, false, hooks, counter), (std::vector<std::string>{"C:\\D\\a.txt"}));
    // An unlistable top folder gives an empty result rather than an error.
    EXPECT_TRUE(searchFileTree("C:\\Missing\\*.txt", true, true, hooks, counter).empty());

    // A stop after the first file ends every folder on the way up.
    texts.clear();
    // Once the first text is reported, the stop hook answers true. The walk then adds nothing
    // more, not even the Deep folder entry.
    stopAfter = 1;
    EXPECT_EQ(searchFileTree("C:\\D\\*.txt", true, true, hooks, counter), (std::vector<std::string>{"C:\\D\\Sub\\Deep\\d.txt"}));
}

// Runs the handlers against the harness's own machine with these fake answers. `$NAME$` expands
// before Get Environment reads it. An undefined variable comes back as "%UNDEFINED%" and is stored
// under the upper-cased name UNDEF. An empty name lists every variable as NAME=VALUE, joined by
// $NEWLINE$.
TEST(QueryCommands, ResultFormsAndPreparation) {
    FakeQueries queries;
    queries.environment = {{"HOME", "C:\\Users\\u"}, {"PATH", "C:\\bin"}};
    // "notepad.exe" matches the full path regardless of case, while "Notepad" without its
    // extension does not.
    queries.processes = {"C:\\Windows\\System32\\Notepad.EXE", "svchost.exe"};
    // The service is known only under the key "Spooler@", so asking on "elsewhere" answers
    // NOTINSTALLED.
    queries.services["Spooler@"] = 4;
    // A file does not count as a folder, so the FILEASFOLDER check on it answers FALSE.
    queries.files["C:\\Data\\a.txt"] = true;
    queries.folders["\\\\server\\share\\Data"] = true;
    queries.ini["C:\\s.ini|Main|Key"] = "value";
    ScriptRun run(S("Set Variable", {"NAME", "HOME"}) + S("Set Variable", {"DIR", "C:\\\\Data\\\\"}) +
                  S("Get Environment", {"$NAME$", "$ENV$"}) +          // form B: ENV
                  S("Get Environment", {"UNDEFINED", "undef"}) +        // form B: created upper-cased
                  S("Get Environment", {"", "ALL"}) +
                  S("Check Process", {"notepad.exe", "RUNNING"}) +
                  S("Check Process", {"Notepad", "PARTIAL"}) +
                  S("Check Service", {"Spooler", "", "SPOOLER"}) +
                  S("Check Service", {"Spooler", "elsewhere", "REMOTE"}) +
                  S("Does File/Folder Exist", {"FILE", "$DIR$a.txt", "TRUE"}) +
                  S("Does File/Folder Exist", {"FILEASFOLDER", "$DIR$a.txt", "FALSE"}) +
                  S("Does File/Folder Exist", {"UNC", "\\\\server\\\\share\\Data", "FALSE"}) +
                  S("Check Disk Space", {"$FREE$", "C:\\", "TRUE"}) +
                  S("Check Disk Space", {"TOTAL", "C:\\", "FALSE"}) +
                  S("Check Disk Space", {"NONE", "Q:\\", "TRUE"}) +
                  S("Get Temporary File", {"$TMP$"}) +
                  S("Get INI File Settings", {"INI", "C:\\s.ini", "Main", "Key"}) +
                  S("Get INI File Settings", {"NOSECTION", "C:\\s.ini", "", "Key"}) +
                  S("Get OS or SP Level", {"OSNAME", "TRUE"}) +
                  S("Get OS or SP Level", {"SP", "FALSE"}));
    run.queries = &queries;
    // The temporary file name is built under this folder, so it must be set before run().
    run.setup.tempDir = "C:\\Temp\\";
    // ASSERT stops the test here on failure, so the value checks below only run after a completed
    // script.
    ASSERT_EQ(run.run(), ScriptOutcome::Completed);
    EXPECT_EQ(run.var("ENV"), "C:\\Users\\u");
    EXPECT_EQ(run.var("UNDEF"), "%UNDEFINED%");
    EXPECT_EQ(run.var("ALL"), "HOME=C:\\Users\\u$NEWLINE$PATH=C:\\bin");
    EXPECT_EQ(run.var("RUNNING"), "TRUE");
    EXPECT_EQ(run.var("PARTIAL"), "FALSE");
    EXPECT_EQ(run.var("SPOOLER"), "RUNNING");
    EXPECT_EQ(run.var("REMOTE"), "NOTINSTALLED");
    EXPECT_EQ(run.var("FILE"), "TRUE");
    EXPECT_EQ(run.var("FILEASFOLDER"), "FALSE");
    EXPECT_EQ(run.var("UNC"), "TRUE");
    // Disk space is FREE when the third parameter is TRUE and TOTAL when it is FALSE. An unknown
    // drive gives 0 rather than a failure.
    EXPECT_EQ(run.var("FREE"), "5000000000");
    EXPECT_EQ(run.var("TOTAL"), "8000000000");
    EXPECT_EQ(run.var("NONE"), "0");
    EXPECT_EQ(run.var("TMP"), "C:\\Temp\\kel1A.tmp");
    EXPECT_EQ(run.var("INI"), "value");
    // An empty section name gives an empty value.
    EXPECT_EQ(run.var("NOSECTION"), "");
    EXPECT_EQ(run.var("OSNAME"), "UNKNOWN");   // the fake machine reports no version at all
    EXPECT_EQ(run.var("SP"), "0");
}

// Root index 2 reads the LocalMachine entries and index 1 the CurrentUser ones. On binary data,
// Check gives the marker while Read stays empty. After Set 64 Bit Mode the same CurrentUser text
// still reads back.
TEST(QueryCommands, RegistryMarkersViewsAndRootIndex) {
    FakeQueries queries;
    queries.registry[{Root::LocalMachine, "SOFTWARE\\Test", "Bin"}] = other(RegistryReadStatus::Read, RegistryValueKind::Binary);
    queries.registry[{Root::CurrentUser, "SOFTWARE\\Test", "Text"}] = sz("hello");
    ScriptRun run(S("Check Registry", {"CHECK", "2", "SOFTWARE\\\\Test", "Bin"}) +
                  S("Read Registry", {"READ", "2", "SOFTWARE\\Test", "Bin"}) +
                  S("Read Registry", {"TEXT", "1", "SOFTWARE\\Test", "Text"}) +
                  S("Check Registry", {"NOVALUE", "1", "SOFTWARE\\Test", "Other"}) +
                  S("Check Registry", {"NOKEY", "1", "SOFTWARE\\None", "Text"}) +
                  S("Set 64 Bit Mode", {"FALSE", "FALSE", "TRUE"}) +
                  S("Check Registry", {"X64", "1", "SOFTWARE\\Test", "Text"}) +
                  S("Read Registry", {"BAD", "two", "SOFTWARE\\Test", "Text"}) +
                  S("Set Variable", {"AFTER", "ran"}));
    Machine machine;
    machine.wow64 = true;
    // The failing command ends the script, so values set before it remain.
    EXPECT_EQ(runOn(run, machine, queries), ScriptOutcome::Failed);   // the root index "two" is not a number
    EXPECT_EQ(run.var("CHECK"), "BINARY$VALUE");
    EXPECT_EQ(run.var("READ"), "");
    EXPECT_EQ(run.var("TEXT"), "hello");
    EXPECT_EQ(run.var("NOVALUE"), "NO$VALUE");
    EXPECT_EQ(run.var("NOKEY"), "NO$KEY");
    EXPECT_EQ(run.var("X64"), "hello");
    // The command after the failure never runs. No registry view is asked for the failing command,
    // so six reads give six views: five under Win32 mode and the last under x64.
    EXPECT_EQ(run.var("AFTER"), "");
    // "Win32" mode reads the 32-bit view, "x64" the 64-bit one.
    EXPECT_EQ(queries.viewsAsked, (std::vector<std::uint32_t>{0x200, 0x200, 0x200, 0x200, 0x200, 0x100}));
}

// Index 20 without all users asks identifier 38, as in the folder table. The view passed to the
// machine changes with the mode, so the same command gives different text before and after Set 64
// Bit Mode.
TEST(QueryCommands, FolderLocationFollowsThePlatformMode) {
    FakeQueries queries;
    ScriptRun run(S("Get Folder Location", {"WIN32", "20", "FALSE"}) + S("Set 64 Bit Mode", {"FALSE", "FALSE", "TRUE"}) +
                  S("Get Folder Location", {"X64", "20", "FALSE"}) + S("Get System Settings", {"LEVEL", "63"}) +
                  S("Get Folder Location", {"BAD", "x", "FALSE"}));
    Machine machine;   // answers a shell folder with the registry view it was asked under
    machine.wow64 = true;
    EXPECT_EQ(runOn(run, machine, queries), ScriptOutcome::Failed);   // the folder index "x"
    EXPECT_EQ(run.var("WIN32"), "F38@512\\");
    EXPECT_EQ(run.var("X64"), "F38@256\\");
    // The default group list makes setting 63 answer ADMIN.
    EXPECT_EQ(run.var("LEVEL"), "ADMIN");
}

// Both masks list the same two files. The script runs once with no switches and once with "/s",
// and each run must give identical results.
TEST(QueryCommands, FindAllFilesThroughTheWorker) {
    FakeQueries queries;
    queries.listing["C:\\Data\\*.*"] = {{"a b.txt", false}, {"c.txt", false}};
    queries.listing["C:\\Data\\*.txt"] = {{"a b.txt", false}, {"c.txt", false}};
    for (const char* mode : {"", "/s"}) {
        ScriptRun run(S("Find All Files", {"C:\\\\Data\\*.txt", "TRUE", "FALSE", "$FOUND$"}) +
                          S("Find All Files", {"C:\\Nowhere\\*.txt", "TRUE", "TRUE", "NOTHING"}),
                      mode[0] ? std::vector<std::string>{mode} : std::vector<std::string>{});
        run.queries = &queries;
        ASSERT_EQ(run.run(), ScriptOutcome::Completed) << mode;
        // The result uses the "|" list form, so the name with a space is quoted.
        EXPECT_EQ(run.var("FOUND"), "\"C:\\Data\\a b.txt\"|C:\\Data\\c.txt") << mode;
        EXPECT_EQ(run.var("NOTHING"), "") << mode;
        // The progress text variable holds the last file reported by the search.
        EXPECT_EQ(run.var("QORV_thProgressText"), "C:\\Data\\c.txt") << mode;
    }
}

TEST(QueryCommands, ReadFromTextFileKeepsItsPlace) {
    // The process id makes the folder name unique, so parallel test processes do not share files.
    const auto dir = std::filesystem::temp_directory_path() / ("velmora_reader_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string three = (dir / "three.txt").string(), two = (dir / "two.txt").string();
    // Written in binary so the mixed CRLF and LF endings reach the reader unchanged. The second
    // file has no final line ending.
    std::ofstream(three, std::ios::binary) << "one\r\ntwo\nthree\r\n";
    std::ofstream(two, std::ios::binary) << "a\r\nb";
    const auto read = [](const std::string& file, const char* line, const char* end) {
        return S("Read from Text File", {file, line, end});
    };
    // Reads L1 to L3 walk the lines, and E3 turns TRUE on the last one. The next read starts again
    // at "one". Writing to the file resets the reader, so L6 is "one" again. The #READALL prefix
    // reads the whole file in one go and leaves no place behind, so the next plain read gives "a".
    ScriptRun run(read(three, "L1", "E1") + read(three, "L2", "E2") + read(three, "L3", "E3") + read(three, "L4", "E4") +
                  read(three, "L5", "E5") + S("Write to Text File", {three, "four", "FALSE"}) + read(three, "L6", "E6") +
                  read("#READALL\\" + two, "ALL", "EALL") + read(two, "AGAIN", "") +
                  S("Set Variable", {"KEEP", "kept"}) + read((dir / "missing.txt").string(), "KEEP", "EMISSING"));
    ASSERT_EQ(run.run(), ScriptOutcome::Completed);
    const std::pair<const char*, const char*> want[] = {{"one", "FALSE"}, {"two", "FALSE"}, {"three", "TRUE"},
                                                        {"one", "FALSE"}, {"two", "FALSE"}, {"one", "FALSE"}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(run.var("L" + std::to_string(i + 1)), want[i].first) << i;
        EXPECT_EQ(run.var("E" + std::to_string(i + 1)), want[i].second) << i;
    }
    // Carriage returns are stripped, and the lines are joined with $NEWLINE$.
    EXPECT_EQ(run.var("ALL"), "a$NEWLINE$b");
    EXPECT_EQ(run.var("EALL"), "TRUE");
    EXPECT_EQ(run.var("AGAIN"), "a");
    // A missing file leaves the target variable as it was and reports the end flag as TRUE.
    EXPECT_EQ(run.var("KEEP"), "kept");
    EXPECT_EQ(run.var("EMISSING"), "TRUE");
    // Removes the folder and both files once every check has run.
    std::filesystem::remove_all(dir);
}
