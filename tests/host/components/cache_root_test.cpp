// Where the installation cache lives: the override, the recorded location of this revision,
// the shell folder defaults of each scope, and the scope of the saved state.
#include <gtest/gtest.h>

#include "cache_fakes.h"
#include "state/message_table.h"

using namespace velmora;
using namespace velmora::testing;

using Bench = CacheBench;

// Table test of the cache root's sources in order of precedence: a non-empty OVERRIDECACHE, then a
// registry value under the identity key naming a folder of this revision, then the shell folder
// default of the scope asked for. Every expected root ends with one backslash, which is added when
// the source lacks it.
TEST(CacheRoot, Sources) {
    struct Case {
        const char* what;
        const char* override;
        const char* machineValue;   // nullptr: no key under HKEY_LOCAL_MACHINE
        const char* userValue;      // nullptr: no key under HKEY_CURRENT_USER
        // Scope passed to CacheRoot: true asks for the all-users default and false for the current
        // user's. The two override rows use one value each, and both get the override back.
        bool allUsers;
        std::string want;
    };
    // A recorded value is a revision folder, and the expected root is its parent. A folder of
    // another revision, or a value that is only the revision with no parent, falls through to the
    // default. A machine key that exists with an empty value still keeps the user key from being
    // read.
    const Case cases[] = {
        {"override wins", R"(D:\Cache)", nullptr, nullptr, true, R"(D:\Cache\)"},
        {"override with backslash", R"(D:\Cache\)", nullptr, nullptr, false, R"(D:\Cache\)"},
        {"recorded folder of this revision", "", R"(E:\Kept\Velmora\{aaaaaaaa-0000-0000-0000-000000000001}\)", nullptr,
         false, R"(E:\Kept\Velmora\)"},
        {"recorded without trailing backslash", "", nullptr, R"(F:\Store\{AAAAAAAA-0000-0000-0000-000000000001})", true,
         R"(F:\Store\)"},
        {"another revision's folder is ignored", "", R"(E:\Kept\{BBBBBBBB-0000-0000-0000-000000000002}\)", nullptr, true,
         R"(C:\ProgramData\)"},
        {"an opened machine key hides the user's value", "", "", R"(F:\Store\{AAAAAAAA-0000-0000-0000-000000000001}\)", true,
         R"(C:\ProgramData\)"},
        {"a bare revision names no parent", "", kTestRevision, nullptr, false, R"(C:\Users\ann\Local\)"},
        {"all users default", "", nullptr, nullptr, true, R"(C:\ProgramData\)"},
        {"current user default", "", nullptr, nullptr, false, R"(C:\Users\ann\Local\)"},
    };
    for (const auto& c : cases) {
        // A fresh bench for each row, so registry values and variables from one row never reach
        // the next.
        Bench b;
        // The override is defined even when empty. An empty override falls through to the registry
        // and then to the defaults.
        b.vars.DefineVariable("OVERRIDECACHE", c.override, AssignmentOrigin::Initialization);
        // A key is created only when the row gives a value. So nullptr (no key) and an empty value
        // (an opened key) differ, and the sixth row depends on that.
        if (c.machineValue) b.files.setRegistry(RegistryRoot::LocalMachine, b.identKey(), "", c.machineValue);
        if (c.userValue) b.files.setRegistry(RegistryRoot::CurrentUser, b.identKey(), "", c.userValue);
        // The row's label is streamed so a failure names the row.
        EXPECT_EQ(b.cache().CacheRoot(c.allUsers), c.want) << c.what;
    }
}

// As shell folder entries are erased from the bench one by one, the current-user root moves to the
// next folder the bench still offers. Once the system is reported as non-NT, the common files
// folder is expected for both scopes.
TEST(CacheRoot, ShellFolderFallbacks) {
    Bench b;
    b.system.shellFolders.erase(28);
    EXPECT_EQ(b.cache().CacheRoot(false), R"(C:\Users\ann\Roaming\)");
    b.system.shellFolders.erase(26);
    EXPECT_EQ(b.cache().CacheRoot(false), R"(C:\Users\ann\Application Data\)");
    // Windows 9x: the common files folder for both scopes.
    b.system.nt = false;
    // Both scopes are checked because on this system the scope no longer selects the folder.
    EXPECT_EQ(b.cache().CacheRoot(false), R"(C:\Program Files\Common Files\)");
    EXPECT_EQ(b.cache().CacheRoot(true), R"(C:\Program Files\Common Files\)");
}

// The saved state decides the scope. CacheScope stays true (all users) until a state file exists
// in the current user's folder for this revision, and StateFilePath follows that choice.
TEST(CacheRoot, ScopeOfTheSavedState) {
    Bench b;
    // The current user's folder for this revision: the user root, the revision, then a backslash.
    const std::string userFolder = std::string(R"(C:\Users\ann\Local\)") + kTestRevision + "\\";
    EXPECT_TRUE(b.cache().CacheScope());
    // With no state file anywhere, the path lies under the all-users root.
    EXPECT_EQ(b.cache().StateFilePath(), std::string(R"(C:\ProgramData\)") + kTestRevision + "\\setup.dat");
    b.files.addFile(userFolder + "setup.msi");
    EXPECT_TRUE(b.cache().CacheScope());   // only the state file decides
    // An upper-case SETUP.DAT is still found. The returned path is built with the lower-case name,
    // not taken from the file that was found.
    b.files.addFile(userFolder + "SETUP.DAT");
    EXPECT_FALSE(b.cache().CacheScope());
    EXPECT_EQ(b.cache().StateFilePath(), userFolder + "setup.dat");
}

// Each folder is split at its last separator, after one trailing backslash is ignored. The parent
// keeps its trailing backslash, and a name with no separator (or an empty one) has an empty
// parent.
TEST(CacheFolderText, Parts) {
    struct Case { const char* folder; const char* last; const char* parent; };
    const Case cases[] = {
        {R"(C:\A\B\)", "B", R"(C:\A\)"},
        {R"(C:\A\B)", "B", R"(C:\A\)"},
        {R"(C:\B)", "B", R"(C:\)"},
        {"B", "B", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LastFolderName(c.folder), c.last) << c.folder;
        EXPECT_EQ(ParentFolder(c.folder), c.parent) << c.folder;
    }
}

// A failed load is retried on the next call. Once the library is loaded it is not loaded again,
// and a function that was found is not looked up again. Each miss raises its own error type, and
// the message names the library, or library.function.
TEST(MsiLibrary, LoadsOnceAndNamesWhatIsMissing) {
    int loads = 0, lookups = 0;
    bool libraryPresent = false;
    int dummy = 0;
    msi::LazyLibrary library(
        "msi.dll",
        [&](const std::string& name) -> void* {
            ++loads;
            // The loader succeeds only for the library's own name and only once libraryPresent is
            // set. The address of dummy serves as both the handle and the function.
            return libraryPresent && name == "msi.dll" ? &dummy : nullptr;
        },
        [&](void*, const std::string& name) -> void* {
            ++lookups;
            return name == "MsiQueryProductStateA" ? &dummy : nullptr;
        });
    try {
        library.function("MsiQueryProductStateA");
        FAIL() << "no library";
    } catch (const msi::LibraryNotFound& e) {
        EXPECT_STREQ(e.what(), "Library not found: msi.dll");
    }
    libraryPresent = true;   // installed meanwhile: the next call loads it
    EXPECT_EQ(library.function("MsiQueryProductStateA"), &dummy);
    EXPECT_EQ(library.function("MsiQueryProductStateA"), &dummy);
    // Two loads: the failed first call and the successful second. The third call reuses both the
    // handle and the function, so lookups stays at 1.
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(lookups, 1);
    try {
        library.function("MsiGetProductInfoA");
        FAIL() << "no function";
    } catch (const msi::FunctionNotFound& e) {
        EXPECT_STREQ(e.what(), "Function not found: msi.dll.MsiGetProductInfoA");
    }
    // A missing function raises without another load.
    EXPECT_EQ(loads, 2);
}

// SetupSourcesCandidate chooses among three sources, each later one winning over the earlier ones:
// the engine folder from the uninstall entry of the scope ALLUSERS selects, then a command-line
// source override, then the setup's own data folder once the product marker is in it.
TEST(SetupSources, WhereTheyAreLookedFor) {
    const std::string engineFolder = std::string(R"(C:\ProgramData\)") + kTestRevision + "\\";
    // The uninstall entry is named after TITLE.
    const std::string key = std::string(kUninstallKey) + "Test";
    Bench b;
    b.vars.DefineVariable("TITLE", "Test", AssignmentOrigin::Initialization);
    b.vars.DefineVariable("ALLUSERS", "TRUE", AssignmentOrigin::Initialization);
    EXPECT_EQ(b.cache().SetupSourcesCandidate(), "");
    b.files.setRegistry(RegistryRoot::CurrentUser, key, "UninstallString", "\"D:\\Wrong\\setup.exe\" REMOVE=TRUE MODIFY=FALSE");
    EXPECT_EQ(b.cache().SetupSourcesCandidate(), "");    // the entry of the other scope is not read
    b.files.setRegistry(RegistryRoot::LocalMachine, key, "UninstallString", "\"" + engineFolder + "setup.exe\" REMOVE=TRUE MODIFY=FALSE");
    // The folder is the quoted engine path up to its last backslash. The arguments after the
    // closing quote are dropped.
    EXPECT_EQ(b.cache().SetupSourcesCandidate(), engineFolder);
    b.setup.commandLine.sourceOverride = R"(e:\media)";
    // A command-line override wins over the entry and gains a trailing backslash.
    EXPECT_EQ(b.cache().SetupSourcesCandidate(), R"(e:\media\)");
    b.files.addFile(b.setup.dataDir + kTestProduct);
    EXPECT_EQ(b.cache().SetupSourcesCandidate(), b.setup.dataDir);

    // A folder holds the sources when the product marker is in it or in its data folder.
    b.files.addFile(std::string(R"(F:\Sources\data\)") + kTestProduct);
    // For a folder whose data subfolder holds the marker, the data subfolder is returned. The data
    // folder itself is returned as it is. A folder with the marker in neither place gives nullopt.
    EXPECT_EQ(b.cache().SetupSourcesIn(R"(F:\Sources)"), R"(F:\Sources\data\)");
    EXPECT_EQ(b.cache().SetupSourcesIn(R"(F:\Sources\data\)"), R"(F:\Sources\data\)");
    EXPECT_EQ(b.cache().SetupSourcesIn(R"(F:\)"), std::nullopt);

    // The user is asked until a folder with the sources is chosen; cancelling or silence fails.
    std::vector<std::optional<std::string>> answers = {R"(G:\Empty)", R"(F:\Sources)"};
    std::vector<std::string> prompts;
    const auto browse = [&](std::string_view prompt) -> std::optional<std::string> {
        prompts.emplace_back(prompt);
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    // G:\Empty holds no sources, so the prompt is repeated, and the second answer gives its data
    // folder.
    EXPECT_EQ(b.cache().AskForSetupSources(false, browse), R"(F:\Sources\data\)");
    EXPECT_EQ(prompts, std::vector<std::string>(2, MessageText(Message::LocateSetupSources)));
    // The answers are used up, so browse returns nullopt (a cancel) after one more prompt.
    EXPECT_EQ(b.cache().AskForSetupSources(false, browse), std::nullopt);
    // With true, the silent mode, the call fails without asking, so the prompt count stays at
    // three.
    EXPECT_EQ(b.cache().AskForSetupSources(true, browse), std::nullopt);
    EXPECT_EQ(prompts.size(), 3u);
}

TEST(SetupSources, TheUninstallEntryNamesTheEngineWithOrWithoutQuotes) {
    // The entry's engine, read the same way by Apply Changes, the patch build and the search:
    // without the first double quote and everything from the next one on.
    struct Case { const char* entry; const char* engine; const char* folder; };
    // An unquoted entry is taken whole. An opening quote that is never closed only loses that
    // character. A quote inside the path is dropped together with everything from the next quote
    // on.
    const Case cases[] = {
        {R"("C:\Cache\{R}\setup.exe" REMOVE=TRUE MODIFY=FALSE)", R"(C:\Cache\{R}\setup.exe)", R"(C:\Cache\{R}\)"},
        {R"(C:\Cache\{R}\setup.exe)", R"(C:\Cache\{R}\setup.exe)", R"(C:\Cache\{R}\)"},
        {R"("C:\Cache\{R}\setup.exe)", R"(C:\Cache\{R}\setup.exe)", R"(C:\Cache\{R}\)"},
        {R"(D:"\Cache\setup.exe" /q)", R"(D:\Cache\setup.exe)", R"(D:\Cache\)"},
        {"", "", ""},
    };
    const std::string key = std::string(kUninstallKey) + "Test";
    for (const auto& c : cases) {
        // Each entry is checked twice, once parsed directly and once through the candidate search,
        // and both must agree. An empty entry gives an empty engine and an empty folder.
        EXPECT_EQ(UninstallEngine(c.entry), c.engine) << c.entry;
        // A new bench for each row keeps an earlier row's registry entry out of this one.
        Bench b;
        b.vars.DefineVariable("TITLE", "Test", AssignmentOrigin::Initialization);
        b.vars.DefineVariable("ALLUSERS", "TRUE", AssignmentOrigin::Initialization);
        b.files.setRegistry(RegistryRoot::LocalMachine, key, "UninstallString", c.entry);
        EXPECT_EQ(b.cache().SetupSourcesCandidate(), c.folder) << c.entry;
    }
}
