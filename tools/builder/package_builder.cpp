#include "builder/package_builder.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "builder/media_writer.h"
#include "builder/file_io.h"
#include "components/component_model.h"
#include "core/integers.h"
#include "core/text.h"
#include "msi/feature_selection.h"
#include "msi/package_edits.h"
#include "script/command_parameters.h"
#include "script/command_registry.h"
#include "script/commands/commands.h"
#include "state/variables.h"

namespace velmora::builder {
namespace fs = std::filesystem;
namespace {

std::string xml(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string sqlText(std::string_view text) {
    std::string out;
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out;
}

// Two 64-bit hashes of a text: the same text gives the same digits in every build.
struct Digest {
    std::uint64_t a = 14695981039346656037ull, b = 1099511628211ull;
    explicit Digest(const std::string& seed) {
        for (char c : seed) {
            a = (a ^ static_cast<unsigned char>(c)) * 1099511628211ull;
            b = (b + static_cast<unsigned char>(c)) * 6364136223846793005ull + 1442695040888963407ull;
        }
    }
    std::string hex() const {
        static const char* digits = "0123456789ABCDEF";
        std::string out;
        for (int i = 15; i >= 0; --i) out += digits[(a >> (i * 4)) & 15];
        for (int i = 15; i >= 0; --i) out += digits[(b >> (i * 4)) & 15];
        return out;
    }
};

// A GUID derived from a text, so that rebuilding a project keeps its component ids.
std::string derivedGuid(const std::string& seed) {
    const Digest digest(seed);
    std::string hex = digest.hex();
    hex[12] = '4';
    hex[16] = "89AB"[(digest.b >> 3) & 3];
    return "{" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20) + "}";
}

// ProductVersion must be numeric: major.minor.build.
std::string productVersion(const std::string& version) {
    if (version.empty() || !std::all_of(version.begin(), version.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
        return "1.0.0";
    return version;
}

// A value fixed in the package, or the exported property when the script computes it.
std::string runTimeValue(const std::string& stored, const std::string& property) {
    return stored.find('$') != std::string::npos ? "[" + property + "]" : stored;
}

// The parameters of the commands whose parameters are the authoring side's (given by position
// only). The engine reads the folders itself: the driver's parameter 4, the assembly's 3.
namespace odbc_driver {
constexpr std::size_t kName = 1, kDriverFile = 2, kSetupFile = 3, kAttributes = 5;
}
namespace odbc_source {
constexpr std::size_t kName = 1, kDriver = 2, kRegistration = 3, kAttributes = 4;
}
namespace assembly {
constexpr std::size_t kFile = 1, kIdentity = 2, kGlobalCache = 4;
}

// A column the package fills from an exported property, left empty (null) when the statement
// gives no value: an empty account or load-order group must not reach the system as "".
std::string exportedOrNull(const std::string& stored, const std::string& property) {
    return stored.empty() ? std::string() : "[" + property + "]";
}

// The pieces of a text between separators, empty ones left out.
std::vector<std::string> pieces(const std::string& text, char separator) {
    std::vector<std::string> out;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// "Name=Value" pairs separated by ";" (the ODBC attributes of a driver or data source).
std::vector<std::pair<std::string, std::string>> attributePairs(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& item : pieces(text, ';'))
        if (const std::size_t eq = item.find('='); eq != std::string::npos && eq > 0)
            out.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    return out;
}

// The control events of a Control Service statement, as the ServiceControl table counts them.
int serviceEvents(const SetupPayload& payload, std::size_t n) {
    using P = params::ControlService;
    const std::pair<std::size_t, int> flags[] = {
        {P::kStartOnInstall, 0x1}, {P::kStopOnInstall, 0x2},  {P::kDeleteOnInstall, 0x8},
        {P::kStartOnRemove, 0x10}, {P::kStopOnRemove, 0x20}, {P::kDeleteOnRemove, 0x80},
    };
    int events = 0;
    for (const auto& [k, bit] : flags)
        if (ParseBool(recordParameter(payload, n, k))) events |= bit;
    return events;
}

std::string trimmed(std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return std::string(t);
}

// The name rows of an assembly's identity "Name, Version=1.0.0.0, Culture=neutral, ...".
std::vector<std::pair<std::string, std::string>> assemblyNameRows(const std::string& identity) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& piece : pieces(identity, ',')) {
        const std::string item = trimmed(piece);
        const std::size_t eq = item.find('=');
        if (out.empty() && eq == std::string::npos && !item.empty()) out.emplace_back("Name", item);
        else if (eq != std::string::npos && eq > 0) out.emplace_back(trimmed(item.substr(0, eq)), trimmed(item.substr(eq + 1)));
    }
    return out;
}

// A folder text compared as the script writes it: letter case and a trailing backslash do not
// count.
std::string folderKey(std::string folder) {
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return text::upper(folder);
}

class PackageWriter {
public:
    PackageWriter(const Project& project, std::string sourceRoot)
        : project_(project), payload_(project.payload), sourceRoot_(std::move(sourceRoot)) {}

    PackageSource describe() {
        claimServiceExecutables();
        for (std::size_t n = 0; n < payload_.statementCount(); ++n) {
            if (payload_.isCommented(n)) continue;
            const std::string header = commandHeader(payload_, n);
            if (header.empty()) continue;
            statement(n, header);
        }
        for (const auto& service : services_) serviceComponent(service);
        PackageSource out;
        out.wxs = wxs();
        addTable(out, "Environment", "Environment\tName\tValue\tComponent_\ns72\tl255\tL255\ts72\nEnvironment\tEnvironment\n",
                 environment_);
        addTable(out, "IniFile",
                 "IniFile\tFileName\tDirProperty\tSection\tKey\tValue\tAction\tComponent_\n"
                 "s72\tl255\tS72\tl96\tl128\tl255\ti2\ts72\nIniFile\tIniFile\n",
                 iniFiles_);
        addTable(out, "RemoveFile",
                 "FileKey\tComponent_\tFileName\tDirProperty\tInstallMode\ns72\ts72\tL255\ts72\ti2\nRemoveFile\tFileKey\n",
                 removeFiles_);
        addTable(out, "MoveFile",
                 "FileKey\tComponent_\tSourceName\tDestName\tSourceFolder\tDestFolder\tOptions\n"
                 "s72\ts72\tL255\tL255\tS72\ts72\ti2\nMoveFile\tFileKey\n",
                 moveFiles_);
        addTable(out, "ServiceInstall",
                 "ServiceInstall\tName\tDisplayName\tServiceType\tStartType\tErrorControl\tLoadOrderGroup\tDependencies\t"
                 "StartName\tPassword\tArguments\tComponent_\tDescription\n"
                 "s72\ts255\tL255\ti4\ti4\ti4\tS255\tS255\tS255\tS255\tS255\ts72\tL255\nServiceInstall\tServiceInstall\n",
                 serviceInstalls_);
        addTable(out, "ServiceControl",
                 "ServiceControl\tName\tEvent\tArguments\tWait\tComponent_\ns72\tl255\ti2\tL255\tI2\ts72\n"
                 "ServiceControl\tServiceControl\n",
                 serviceControls_);
        addTable(out, "ODBCDriver",
                 "Driver\tComponent_\tDescription\tFile_\tFile_Setup\ns72\ts72\ts255\ts72\tS72\nODBCDriver\tDriver\n",
                 odbcDrivers_);
        addTable(out, "ODBCAttribute", "Driver_\tAttribute\tValue\ns72\ts40\tL255\nODBCAttribute\tDriver_\tAttribute\n",
                 odbcDriverAttributes_);
        addTable(out, "ODBCDataSource",
                 "DataSource\tComponent_\tDescription\tDriverDescription\tRegistration\ns72\ts72\ts255\ts255\ti2\n"
                 "ODBCDataSource\tDataSource\n",
                 odbcSources_);
        addTable(out, "ODBCSourceAttribute",
                 "DataSource_\tAttribute\tValue\ns72\ts32\tL255\nODBCSourceAttribute\tDataSource_\tAttribute\n",
                 odbcSourceAttributes_);
        addTable(out, "MsiAssembly",
                 "Component_\tFeature_\tFile_Manifest\tFile_Application\tAttributes\ns72\ts38\tS72\tS72\tI2\n"
                 "MsiAssembly\tComponent_\n",
                 assemblies_);
        addTable(out, "MsiAssemblyName", "Component_\tName\tValue\ns72\ts255\ts255\nMsiAssemblyName\tComponent_\tName\n",
                 assemblyNames_);
        out.queries.insert(out.queries.end(), extraQueries_.begin(), extraQueries_.end());
        // Every file is marked compressed (in the cabinet) and vital: the engine's word-count
        // edit declares the package's files uncompressed, and a file's own mark wins over it.
        if (packedFiles_ > 0) out.queries.push_back("UPDATE `File` SET `Attributes`=16896");
        mediaRows(out.queries);
        std::vector<std::pair<const char*, int>> actions = {
            {"RemoveEnvironmentStrings", 3300}, {"RemoveIniValues", 3400}, {"MoveFiles", 3800},
            {"WriteIniValues", 5100},           {"WriteEnvironmentStrings", 5200},
        };
        // The actions of the service, ODBC and assembly tables, where the package has rows for them.
        if (!serviceControls_.empty())
            actions.insert(actions.end(), {{"StopServices", 1900}, {"DeleteServices", 2000}, {"StartServices", 5900}});
        if (!serviceInstalls_.empty()) actions.push_back({"InstallServices", 5800});
        if (!odbcDrivers_.empty() || !odbcSources_.empty()) actions.insert(actions.end(), {{"RemoveODBC", 2400}, {"InstallODBC", 5400}});
        if (!assemblies_.empty()) actions.insert(actions.end(), {{"MsiUnpublishAssemblies", 1750}, {"MsiPublishAssemblies", 6250}});
        for (const auto& [action, sequence] : actions)
            out.queries.push_back("INSERT INTO `InstallExecuteSequence` (`Action`,`Sequence`) VALUES ('" + std::string(action) +
                                  "'," + std::to_string(sequence) + ")");
        return out;
    }

private:
    // Parameter k of statement n within its own record: a record ends where the next
    // statement's GUID line starts.
    std::string param(std::size_t n, std::size_t k) const { return recordParameter(payload_, n, k); }
    [[noreturn]] void fail(std::size_t n, const std::string& message) const {
        throw StatementError(n, payload_.statementNames[n], message);
    }

    // A directory whose key is the exported property: it takes the folder given at run time.
    void runTimeDirectory(const std::string& property) {
        if (std::find(directories_.begin(), directories_.end(), property) == directories_.end()) directories_.push_back(property);
    }
    // The statement's own component, in the statement's feature: what the installer installs
    // and removes is chosen by feature (the engine names the features of the statements that
    // ran), never by a condition, which the installer reads only when it first installs.
    void component(const std::string& header, const std::string& directory, const std::string& body) {
        components_.push_back({"C" + header, derivedGuid(text::upper(payload_.productCode) + header), header, directory, body});
    }
    std::string productCode() const { return payload_.productCode.empty() ? derivedGuid(payload_.title) : payload_.productCode; }

    // A file installed by an Install Files statement is a component of its own whose key path
    // it is, named after the product and the file's place (the statement's destination as the
    // script writes it, and the file's name): the same file keeps its File id and component
    // GUID in every build, whatever else the project adds or drops, as the installer's rules
    // for components across versions require.
    struct FileIdentity {
        std::string key;    // the File id is "F" + key, the component "C" + key
        std::string guid;
    };
    FileIdentity fileIdentity(const std::string& destination, const std::string& file) const {
        const std::string seed = text::upper(productCode()) + "|" + folderKey(destination) + "\\" +
                                 text::upper(fs::path(file).filename().string());
        return {Digest(seed).hex(), derivedGuid("file|" + seed)};
    }
    std::string fileXml(const std::string& id, const std::string& file, bool keyPath) {
        ++packedFiles_;
        return "<File Id=\"" + id + "\" Name=\"" + xml(fs::path(file).filename().string()) + "\" Source=\"" +
               xml(sourcePath(file)) + "\"" + (keyPath ? " KeyPath=\"yes\"" : "") + "/>";
    }

    void statement(std::size_t n, const std::string& h) {
        const CommandId command = commandId(payload_.statementNames[n]);
        const std::string p = "P" + h + "_";
        if (command == CommandId::InstallFiles) {
            runTimeDirectory(p + "1");
            const std::string destination = folderKey(param(n, params::InstallFiles::kDestination));
            const std::string media = installFilesMedia(payload_, n);
            const std::vector<std::string> files = sourceFiles(n, param(n, params::InstallFiles::kSource));
            // Media files are read from their media folder below the source folder; the
            // statement's files all lie in one source folder, so one chain of folders serves them.
            const std::string directory = media.empty() || files.empty() ? p + "1" : mediaFolder(h, media, fileFolderId(files.front()));
            // The folder itself belongs to the statement: it goes when its last file goes.
            component(h, directory, "<CreateFolder/>");
            for (const std::string& file : files) {
                // A service's executable goes into the service's own component, in this folder.
                const auto claimed = std::find_if(services_.begin(), services_.end(), [&](const Service& s) {
                    return s.folder == destination && text::equalsIgnoreCase(s.fileName, fs::path(file).filename().string());
                });
                if (claimed != services_.end() && claimed->filesHeader.empty()) {
                    claimed->filesHeader = h;
                    claimed->file = file;
                    claimed->directory = directory;
                    claimed->fromMedia = !media.empty();
                    continue;
                }
                const FileIdentity identity = fileIdentity(destination, file);
                if (!fileKeys_.insert(identity.key).second)
                    fail(n, "another statement installs " + fs::path(file).filename().string() + " into " +
                                param(n, params::InstallFiles::kDestination));
                if (!media.empty()) {
                    mediaFiles_.push_back({"F" + identity.key, "C" + identity.key, file, true, identity.guid, h, directory});
                } else {
                    components_.push_back({"C" + identity.key, identity.guid, h, directory,
                                           fileXml("F" + identity.key, file, true)});
                }
            }
        } else if (command == CommandId::WriteRegistry) {
            using P = params::WriteRegistry;
            static const char* roots[] = {"HKCR", "HKCU", "HKLM", "HKU"};
            const std::string rootText = param(n, P::kRoot);
            if (rootText.size() != 1 || rootText[0] < '0' || rootText[0] > '3')
                fail(n, "the registry root must be 0 to 3 (HKEY_CURRENT_CONFIG cannot be written by a package)");
            const std::string type = text::upper(param(n, P::kType));
            const char* wixType = type == "REG_DWORD" ? "integer" : type == "REG_EXPAND_SZ" ? "expandable" : "string";
            const std::string valueName = runTimeValue(param(n, P::kValueName), p + "2");
            std::string body = "<RegistryValue Root=\"" + std::string(roots[rootText[0] - '0']) + "\" Key=\"" +
                               xml(runTimeValue(param(n, P::kKey), p + "1")) + "\"";
            if (!valueName.empty()) body += " Name=\"" + xml(valueName) + "\"";
            body += " Value=\"" + xml(runTimeValue(param(n, P::kValue), p + "3")) + "\" Type=\"" + wixType + "\" KeyPath=\"yes\"/>";
            component(h, "TARGETDIR", body);
        } else if (command == CommandId::CreateFolder) {
            runTimeDirectory(p + "1");
            component(h, p + "1", "<CreateFolder/>");
        } else if (command == CommandId::CreateShortcut || command == CommandId::AdvertisedShortcut) {
            // The engine exports the folder as _1, the target _2, the arguments _3, the working folder _4.
            using P = params::CreateShortcut;
            runTimeDirectory(p + "1");
            std::string body = "<CreateFolder/><Shortcut Id=\"S" + h + "\" Name=\"" + xml(param(n, P::kName)) +
                               "\" Directory=\"" + p + "1\" Target=\"[" + p + "2]\"";
            if (!param(n, P::kDescription).empty()) body += " Description=\"" + xml(param(n, P::kDescription)) + "\"";
            if (!param(n, P::kArguments).empty()) body += " Arguments=\"[" + p + "3]\"";
            if (!param(n, P::kWorkingFolder).empty()) {
                runTimeDirectory(p + "4");
                body += " WorkingDirectory=\"" + p + "4\"";
            }
            body += "/>";
            component(h, p + "1", body);
            extraQueries_.push_back("UPDATE `Shortcut` SET `Name`='" + sqlText(commands::ShortcutFileName(param(n, P::kName))) +
                                    "' WHERE `Shortcut`='S" + h + "'");
        } else if (command == CommandId::DeleteFiles) {
            using P = params::DeleteFiles;
            const int mode = (ParseBool(param(n, P::kOnInstall)) ? 1 : 0) | (ParseBool(param(n, P::kOnRemove)) ? 2 : 0);
            removeFiles_.push_back("R" + h + "\tC" + h + "\t" + param(n, P::kFiles) + "\t" + p + "1\t" + std::to_string(mode));
            component(h, "TARGETDIR", "");
        } else if (command == CommandId::EditIniFile) {
            // The mode is ADD, CREATE or TAG.
            using P = params::EditIniFile;
            const std::string how = text::upper(param(n, P::kMode));
            const int action = how == "CREATE" ? 1 : how == "TAG" ? 3 : 0;
            iniFiles_.push_back("I" + h + "\t" + param(n, P::kFileName) + "\t" + p + "1\t[" + p + "2]\t[" + p + "3]\t[" + p + "4]\t" +
                                std::to_string(action) + "\tC" + h);
            component(h, "TARGETDIR", "");
        } else if (command == CommandId::SetEnvironment) {
            // Scope USER: the user's environment, else the system's.
            using P = params::SetEnvironment;
            const bool user = text::upper(param(n, P::kScope)) == "USER";
            environment_.push_back("E" + h + "\t=-" + (user ? "" : "*") + param(n, P::kName) + "\t[" + p + "1]\tC" + h);
            component(h, "TARGETDIR", "");
        } else if (command == CommandId::CopyMoveLocalFiles) {
            using P = params::CopyMoveLocalFiles;
            const int options = text::upper(param(n, P::kMove)) == "TRUE" ? 1 : 0;
            moveFiles_.push_back("M" + h + "\tC" + h + "\t" + param(n, P::kFiles) + "\t\t" + p + "1\t" + p + "2\t" + std::to_string(options));
            component(h, "TARGETDIR", "");
        } else if (command == CommandId::ControlService) {
            // The name and the arguments come from the script; the events and the wait are fixed.
            using P = params::ControlService;
            serviceControls_.push_back("K" + h + "\t[" + p + "1]\t" + std::to_string(serviceEvents(payload_, n)) + "\t" +
                                       exportedOrNull(param(n, P::kArguments), p + "2") + "\t" +
                                       (ParseBool(param(n, P::kWait)) ? "1" : "0") + "\tC" + h);
            component(h, "TARGETDIR", "");
        } else if (command == CommandId::InstallOdbcDriver) {
            // The setup library is the driver's own unless one is named.
            namespace D = odbc_driver;
            runTimeDirectory(p + "1");
            const std::string driver = projectFile(n, param(n, D::kDriverFile));
            const std::string setupName = param(n, D::kSetupFile);
            const std::string setup = setupName.empty() ? driver : projectFile(n, setupName);
            std::string body = fileXml("F" + h + "_1", driver, true);
            if (setup != driver) body += fileXml("F" + h + "_2", setup, false);
            component(h, p + "1", body);
            odbcDrivers_.push_back("D" + h + "\tC" + h + "\t" + param(n, D::kName) + "\tF" + h + "_1\tF" + h +
                                   (setup != driver ? "_2" : "_1"));
            for (const auto& [name, value] : attributePairs(param(n, D::kAttributes)))
                odbcDriverAttributes_.push_back("D" + h + "\t" + name + "\t" + value);
        } else if (command == CommandId::CreateOdbcDsn) {
            // Registration USER: the user's data source, else the machine's.
            namespace S = odbc_source;
            const bool user = text::upper(param(n, S::kRegistration)) == "USER";
            odbcSources_.push_back("O" + h + "\tC" + h + "\t" + param(n, S::kName) + "\t" + param(n, S::kDriver) + "\t" +
                                   (user ? "1" : "0"));
            for (const auto& [name, value] : attributePairs(param(n, S::kAttributes)))
                odbcSourceAttributes_.push_back("O" + h + "\t" + name + "\t" + value);
            component(h, "TARGETDIR", "");
        } else if (command == CommandId::InstallAssembly) {
            runTimeDirectory(p + "1");
            const std::string file = projectFile(n, param(n, assembly::kFile));
            const bool global = ParseBool(param(n, assembly::kGlobalCache));
            const auto names = assemblyNameRows(param(n, assembly::kIdentity));
            const auto has = [&names](const char* name) {
                return std::any_of(names.begin(), names.end(), [name](const auto& row) { return text::equalsIgnoreCase(row.first, name); });
            };
            if (!has("Name") || !has("Version"))
                fail(n, "the assembly's identity needs its name and Version= (\"Name, Version=1.0.0.0, Culture=neutral\")");
            if (global && !has("PublicKeyToken")) fail(n, "an assembly for the global assembly cache needs its PublicKeyToken=");
            component(h, p + "1", fileXml("F" + h + "_1", file, true));
            // A private assembly belongs to its own folder: its application file is itself.
            assemblies_.push_back("C" + h + "\t" + msi::statementFeature(h) + "\tF" + h + "_1\t" + (global ? "" : "F" + h + "_1") + "\t0");
            for (const auto& [name, value] : names) assemblyNames_.push_back("C" + h + "\t" + name + "\t" + value);
        }
        // File types are not generated: a project that needs them names a package of its own.
    }

    // A service installs the executable its first parameter names: the destination of an
    // Install Files statement, a backslash and one of that statement's files. Claimed here,
    // before the files are placed, so that the file goes into the service's component.
    struct Service {
        std::size_t statement;
        std::string header, folder, fileName;
        std::string filesHeader, file;   // the Install Files statement that has the file, and the file
        std::string directory;           // where that statement's files go
        bool fromMedia = false;          // the file is read from the statement's media
    };
    void claimServiceExecutables() {
        for (std::size_t n = 0; n < payload_.statementCount(); ++n) {
            if (payload_.isCommented(n) || commandId(payload_.statementNames[n]) != CommandId::InstallService) continue;
            const std::string header = commandHeader(payload_, n);
            if (header.empty()) continue;
            const std::string executable = param(n, params::InstallService::kExecutable);
            const std::size_t slash = executable.rfind('\\');
            if (slash == std::string::npos || slash + 1 == executable.size())
                fail(n, "the executable must be a destination folder, a backslash and a file name: " + executable);
            Service service{n, header, folderKey(executable.substr(0, slash)), executable.substr(slash + 1), {}, {}, {}, false};
            if (std::any_of(services_.begin(), services_.end(), [&](const Service& s) {
                    return s.folder == service.folder && text::equalsIgnoreCase(s.fileName, service.fileName);
                }))
                fail(n, "another service already installs the executable " + executable);
            services_.push_back(std::move(service));
        }
    }

    // The service's component: its executable as the key path (the system starts that file),
    // installed when both the service's statement and the files' statement ran.
    void serviceComponent(const Service& s) {
        using P = params::InstallService;
        const std::size_t n = s.statement;
        if (s.filesHeader.empty())
            fail(n, "the executable " + param(n, P::kExecutable) +
                        " is not a file of an Install Files statement with that destination");
        const std::string& h = s.header;
        const std::string p = "P" + h + "_";
        component(h, s.directory, placeFile("F" + h + "_1", h, s.file, s.fromMedia));
        const auto number = [&](std::size_t k, std::int32_t absent) {
            const std::string stored = param(n, k);
            if (stored.empty()) return absent;
            const auto value = parseInt32(stored);
            if (!value) fail(n, std::string(P::kNames[k - 1]) + " must be a number: " + stored);
            return *value;
        };
        // Own process, started on demand, normal error control unless the statement says otherwise.
        const std::int32_t type = number(P::kServiceType, 0x10) | (ParseBool(param(n, P::kInteractive)) ? 0x100 : 0);
        const std::int32_t errorControl = number(P::kErrorControl, 1) | (ParseBool(param(n, P::kVital)) ? 0x8000 : 0);
        // A list fixed in the project is written in the package's own form; one the script
        // computes is the exported property, which the engine turns into that form before the run.
        const std::string dependencies = param(n, P::kDependencies);
        const std::string dependencyColumn =
            dependencies.find('$') != std::string::npos ? "[" + p + "5]" : msi::ServiceDependencyColumn(dependencies, "~");
        serviceInstalls_.push_back("V" + h + "\t[" + p + "1]\t" + exportedOrNull(param(n, P::kDisplayName), p + "2") + "\t" +
                                   std::to_string(type) + "\t" + std::to_string(number(P::kStartType, 3)) + "\t" +
                                   std::to_string(errorControl) + "\t" + exportedOrNull(param(n, P::kLoadOrderGroup), p + "4") +
                                   "\t" + dependencyColumn + "\t" + exportedOrNull(param(n, P::kAccount), p + "6") + "\t" +
                                   exportedOrNull(param(n, P::kPassword), p + "7") + "\t" +
                                   exportedOrNull(param(n, P::kArguments), p + "8") + "\tC" + h + "\t" +
                                   exportedOrNull(param(n, P::kDescription), p + "3"));
        // Removing the product stops and deletes the service it installed.
        serviceControls_.push_back("X" + h + "\t[" + p + "1]\t" + std::to_string(0x20 | 0x80) + "\t\t1\tC" + h);
    }

    // A single file of the project (relative to its folder).
    std::string projectFile(std::size_t n, const std::string& name) const {
        if (name.empty()) fail(n, "a file of the project is needed");
        fs::path path = name;
        if (path.is_relative() && !project_.inputs.baseDir.empty()) path = fs::path(project_.inputs.baseDir) / path;
        if (!fs::is_regular_file(path)) fail(n, "file not found: " + path.string());
        return fs::absolute(path).string();
    }

    // wixl finds files relative to the folder of its source.
    std::string sourcePath(const std::string& file) const {
        return sourceRoot_.empty() ? file : fs::relative(file, fs::absolute(sourceRoot_)).string();
    }

    std::vector<std::string> sourceFiles(std::size_t n, const std::string& source) const {
        if (source.empty()) return {};
        try {
            return installFilesSources(project_, source);
        } catch (const std::runtime_error& e) {
            fail(n, e.what());
        }
    }

    std::string wxs() const {
        std::string out = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
                          "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n";
        const std::string productCode = this->productCode();
        out += "<Product Id=\"" + productCode + "\" Name=\"" + xml(payload_.title) + "\" Language=\"1033\" Version=\"" +
               productVersion(payload_.version) + "\" Manufacturer=\"" + xml(payload_.company.empty() ? payload_.title : payload_.company) +
               "\" UpgradeCode=\"" + derivedGuid("upgrade" + text::upper(productCode)) + "\">\n";
        out += "<Package InstallerVersion=\"200\" Compressed=\"yes\" InstallScope=\"perMachine\"/>\n";
        out += "<Media Id=\"1\" Cabinet=\"product.cab\" EmbedCab=\"yes\"/>\n";
        std::vector<std::string> features;   // statement headers, in script order
        for (const auto& c : components_)
            if (std::find(features.begin(), features.end(), c.feature) == features.end()) features.push_back(c.feature);
        for (const std::string& h : features) out += "<Property Id=\"A" + h + "\" Value=\"FALSE\"/>\n";
        out += "<Directory Id=\"TARGETDIR\" Name=\"SourceDir\">\n";
        for (const auto& c : components_)
            if (c.directory == "TARGETDIR") out += componentXml(c);
        for (const auto& d : directories_) {
            out += "<Directory Id=\"" + d + "\" Name=\".\">\n";
            for (const auto& c : components_)
                if (c.directory == d) out += componentXml(c);
            for (const auto& chain : mediaFolders_) {
                if (chain.parent != d) continue;
                for (const auto& step : chain.steps) out += "<Directory Id=\"" + step.first + "\" Name=\".\">\n";
                for (const auto& c : components_)
                    if (c.directory == chain.steps.back().first) out += componentXml(c);
                for (std::size_t i = 0; i < chain.steps.size(); ++i) out += "</Directory>\n";
            }
            out += "</Directory>\n";
        }
        // A feature per statement, below the default install level: only the features the
        // engine names are installed.
        out += "</Directory>\n";
        for (const std::string& h : features) {
            out += "<Feature Id=\"" + msi::statementFeature(h) + "\" Level=\"" + std::to_string(kFeatureLevel) + "\">\n";
            for (const auto& c : components_)
                if (c.feature == h) out += "<ComponentRef Id=\"" + c.id + "\"/>\n";
            out += "</Feature>\n";
        }
        out += "</Product>\n</Wix>\n";
        return out;
    }

    struct Component {
        std::string id, guid;
        std::string feature;   // the header of the statement whose feature holds it
        std::string directory, body;
    };
    // Above the installer's default INSTALLLEVEL of 1: a run that names no feature installs none.
    static constexpr int kFeatureLevel = 2;

    // A chain of folders below an Install Files statement's destination whose targets are that
    // destination itself (".") and whose source names are the media, the header and the folder
    // ID: a file in the last one is read from SourceDir\<media>\<header>\<folder ID>\.
    struct MediaFolder {
        std::string parent;                                      // the destination's directory
        std::vector<std::pair<std::string, std::string>> steps;  // directory key, its source name
    };
    std::string mediaFolder(const std::string& h, const std::string& media, const std::string& id) {
        MediaFolder chain{"P" + h + "_1", {{"M" + h + "_1", media}, {"M" + h + "_2", h}, {"M" + h + "_3", id}}};
        mediaFolders_.push_back(chain);
        return chain.steps.back().first;
    }

    // A file in the cabinet (wixl's File element), or one read from the media: its row is added
    // after wixl has built the cabinet without it.
    // A file with a component of its own gets that component's row here as well (its GUID,
    // statement feature and folder); a service's executable joins the service's component.
    struct MediaFile {
        std::string id, component, file;
        bool ownComponent;
        std::string guid, feature, directory;
    };
    std::string placeFile(const std::string& id, const std::string& h, const std::string& file, bool fromMedia) {
        if (!fromMedia) return fileXml(id, file, true);
        mediaFiles_.push_back({id, "C" + h, file, false, {}, {}, {}});
        return {};
    }

    // The rows of the media files: uncompressed (read from the source folder) and vital, on a
    // disk of their own after the cabinet's files, with the real sizes; their folders' source
    // names; and SourceDir set from SRCDIR (the data folder the engine hands over) before costing.
    void mediaRows(std::vector<std::string>& queries) const {
        if (mediaFiles_.empty()) return;
        for (const auto& chain : mediaFolders_)
            for (const auto& [directory, source] : chain.steps)
                queries.push_back("UPDATE `Directory` SET `DefaultDir`='.:" + sqlText(source) + "' WHERE `Directory`='" + directory + "'");
        int sequence = packedFiles_;
        for (const auto& f : mediaFiles_) {
            const std::uintmax_t size = fs::file_size(f.file);
            if (size > 0x7FFFFFFF) throw ProjectError(0, "a package cannot describe a file of 2 GB or more: " + f.file);
            queries.push_back("INSERT INTO `File` (`File`,`Component_`,`FileName`,`FileSize`,`Attributes`,`Sequence`) VALUES ('" +
                              f.id + "','" + f.component + "','" + sqlText(fs::path(f.file).filename().string()) + "'," +
                              std::to_string(size) + "," + std::to_string(kUncompressedVital) + "," + std::to_string(++sequence) + ")");
            if (f.ownComponent) {
                queries.push_back("INSERT INTO `Component` (`Component`,`ComponentId`,`Directory_`,`Attributes`,`KeyPath`) VALUES ('" +
                                  f.component + "','" + f.guid + "','" + f.directory + "',0,'" + f.id + "')");
                queries.push_back("INSERT INTO `FeatureComponents` (`Feature_`,`Component_`) VALUES ('" + msi::statementFeature(f.feature) +
                                  "','" + f.component + "')");
            } else {
                queries.push_back("UPDATE `Component` SET `KeyPath`='" + f.id + "' WHERE `Component`='" + f.component + "'");
            }
        }
        queries.push_back("INSERT INTO `Media` (`DiskId`,`LastSequence`) VALUES (2," + std::to_string(sequence) + ")");
        // wixl sequences the file actions only for the files it was given.
        if (packedFiles_ == 0)
            for (const auto& [action, number] : {std::pair{"RemoveFiles", 3500}, std::pair{"InstallFiles", 4000}})
                queries.push_back("INSERT INTO `InstallExecuteSequence` (`Action`,`Sequence`) VALUES ('" + std::string(action) + "'," +
                                  std::to_string(number) + ")");
        queries.push_back("INSERT INTO `CustomAction` (`Action`,`Type`,`Source`,`Target`) VALUES ('SetSourceDir',51,'SourceDir','[SRCDIR]')");
        queries.push_back("INSERT INTO `InstallExecuteSequence` (`Action`,`Condition`,`Sequence`) VALUES ('SetSourceDir','SRCDIR',790)");
    }
    static constexpr int kUncompressedVital = 0x2000 | 0x200;
    static std::string componentXml(const Component& c) {
        return "<Component Id=\"" + c.id + "\" Guid=\"" + c.guid + "\">" + c.body + "</Component>\n";
    }

    static void addTable(PackageSource& out, const char* name, const std::string& head, const std::vector<std::string>& rows) {
        if (rows.empty()) return;
        std::string text = head;
        for (const auto& row : rows) text += row + "\n";
        out.tables.emplace_back(std::string(name) + ".idt", text);
    }

    const Project& project_;
    const SetupPayload& payload_;
    std::string sourceRoot_;
    std::vector<Component> components_;
    std::vector<std::string> directories_;
    std::set<std::string> fileKeys_;   // the files placed so far, by key
    std::vector<Service> services_;
    std::vector<std::string> serviceInstalls_, serviceControls_, odbcDrivers_, odbcDriverAttributes_, odbcSources_,
        odbcSourceAttributes_, assemblies_, assemblyNames_;
    std::vector<std::string> extraQueries_;
    std::vector<std::string> environment_, iniFiles_, removeFiles_, moveFiles_;
    std::vector<MediaFolder> mediaFolders_;
    std::vector<MediaFile> mediaFiles_;
    int packedFiles_ = 0;   // File elements given to wixl, numbered 1.. in the cabinet
};

} // namespace

std::string recordParameter(const SetupPayload& p, std::size_t n, std::size_t k) {
    const TextList& lines = p.statementParameters;
    const std::size_t at = n < p.statementIds.size() ? lines.indexOf(p.statementIds[n]) : TextList::npos;
    if (at == TextList::npos) return {};
    for (std::size_t i = 1; i <= k; ++i)
        if (at + i >= lines.size() || p.statementIds.indexOf(lines[at + i]) != TextList::npos) return {};
    return lines[at + k];
}

std::vector<std::string> installFilesSources(const Project& project, const std::string& source) {
    if (source.empty()) return {};
    std::string portable = source;   // a project may separate folders with \ or /
    std::replace(portable.begin(), portable.end(), '\\', '/');
    fs::path path = portable;
    if (path.is_relative() && !project.inputs.baseDir.empty()) path = fs::path(project.inputs.baseDir) / path;
    std::vector<std::string> files;
    if (fs::is_regular_file(path)) {
        files.push_back(fs::absolute(path).string());
    } else if (fs::is_directory(path)) {
        for (const auto& entry : fs::directory_iterator(path))
            if (entry.is_regular_file()) files.push_back(fs::absolute(entry.path()).string());
        std::sort(files.begin(), files.end());
    } else {
        throw std::runtime_error("files not found: " + path.string());
    }
    return files;
}

TextList componentSizes(const Project& project) {
    const SetupPayload& p = project.payload;
    const auto param = [&p](std::size_t n, std::size_t k) { return recordParameter(p, n, k); };
    const auto active = [&p](std::size_t n, CommandId command) {
        return commandId(p.statementNames[n]) == command && !(n < p.statementFlags.size() && p.statementFlags[n] == "C");
    };
    std::set<std::string> defined;
    for (std::size_t n = 0; n < p.statementNames.size(); ++n)
        if (active(n, CommandId::DefineComponent)) defined.insert(text::upper(param(n, params::DefineComponent::kComponent)));

    std::vector<std::pair<std::string, std::uintmax_t>> sizes;
    for (std::size_t n = 0; n < p.statementNames.size(); ++n) {
        if (!active(n, CommandId::InstallFiles)) continue;
        const std::string source = param(n, params::InstallFiles::kSource);
        if (source.empty()) continue;
        fs::path path = source;
        if (path.is_relative() && !project.inputs.baseDir.empty()) path = fs::path(project.inputs.baseDir) / path;
        std::error_code error;
        std::uintmax_t bytes = 0;
        if (fs::is_regular_file(path, error)) {
            bytes = fs::file_size(path, error);
        } else if (fs::is_directory(path, error)) {
            for (const auto& entry : fs::directory_iterator(path, error))
                if (entry.is_regular_file(error)) bytes += entry.file_size(error);
        }
        // Files of a component the script never defines count with everything else outside the
        // script's components.
        const std::string component = param(n, params::InstallFiles::kComponent);
        const std::string name = defined.count(text::upper(component)) ? component : std::string(kPredefinedComponent);
        auto found = std::find_if(sizes.begin(), sizes.end(),
                                  [&](const auto& entry) { return text::equalsIgnoreCase(entry.first, name); });
        if (found == sizes.end()) sizes.emplace_back(name, bytes);
        else found->second += bytes;
    }
    TextList out;
    for (const auto& [name, bytes] : sizes) {
        out.add(name);
        out.add(std::to_string(bytes));
    }
    return out;
}

PackageSource describePackage(const Project& project, const std::string& sourceRoot) {
    return PackageWriter(project, sourceRoot).describe();
}

void buildPackage(const Project& project, const std::string& msiPath, const std::string& workDir) {
    fs::create_directories(workDir);
    const PackageSource source = describePackage(project, workDir);
    const std::string wxsPath = (fs::path(workDir) / "package.wxs").string();
    writeFile(wxsPath, source.wxs);
    fs::remove(msiPath);
    if (runProgram({"wixl", "-o", msiPath, wxsPath}) != 0) throw std::runtime_error("wixl failed to build " + msiPath);
    // The package code is the project's revision code: the engine compares the installed
    // product's package code with it to tell maintenance from upgrade.
    const SetupPayload& p = project.payload;
    if (!p.revisionCode.empty() &&
        runProgram({"msibuild", msiPath, "-s", p.title, p.company.empty() ? p.title : p.company, "Intel;1033", p.revisionCode}) != 0)
        throw std::runtime_error("msibuild failed to set the package code of " + msiPath);
    std::vector<std::string> args = {"msibuild", msiPath};
    for (const auto& [name, text] : source.tables) {
        const std::string path = (fs::path(workDir) / name).string();
        writeFile(path, text);
        args.push_back("-i");
        args.push_back(path);
    }
    for (const auto& query : source.queries) {
        args.push_back("-q");
        args.push_back(query);
    }
    if (runProgram(args) != 0) throw std::runtime_error("msibuild failed to edit " + msiPath);
    // The intermediate files stay only when a step failed, for a look at what went wrong.
    fs::remove_all(workDir);
}

} // namespace velmora::builder
