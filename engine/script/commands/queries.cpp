// The system query commands: each reads its parameters, asks SystemInfo or the query platform,
// and stores a text answer. None raises for a system failure (that becomes the answer); only a
// number parameter that is not a number and a malformed version text end the script. Commands
// that read files switch file-system redirection off for their duration in 64-bit mode, and
// those that read the registry select the registry view of the platform mode.
#include <atomic>

#include "core/text.h"
#include "platform/iis.h"
#include "platform/redirection.h"
#include "script/command_parameters.h"
#include "script/commands/commands.h"
#include "script/commands/queries.h"
#include "script/commands/server_platform.h"
#include "core/integers.h"
#include "script/interpreter.h"
#include "script/worker_wait.h"
#include "state/worker_channel.h"

namespace velmora::commands {
namespace {

using queries::QueryPlatform;

// A parameter substituted and then normalized as a path (which substitutes once more).
std::string asTextPath(Interpreter& in, std::size_t statement, std::size_t k) {
    return in.Vars().ExpandPath(in.Vars().ExpandText(in.Param(statement, k)));
}
std::string asPath(Interpreter& in, std::size_t statement, std::size_t k) { return in.Vars().ExpandPath(in.Param(statement, k)); }
std::string asText(Interpreter& in, std::size_t statement, std::size_t k) { return in.Vars().ExpandText(in.Param(statement, k)); }
// Flags and numbers are read as written, with no variable substitution.
bool asFlag(Interpreter& in, std::size_t statement, std::size_t k) { return ParseBool(in.Param(statement, k)); }
std::int32_t asNumber(Interpreter& in, std::size_t statement, std::size_t k) { return toInt32(in.Param(statement, k)); }

// Result form A: the parameter is the variable's name.
void storeNamed(Interpreter& in, std::size_t statement, std::size_t k, const std::string& value) {
    // The name is passed exactly as written, with no upper-casing, unlike form B.
    in.Vars().StoreResult(in.Param(statement, k), value);
}

// Result form B: the parameter is the name or a whole $NAME$ reference to it.
void storeReferenced(Interpreter& in, std::size_t statement, std::size_t k, const std::string& value) {
    const std::string stored = in.Param(statement, k);
    // When StripReference yields nothing, the raw parameter is the name; either way it is
    // upper-cased before storing.
    const std::string name = StripReference(stored);
    in.Vars().StoreResult(text::upper(name.empty() ? stored : name), value);
}

// Form A variables a command defines before it works (empty when new).
void defineNamed(Interpreter& in, const std::string& name) {
    // An existing variable keeps its value; a new one starts empty, so it exists even when the
    // command later stores nothing into it, as ReadFromTextFile does when no text was read.
    if (!name.empty() && !in.Vars().HasVariable(name)) in.Vars().DefineVariable(text::upper(name), "", AssignmentOrigin::Command);
}

// The registry view and redirection of a command marked with both.
struct SystemScopes {
    // Members are built in declaration order, view first, and destroyed in reverse, so redirection
    // ends before the registry view is restored.
    explicit SystemScopes(Interpreter& in)
        : view(in.Switches(), in.Services().system.is64BitWindows()), files(in.Services().system, in.Switches().platformMode) {}
    platform::RegistryViewScope view;
    platform::RedirectionScope files;
};

void readRegistry(Interpreter& in, std::size_t statement, bool markers) {
    using P = params::ReadRegistry;
    // Root, key and value name are read before the view scope opens; the key and name get path
    // substitution only.
    const std::int32_t index = asNumber(in, statement, P::kRoot);
    const std::string key = asPath(in, statement, P::kKey);
    const std::string name = asPath(in, statement, P::kValueName);
    queries::RegistryValue value;   // an index the authoring tool never writes finds no key
    {
        const platform::RegistryViewScope view(in.Switches(), in.Services().system.is64BitWindows());
        // The access flags come from the script's registry view switch together with whether this
        // process is 64-bit.
        const std::uint32_t access = platform::registryAccessView(in.Switches().registryView, in.Services().system.is64BitProcess());
        // Indexes 0-4 convert directly to RegistryRoot; any other index leaves value
        // default-constructed, and that is what the text functions then describe.
        if (index >= 0 && index <= 4) value = in.Services().queries.readRegistry(static_cast<queries::RegistryRoot>(index), key, name, access);
    }
    // CheckRegistry passes markers, so its answer is registryMarkerText; ReadRegistry stores the
    // value text. The store runs after the view scope has closed.
    storeNamed(in, statement, P::kResultVariable,
               markers ? queries::registryMarkerText(value) : queries::registryValueText(value));
}

constexpr std::int32_t kIisAnonymousUserSetting = 59;

// The search counter steps once per folder for the whole process; only the worker touches it.
unsigned searchCounter = 0;

} // namespace

void GetSystemSettings(Interpreter& in, std::size_t statement) {
    using P = params::GetSystemSettings;
    const std::int32_t index = asNumber(in, statement, P::kSetting);
    std::string result;
    {
        // Both scopes open before the query and close at the block's end; any index but the IIS
        // one goes to queries::systemSetting, which also receives the redirection scope.
        const SystemScopes scopes(in);
        // The anonymous IIS account comes from the IIS implementation that applies; a library
        // that cannot be written fails the statement.
        result = index == kIisAnonymousUserSetting
                     ? in.Services().server.iis(in.FamilyState<server::IisState>().host, in.Vars().FetchValue("SUPPORTDIR"))->anonymousUser()
                     : queries::systemSetting({in.Services().system, in.Services().queries, in.Switches(), scopes.files}, index);
    }
    // The variable is stored only after the scopes close, so storing runs with the view and
    // redirection that held before the statement.
    storeNamed(in, statement, P::kResultVariable, result);
}

void GetOsOrSpLevel(Interpreter& in, std::size_t statement) {
    using P = params::GetOsOrSpLevel;
    std::string result;
    {
        const SystemScopes scopes(in);
        const platform::OsVersion version = in.Services().system.osVersion();
        // A true OsName flag gives the name from the version and server edition; otherwise the
        // service pack number becomes decimal text, such as "2".
        result = asFlag(in, statement, P::kOsName) ? queries::osName(version, in.Services().system.isServerEdition())
                                                 : text::decimal(version.servicePack);
    }
    storeNamed(in, statement, P::kResultVariable, result);
}

void GetFolderLocation(Interpreter& in, std::size_t statement) {
    using P = params::GetFolderLocation;
    const std::int32_t index = asNumber(in, statement, P::kFolder);
    std::string result;
    {
        const SystemScopes scopes(in);
        result = queries::folderLocation({in.Services().system, in.Services().queries, in.Switches(), scopes.files}, index,
                                         asFlag(in, statement, P::kAllUsers));
    }
    storeNamed(in, statement, P::kResultVariable, result);
}

void GetEnvironment(Interpreter& in, std::size_t statement) {
    using P = params::GetEnvironment;
    // Neither redirection nor a registry view applies here; the name gets text substitution only.
    const std::string name = asText(in, statement, P::kName);
    std::string result;
    // A name is wrapped in percent signs before expansion, so PATH is asked for as "%PATH%".
    if (!name.empty()) {
        result = in.Services().queries.expandEnvironment("%" + name + "%");
    } else {
        // Without a name the whole environment is listed, entries joined by the literal $NEWLINE$
        // marker: {"A=1", "B=2"} gives "A=1$NEWLINE$B=2", with no separator leading or trailing.
        for (const std::string& entry : in.Services().queries.environmentBlock()) {
            if (!result.empty()) result += "$NEWLINE$";
            result += entry;
        }
    }
    storeReferenced(in, statement, P::kResultVariable, result);
}

void GetFileVersion(Interpreter& in, std::size_t statement) {
    using P = params::GetFileVersion;
    const std::string file = asTextPath(in, statement, P::kFile);
    std::string result;
    {
        const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
        // Each path goes through files.path of the open scope before the system reads it.
        result = in.Services().system.fileVersion(files.path(file)).text();
    }
    storeReferenced(in, statement, P::kResultVariable, result);
}

void CheckFileVersion(Interpreter& in, std::size_t statement) {
    using P = params::CheckFileVersion;
    const std::string file = asTextPath(in, statement, P::kFile);
    bool newer = false;
    {
        const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
        const auto versionOfFile = [&](const std::string& f) { return queries::versionOf(in.Services().system.fileVersion(files.path(f))); };
        // The reference is either the second file's version, read under the same scope, or the
        // Version text parsed by parseCheckedVersion; that text gets substitution but no path
        // normalization.
        const queries::Version reference = asFlag(in, statement, P::kCompareFile)
                                               ? versionOfFile(asTextPath(in, statement, P::kSecondFile))
                                               : queries::parseCheckedVersion(asText(in, statement, P::kVersion));
        // The first file is the one compared against the reference, not the other way round.
        newer = queries::versionNewer(versionOfFile(file), reference);
    }
    storeNamed(in, statement, P::kResultVariable, BoolText(newer));
}

void CheckDiskSpace(Interpreter& in, std::size_t statement) {
    using P = params::CheckDiskSpace;
    const std::string where = asPath(in, statement, P::kPath);
    // "0" is the answer when diskSpace gives no value; otherwise the FreeSpace flag chooses
    // available over total, written in decimal.
    std::string result = "0";
    {
        const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
        if (const auto space = in.Services().queries.diskSpace(files.path(where)))
            result = std::to_string(asFlag(in, statement, P::kFreeSpace) ? space->available : space->total);
    }
    storeReferenced(in, statement, P::kResultVariable, result);
}

void DoesFileFolderExist(Interpreter& in, std::size_t statement) {
    using P = params::DoesFileFolderExist;
    const std::string where = asTextPath(in, statement, P::kPath);
    bool exists = false;
    {
        const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
        // The IsFile flag chooses between fileExists and folderExists for the same mapped path.
        exists = asFlag(in, statement, P::kIsFile) ? in.Services().queries.fileExists(files.path(where))
                                                 : in.Services().queries.folderExists(files.path(where));
    }
    storeNamed(in, statement, P::kResultVariable, BoolText(exists));
}

void GetTemporaryFile(Interpreter& in, std::size_t statement) {
    using P = params::GetTemporaryFile;
    std::optional<std::string> created;
    {
        const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
        // The file is made in the setup's temp folder; an empty string is stored when none could
        // be created.
        created = in.Services().queries.createTemporaryFile(in.Setup().tempDir);
    }
    storeReferenced(in, statement, P::kResultVariable, created.value_or(""));
}

void GetIniFileSettings(Interpreter& in, std::size_t statement) {
    using P = params::GetIniFileSettings;
    const std::string file = asPath(in, statement, P::kFile);
    const std::string section = asPath(in, statement, P::kSection);
    const std::string key = asPath(in, statement, P::kKey);
    std::string result;
    // An empty section or key skips the read and stores an empty answer; an empty file name is
    // still passed on.
    if (!section.empty() && !key.empty()) {
        const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
        result = in.Services().queries.iniValue(files.path(file), section, key);
    }
    storeNamed(in, statement, P::kResultVariable, result);
}

void ReadRegistry(Interpreter& in, std::size_t statement) { readRegistry(in, statement, false); }
void CheckRegistry(Interpreter& in, std::size_t statement) { readRegistry(in, statement, true); }

void CheckProcess(Interpreter& in, std::size_t statement) {
    using P = params::CheckProcess;
    const std::string program = asText(in, statement, P::kProgram);
    bool running = false;
    // Each process file is compared by its name after the last backslash, ignoring case; with no
    // backslash find_last_of gives npos, and npos + 1 is 0, so the whole text is compared. The
    // program gets no path normalization, and one containing a backslash never matches.
    for (const std::string& file : in.Services().queries.processFiles())
        if (text::equalsIgnoreCase(file.substr(file.find_last_of('\\') + 1), program)) running = true;
    storeNamed(in, statement, P::kResultVariable, BoolText(running));
}

void CheckService(Interpreter& in, std::size_t statement) {
    using P = params::CheckService;
    const auto state = in.Services().queries.serviceState(asText(in, statement, P::kService), asText(in, statement, P::kMachine));
    storeNamed(in, statement, P::kResultVariable, queries::serviceStateName(state));
}

void ReadFromTextFile(Interpreter& in, std::size_t statement) {
    using P = params::ReadFromTextFile;
    constexpr std::string_view kReadAll = "#READALL\\";
    std::string file = asTextPath(in, statement, P::kFile);
    const bool readAll = file.starts_with(kReadAll);
    if (readAll) file.erase(0, kReadAll.size());
    // Both variable names are taken as written; the end variable may be left empty.
    const std::string lineVariable = in.Param(statement, P::kLineVariable);
    const std::string endVariable = in.Param(statement, P::kEndVariable);
    defineNamed(in, lineVariable);
    defineNamed(in, endVariable);

    queries::TextReader::Read read;
    {
        const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
        // The reader comes from the interpreter's family state instead of being made here, so what
        // next keeps about a file outlives this statement.
        read = in.FamilyState<queries::TextReader>().next(files.path(file), readAll ? queries::TextReader::Mode::All : queries::TextReader::Mode::Line);
    }
    // The line variable is assigned only when text came back; otherwise it keeps its value or,
    // when defineNamed just created it, stays empty.
    if (read.text) in.Vars().StoreResult(lineVariable, *read.text);
    if (!endVariable.empty()) in.Vars().StoreResult(endVariable, BoolText(read.atEnd));
}

void FindAllFiles(Interpreter& in, std::size_t statement) {
    using P = params::FindAllFiles;
    const std::string mask = asTextPath(in, statement, P::kMask);
    const bool recurse = asFlag(in, statement, P::kRecurse);
    const bool includeFolders = asFlag(in, statement, P::kIncludeFolders);
    const QueryPlatform& queries = in.Services().queries;
    WorkerChannel channel(in.Vars());

    std::vector<std::string> found;
    // stop is atomic because the main thread's cancel check writes it while the worker's hook
    // reads it.
    std::atomic<bool> stop{false};
    // The search reaches outward through these hooks: folder listing through the query platform,
    // progress through the channel, and the stop flag it polls.
    const queries::FileSearchHooks hooks{
        [&queries](const std::string& m) { return queries.listFolder(m); },
        [&channel](const std::string& t, std::int64_t lo, std::int64_t hi, std::int64_t at) { channel.SetProgress(t, lo, hi, at); },
        [&stop] { return stop.load(); }};
    // waitForWorker gets the job, the waker that ends the main thread's message wait when the
    // worker finishes, and a function that raises stop once the setup's userCancelled is set.
    waitForWorker(in, [&] {
        // Redirection is a setting of the thread that touches the files: the worker's own.
        const platform::RedirectionScope files(in.Services().system, in.Switches().platformMode);
        // found is written only here, on the worker, and read after waitForWorker returns;
        // searchCounter is shared by every search in the process.
        found = queries::searchFileTree(files.path(mask), recurse, includeFolders, hooks, searchCounter);
    }, queries.mainThreadWaker(), [&] { if (in.Setup().userCancelled) stop = true; });
    storeReferenced(in, statement, P::kResultVariable, queries::fileListText(found));
}

} // namespace velmora::commands
