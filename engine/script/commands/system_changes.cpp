// The deferred system commands: Write Registry, Create Folder, Create Shortcut, Advertised
// Shortcut, Create File Type, Advertised File Type, Copy/Move Local Files, Delete Files, Edit INI
// File, Set Environment. The package already holds their rows, guarded by the statement's
// activation property; the command switches that property on and hands the parameter values to
// the package as its exported properties. And the immediate ones, which act at once: Delete
// Registry, Delete Files Recursive, Write to Text File, Register Library.
#include <initializer_list>
#include <utility>

#include "msi/installer_session.h"
#include "msi/package_edits.h"
#include "platform/file_system.h"
#include "platform/redirection.h"
#include "platform/platform_switches.h"
#include "script/command_parameters.h"
#include "script/commands/commands.h"
#include "script/commands/deferred.h"
#include "script/commands/queries.h"
#include "script/commands/system_changes_platform.h"
#include "core/integers.h"
#include "script/interpreter.h"
#include "core/errors.h"

namespace velmora::commands {
namespace {

using deferred::activate;
using deferred::exportProperty;
using deferred::localized;
using deferred::textPath;

std::string headerOf(Interpreter& in, std::size_t statement) { return deferred::header(in, statement); }

// Parameters exported as text+path, numbered _1, _2, ... in the order given.
void exportParameters(Interpreter& in, std::size_t statement, const std::string& header,
                      std::initializer_list<std::size_t> parameters) {
    // n counts positions in the list, not parameter indexes: {kFolder, kSection, kKey, kValue}
    // export as _1 to _4 whatever their indexes are.
    int n = 0;
    for (std::size_t k : parameters) exportProperty(in, deferred::exported(header, ++n), textPath(in, in.Param(statement, k)));
}

// Activation comes before the exports, and every deferred command that is built this way uses that
// order.
void deferredStatement(Interpreter& in, std::size_t statement, std::initializer_list<std::size_t> parameters) {
    const std::string header = headerOf(in, statement);
    activate(in, statement, header);
    exportParameters(in, statement, header, parameters);
}

// Can be null; callers check it before recording names.
msi::InstallerSession* session(Interpreter& in) { return in.Services().installer; }

} // namespace

// Builds a "short|long" name: the first six characters, with blanks trimmed at both ends, then
// "~1|" and the full name. Example: "My Program" gives head "My Pro", so "My Pro~1|My Program". A
// name shorter than six characters uses all of it.
std::string ShortcutFileName(const std::string& name) {
    std::string head = name.substr(0, 6);
    std::size_t b = 0, e = head.size();
    while (b < e && head[b] == ' ') ++b;
    while (e > b && head[e - 1] == ' ') --e;
    return head.substr(b, e - b) + "~1|" + name;
}

void WriteRegistry(Interpreter& in, std::size_t statement) {
    const std::string header = headerOf(in, statement);
    activate(in, statement, header);
    // Only values that refer to variables need a value at run time; the others are in the package.
    using P = params::WriteRegistry;
    // n is the position among key, value name and value, counted even for a parameter that is
    // skipped, so the value is always _3. Only stored text holding "$" is exported; "$(X)\bin" as
    // the value exports P<header>_3, and a key without "$" exports nothing.
    int n = 0;
    for (std::size_t k : {P::kKey, P::kValueName, P::kValue}) {
        ++n;
        const std::string stored = in.Param(statement, k);
        if (stored.find('$') != std::string::npos) exportProperty(in, "P" + header + "_" + std::to_string(n), textPath(in, stored));
    }
}

void CreateFolder(Interpreter& in, std::size_t statement) { deferredStatement(in, statement, {params::CreateFolder::kFolder}); }

// With an installer session, three strings are recorded in the shortcut names: P<header>_1, which
// is the folder exported below as _1, the short|long file name, and the description. Name and
// description use localized indexes 1 and 2.
void CreateShortcut(Interpreter& in, std::size_t statement) {
    using P = params::CreateShortcut;   // Advertised Shortcut has the same parameters
    const std::string header = headerOf(in, statement);
    const std::string name = localized(in, statement, P::kName, 1);
    const std::string description = localized(in, statement, P::kDescription, 2);
    if (msi::InstallerSession* s = session(in)) {
        s->shortcutNames.add("P" + header + "_1");
        s->shortcutNames.add(ShortcutFileName(name));
        s->shortcutNames.add(description);
    }
    activate(in, statement, header);
    exportParameters(in, statement, header, {P::kFolder, P::kTarget, P::kArguments, P::kWorkingFolder});
}

void CreateFileType(Interpreter& in, std::size_t statement) {
    using P = params::CreateFileType;
    const std::string header = headerOf(in, statement);
    activate(in, statement, header);
    TVariableManager& vars = in.Vars();
    // Parameter k becomes _k; the ProgId and the description are localizable.
    for (std::size_t k = 1; k <= P::kExportedCount; ++k) {
        std::string value;
        if (k == P::kProgId) value = vars.ExpandPath(localized(in, statement, k, 1));
        else if (k == P::kDescription) value = vars.ExpandPath(localized(in, statement, k, 2));
        else value = textPath(in, in.Param(statement, k));
        exportProperty(in, "P" + header + "_" + std::to_string(k), value);
    }
}

// Records the ProgId as stored, its localized form and the description in the session's file type
// names, then activates the rows. It exports nothing.
void AdvertisedFileType(Interpreter& in, std::size_t statement) {
    using P = params::AdvertisedFileType;
    const std::string header = headerOf(in, statement);
    const std::string name = localized(in, statement, P::kProgId, 1);
    const std::string description = localized(in, statement, P::kDescription, 2);
    if (msi::InstallerSession* s = session(in)) {
        s->fileTypeNames.add(in.Param(statement, P::kProgId));
        s->fileTypeNames.add(name);
        s->fileTypeNames.add(description);
    }
    activate(in, statement, header);
}

void CopyMoveLocalFiles(Interpreter& in, std::size_t statement) {
    using P = params::CopyMoveLocalFiles;
    deferredStatement(in, statement, {P::kSourceFolder, P::kDestinationFolder});
}
void DeleteFiles(Interpreter& in, std::size_t statement) { deferredStatement(in, statement, {params::DeleteFiles::kFolder}); }
void EditIniFile(Interpreter& in, std::size_t statement) {
    using P = params::EditIniFile;
    deferredStatement(in, statement, {P::kFolder, P::kSection, P::kKey, P::kValue});
}

void SetEnvironment(Interpreter& in, std::size_t statement) {
    // The redirection scope lasts while the value is exported.
    const platform::RedirectionScope redirection(in.Services().system, in.Switches().platformMode);
    deferredStatement(in, statement, {params::SetEnvironment::kValue});
}

void ControlService(Interpreter& in, std::size_t statement) {
    using P = params::ControlService;
    const std::string header = headerOf(in, statement);
    activate(in, statement, header);
    // The service name is localized and path-expanded as _1; the arguments go through textPath as
    // _2.
    exportProperty(in, deferred::exported(header, 1), in.Vars().ExpandPath(localized(in, statement, P::kServiceName, 1)));
    exportProperty(in, deferred::exported(header, 2), textPath(in, in.Param(statement, P::kArguments)));
}

void InstallService(Interpreter& in, std::size_t statement) {
    using P = params::InstallService;
    const std::string header = headerOf(in, statement);
    activate(in, statement, header);
    TVariableManager& vars = in.Vars();
    // The texts a user reads are translated; "~" separates dependencies, which the package
    // needs as the null token.
    std::string dependencies = localized(in, statement, P::kDependencies, 5);
    // After each replacement the search resumes past the inserted token, so it is not scanned
    // again. Example: "A~B" becomes "A", the null token, then "B".
    for (std::size_t at = 0; (at = dependencies.find('~', at)) != std::string::npos; at += msi::kNullToken.size())
        dependencies.replace(at, 1, msi::kNullToken);
    // The order of the array fixes the export numbers _1 to _9; the first member of each pair
    // plays no part in the name.
    const std::pair<std::size_t, std::string> exports[] = {
        {P::kServiceName, vars.ExpandText(in.Param(statement, P::kServiceName))},
        {P::kDisplayName, localized(in, statement, P::kDisplayName, 1)},
        {P::kDescription, localized(in, statement, P::kDescription, 2)},
        {P::kLoadOrderGroup, localized(in, statement, P::kLoadOrderGroup, 4)},
        {P::kDependencies, dependencies},
        {P::kAccount, vars.ExpandText(in.Param(statement, P::kAccount))},
        {P::kPassword, vars.ExpandText(in.Param(statement, P::kPassword))},
        {P::kArguments, vars.ExpandText(in.Param(statement, P::kArguments))},
        {P::kRebootMessage, localized(in, statement, P::kRebootMessage, 3)},
    };
    int n = 0;
    // Every value, localized ones and the dependencies included, is path-expanded again as it is
    // exported.
    for (const auto& [k, value] : exports) exportProperty(in, deferred::exported(header, ++n), vars.ExpandPath(value));
}

// --- immediate commands ---

void RemoveFileTree(const FileTreeOperations& ops) {
    // Passes repeat until a pass leaves the listing as long as before, so entries that cannot be
    // deleted still end the loop. An empty listing returns after one pass that does nothing.
    std::vector<std::string> items = ops.list();
    std::size_t count = items.size();
    for (;;) {
        // Files first (folders simply fail), then the folders that are empty by now; a folder
        // that empties only in this pass goes in the next one.
        for (std::size_t i = items.size(); i-- > 0;) ops.deleteFile(items[i]);
        for (std::size_t i = items.size(); i-- > 0;) ops.removeFolder(items[i]);
        items = ops.list();
        if (items.size() == count) return;
        count = items.size();
    }
}

// Splits at "\n", drops one trailing "\r" from each line, inserts the line at the start or the
// end, and ends every line with "\r\n". Example: "a\nb\r\n" with "c" appended gives
// "a\r\nb\r\nc\r\n". A final newline adds no empty line, but blank lines in the middle stay. Empty
// text gives "c\r\n".
std::string AddLineToText(const std::string& text, const std::string& line, bool first) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string current = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!current.empty() && current.back() == '\r') current.pop_back();
        lines.push_back(current);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (first) lines.insert(lines.begin(), line);
    else lines.push_back(line);
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

void DeleteRegistry(Interpreter& in, std::size_t statement) {
    using P = params::DeleteRegistry;
    // The root is an index; the Windows side ignores any index outside 0-4.
    const std::int32_t root = toInt32(in.Vars().ExpandText(in.Param(statement, P::kRoot)));
    const std::string key = in.Vars().ExpandPath(in.Param(statement, P::kKey));
    const std::string value = in.Vars().ExpandPath(in.Param(statement, P::kValueName));
    const bool wholeKey = ParseBool(in.Param(statement, P::kWholeKey));
    // The view scope lasts through the delete. The 64-bit delete is asked for only on 64-bit
    // Windows when the switches put the statement on the 64-bit side. The access view comes from
    // the registry view switch and the bitness of the process.
    const bool on64 = in.Services().system.is64BitWindows();
    const platform::RegistryViewScope view(in.Switches(), on64);
    const std::uint32_t accessView = platform::registryAccessView(in.Switches().registryView, in.Services().system.is64BitProcess());
    system_changes::deleteRegistryEntry(root, key, value, wholeKey, on64 && in.Switches().on64BitSide(), accessView);
}

void DeleteFilesRecursive(Interpreter& in, std::size_t statement) {
    const platform::RedirectionScope redirection(in.Services().system, in.Switches().platformMode);
    // The mask is expanded first and then mapped through the redirection in force.
    const std::string mask = redirection.path(in.Vars().ExpandPath(in.Param(statement, params::DeleteFilesRecursive::kMask)));
    // The listing lambda captures mask by reference, which stays valid because RemoveFileTree
    // returns before mask goes out of scope.
    RemoveFileTree({[&] { return system_changes::listFileTree(mask); },
                    [](const std::string& path) { system_changes::deleteFileEntry(path); },
                    [](const std::string& path) { system_changes::removeEmptyFolder(path); }});
}

void WriteToTextFile(Interpreter& in, std::size_t statement) {
    TVariableManager& vars = in.Vars();
    const platform::RedirectionScope redirection(in.Services().system, in.Switches().platformMode);
    using P = params::WriteToTextFile;
    const std::string file = redirection.path(textPath(in, in.Param(statement, P::kFile)));
    const std::string line = vars.ExpandText(in.Param(statement, P::kLine));
    const bool first = ParseBool(vars.ExpandText(in.Param(statement, P::kFirst)));
    // Read from Text File gives up the file, so that its next read starts at the first line.
    in.FamilyState<queries::TextReader>().release(file);
    FileSystem& files = localFileSystem();
    // A file that cannot be read counts as empty, so what is written holds only the new line.
    const std::string rewritten = AddLineToText(files.ReadWholeFile(file).value_or(""), line, first);
    files.WriteWholeFile(file, rewritten);
}

void RegisterLibrary(Interpreter& in, std::size_t statement) {
    TVariableManager& vars = in.Vars();
    using P = params::RegisterLibrary;
    const std::string path = vars.ExpandPath(in.Param(statement, P::kLibrary));
    const bool registerIt = ParseBool(in.Param(statement, P::kRegister));
    bool ok = false;
    {
        const platform::RegistryViewScope view(in.Switches(), in.Services().system.is64BitWindows());
        const platform::RedirectionScope redirection(in.Services().system, in.Switches().platformMode);
        ok = system_changes::registerLibrary(redirection.path(path), registerIt);
    }
    const std::string result = in.Param(statement, P::kResultVariable);
    if (result.empty()) return;
    // The stripped reference names the variable; when stripping leaves nothing, the raw text is
    // used.
    const std::string name = StripReference(result).empty() ? result : StripReference(result);
    vars.StoreResult(name, BoolText(ok));
}

} // namespace velmora::commands
