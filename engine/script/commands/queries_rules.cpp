// The query commands' tables and rules that need no system of their own: the 78 settings, the
// 28 folders, versions, OS names, registry markers, the "|" list, the file search walk and the
// text reader.
#include "script/commands/queries.h"

#include "core/integers.h"
#include "core/text.h"
#include "platform/file_utils.h"
#include "platform/redirection.h"
#include "state/variables.h"

namespace velmora::commands::queries {
namespace {

using platform::BuiltinGroup;
using platform::OsVersion;

// Bytes per megabyte for the memory thresholds of settings 1-7.
constexpr std::uint64_t kMegabyte = 1048576;

// Splits at every dot and keeps empty parts: "1..2." gives "1", "", "2" and "". A text without a
// dot gives one part, the whole text, so "" gives one empty part.
std::vector<std::string_view> splitAtDots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// The conversion keeps the low 32 bits, so -1 becomes 4294967295 and 4294967296 becomes 0.
std::uint32_t unsignedPart(std::int64_t value) { return static_cast<std::uint32_t>(value); }

// --- Get System Settings ---

// Internet Explorer thresholds of settings 37-52, compared with the version of shdocvw.dll.
constexpr Version kInternetExplorer[] = {
    {6, 0, 2800, 1106}, {6, 0, 2600, 0},    {5, 5, 4807, 2300}, {5, 5, 4522, 1800},
    {5, 5, 4134, 100},  {5, 0, 3502, 5400}, {5, 0, 3314, 2100}, {5, 0, 2919, 6307},
    {5, 0, 2014, 213},  {4, 72, 3612, 1707}, {4, 72, 3110, 3},  {4, 72, 2106, 7},
    {4, 71, 1712, 5},   {4, 70, 1300, 0},   {4, 70, 1215, 0},   {4, 70, 1155, 0},
};
// Setting 72 compares the version text that SystemInfo reports against this threshold, not the
// file version of shdocvw.dll.
constexpr Version kInternetExplorer7 = {7, 0, 5730, 11};

// IIS thresholds of settings 53-58 as major × 10 + minor; setting 73 is IIS 7.0.
constexpr unsigned kIis[] = {60, 51, 50, 40, 30, 20};
constexpr unsigned kIis7 = 70;

// OS version thresholds of settings 19-26 (major, minor).
struct MajorMinor {
    unsigned major, minor;
};
constexpr MajorMinor kOsVersions[] = {{4, 0}, {4, 10}, {4, 11}, {4, 90}, {4, 0}, {5, 0}, {5, 1}, {5, 2}};

// Screen thresholds of settings 8-12 (width × height).
constexpr MajorMinor kScreens[] = {{800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}, {1920, 1440}};

// Asks registryAccessView for the default view with this process's bitness. The IIS, web root and
// Quick Launch reads use it instead of the command's selected view (switches.registryView).
std::uint32_t viewlessAccess(const platform::SystemInfo& system) {
    return platform::registryAccessView(platform::kRegistryViewDefault, system.is64BitProcess());
}

// IIS's MajorVersion × 10 + MinorVersion; nullopt when the key or either number cannot be read.
std::optional<unsigned> iisVersion(const QuerySources& s) {
    const std::uint32_t access = viewlessAccess(s.system);
    constexpr const char* kKey = "SOFTWARE\\Microsoft\\INetStp";
    const RegistryValue major = s.queries.readRegistry(RegistryRoot::LocalMachine, kKey, "MajorVersion", access);
    const RegistryValue minor = s.queries.readRegistry(RegistryRoot::LocalMachine, kKey, "MinorVersion", access);
    // Both values must be read and be numbers; otherwise there is no version and every IIS setting
    // is FALSE.
    for (const RegistryValue* v : {&major, &minor})
        if (v->status != RegistryReadStatus::Read || v->kind != RegistryValueKind::Number) return std::nullopt;
    // IIS 5.1 gives 5 × 10 + 1 = 51, which meets kIis's 51 and 50 but not 60.
    return static_cast<unsigned>(major.number) * 10 + static_cast<unsigned>(minor.number);
}

bool iisAtLeast(const QuerySources& s, unsigned threshold) {
    const auto version = iisVersion(s);
    return version && *version >= threshold;
}

Version internetExplorerFileVersion(const QuerySources& s) {
    // The path of shdocvw.dll in the system folder goes through the redirection scope before its
    // file version is read.
    return versionOf(s.system.fileVersion(s.files.path(s.system.systemFolder() + "shdocvw.dll")));
}

// Checks the groups from most to least privileged and answers the first one the user is in;
// "ERROR" when there is none.
std::string accountLevel(const platform::SystemInfo& system) {
    if (system.isInGroup(BuiltinGroup::Administrators)) return "ADMIN";
    if (system.isInGroup(BuiltinGroup::PowerUsers)) return "POWER";
    if (system.isInGroup(BuiltinGroup::Users)) return "USER";
    if (system.isInGroup(BuiltinGroup::Guests)) return "GUEST";
    return "ERROR";
}

// The settings that answer with text; nullopt for every other index, which then becomes a
// TRUE/FALSE flag.
std::optional<std::string> settingText(const QuerySources& s, std::int32_t index) {
    const platform::SystemInfo& sys = s.system;
    switch (index) {
    case 33: return text::decimal(sys.osLanguage().id);
    case 34: return sys.osLanguage().name;
    case 35: return sys.registeredOwner(s.switches.registryView).owner;
    case 36: return sys.registeredOwner(s.switches.registryView).organization;
    case 60: return sys.userAccount().name;
    case 61: return sys.computerName();
    case 62: return sys.userAccount().domain;
    case 63: return accountLevel(sys);
    case 64: return text::decimal(sys.screenDpi());
    case 75: return sys.nativeArchitecture();
    default: return std::nullopt;
    }
}

bool settingFlag(const QuerySources& s, std::int32_t index) {
    const platform::SystemInfo& sys = s.system;
    const OsVersion os = sys.osVersion();
    if (index == 0) return sys.isMemberOfGroup(static_cast<unsigned>(BuiltinGroup::Administrators));
    if (index >= 1 && index <= 7) {
        // Index 3 gives (16 << 3) - 2 = 126 megabytes, so it needs at least 126 × 1048576 bytes of
        // physical memory.
        const std::uint64_t megabytes = (std::uint64_t{16} << index) - 2;   // 30, 62, ..., 2046
        return sys.memoryStatus().totalPhysical >= megabytes * kMegabyte;
    }
    if (index >= 8 && index <= 12) {
        // A rotated screen passes too.
        const auto [w, h] = kScreens[index - 8];
        const platform::ScreenSize screen = sys.screenSize();
        const auto fits = [](int a, int b, unsigned minA, unsigned minB) {
            return a >= 0 && b >= 0 && static_cast<unsigned>(a) >= minA && static_cast<unsigned>(b) >= minB;
        };
        // Index 9 needs 1024 × 768; a screen of 768 × 1024 passes through the swapped check.
        return fits(screen.width, screen.height, w, h) || fits(screen.height, screen.width, w, h);
    }
    // Index 13 needs 8 bits per pixel, 14 needs 16, 15 needs 24 and 16 needs 32.
    if (index >= 13 && index <= 16) return sys.colourDepth().bitsPerPixel >= 8 * (index - 12);
    if (index == 17) return !os.nt;
    if (index == 18) return os.nt;
    if (index >= 19 && index <= 26) return os.atLeast(kOsVersions[index - 19].major, kOsVersions[index - 19].minor);
    // Index 27 needs service pack 1, up to index 32, which needs service pack 6.
    if (index >= 27 && index <= 32) return os.servicePack >= static_cast<unsigned>(index - 26);
    if (index >= 37 && index <= 52) return versionAtLeast(internetExplorerFileVersion(s), kInternetExplorer[index - 37]);
    if (index >= 53 && index <= 58) return iisAtLeast(s, kIis[index - 53]);
    switch (index) {
    case 65: return sys.is64BitWindows();
    case 66: return sys.systemMetric(86) != 0;
    case 67: return sys.systemMetric(87) != 0;
    case 68: return sys.isServerEdition();
    case 69: return os.atLeast(6, 0);
    case 70: return sys.inVMware();
    case 71: return sys.inVirtualPC();
    case 72: {
        const std::string version = sys.internetExplorerVersion();
        return !version.empty() && versionAtLeast(parseLooseVersion(version), kInternetExplorer7);
    }
    case 73: return iisAtLeast(s, kIis7);
    case 74: return !sys.inVMware() && !sys.inVirtualPC();
    // Server edition, version 6.0 or later and at least service pack 1: like osName's "2008" test,
    // but with 6.0 as a minimum rather than an exact match.
    case 76: return sys.isServerEdition() && os.atLeast(6, 0) && os.servicePack >= 1;
    case 77: return sys.isElevated();
    default: return false;
    }
}

// --- Get Folder Location ---

enum class FolderSource : std::uint8_t { Shell, Boot, CdRom, System, Windows, QuickLaunch, WebRoot };

// One row per Get Folder Location index: where the folder comes from and, for shell rows, the
// folder numbers passed to specialFolder.
struct FolderRow {
    FolderSource source;
    int csidl = -1;         // Shell: the shell folder of the current user
    int commonCsidl = -1;   // Shell: the all-users variant (-1: the same folder)
};

constexpr FolderRow shell(int csidl, int common = -1) { return {FolderSource::Shell, csidl, common}; }

constexpr FolderRow kFolders[] = {
    shell(32),                       // 0 internet cache
    shell(33),                       // 1 cookies
    shell(5, 46),                    // 2 documents
    shell(6, 31),                    // 3 favorites
    shell(13, 53),                   // 4 music
    shell(39, 54),                   // 5 pictures
    shell(14, 55),                   // 6 video
    shell(19),                       // 7 network neighbourhood
    shell(27),                       // 8 printers
    {FolderSource::Boot},            // 9
    {FolderSource::CdRom},           // 10
    shell(48, 47),                   // 11 administrative tools
    shell(11, 22),                   // 12 start menu
    shell(7, 24),                    // 13 startup
    shell(2, 23),                    // 14 programs
    shell(26, 35),                   // 15 application data
    shell(59),                       // 16 CD burning area
    shell(0, 25),                    // 17 desktop
    shell(20),                       // 18 fonts
    shell(40, 62),                   // 19 profile / profiles
    shell(38, 43),                   // 20 program files / common files
    shell(8),                        // 21 recent
    shell(9),                        // 22 send to
    {FolderSource::System},          // 23
    shell(21),                       // 24 templates
    {FolderSource::Windows},         // 25
    {FolderSource::QuickLaunch},     // 26
    {FolderSource::WebRoot},         // 27
};
static_assert(std::size(kFolders) == 28);

std::string beforeFirstComma(const std::string& text) { return text.substr(0, text.find(',')); }

std::string webRoot(const QuerySources& s) {
    const std::uint32_t access = viewlessAccess(s.system);
    const std::string stored =
        s.queries.readRegistry(RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\InetStp", "PathWWWRoot", access).textOrEmpty();
    // The stored path is expanded only when present, so an absent value leaves root empty for the
    // fallbacks below.
    std::string root = stored.empty() ? std::string() : s.queries.expandEnvironment(stored);
    constexpr const char* kVirtualRoots = "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots\\";
    // Tries the "/" value and then "/,", stopping at the first that yields a non-empty path; each
    // value's text is cut at its first comma.
    for (const char* name : {"/", "/,"}) {
        if (!root.empty()) break;
        root = beforeFirstComma(s.queries.readRegistry(RegistryRoot::LocalMachine, kVirtualRoots, name, access).textOrEmpty());
    }
    return platform::addTrailingBackslash(root);
}

std::string quickLaunch(const QuerySources& s) {
    const std::string appData =
        s.queries
            .readRegistry(RegistryRoot::CurrentUser, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\",
                          "AppData", viewlessAccess(s.system))
            .textOrEmpty();
    // Without an AppData value there is no Quick Launch folder, and the answer is empty.
    if (appData.empty()) return {};
    return platform::addTrailingBackslash(appData) + "Microsoft\\Internet Explorer\\Quick Launch\\";
}

std::string systemFolderOfMode(const QuerySources& s) {
    // A 32-bit view on 64-bit Windows answers with the 32-bit system folder when SystemInfo has
    // one, and otherwise with the ordinary system folder.
    if (s.system.is64BitWindows() && !s.switches.on64BitSide()) {
        std::string folder = s.system.system32BitFolder();
        if (!folder.empty()) return folder;
    }
    return s.system.systemFolder();
}

} // namespace

Version versionOf(const platform::FileVersion& file) { return {file.major, file.minor, file.build, file.revision}; }

// Decides at the first part that differs: 6.0.2800.1106 against 6.0.2600.0 is true at the build,
// since 2800 > 2600. Equal versions are true.
bool versionAtLeast(const Version& a, const Version& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return a[i] > b[i];
    return true;
}

bool versionNewer(const Version& a, const Version& b) { return a != b && versionAtLeast(a, b); }

Version parseCheckedVersion(std::string_view text) {
    const auto parts = splitAtDots(text);
    Version v{};
    // At most four parts are read, and a part counts as last only when it is the last of all: in
    // "1.2.3.4.5" the fourth part goes through toInt64 and the fifth is ignored.
    for (std::size_t i = 0; i < parts.size() && i < v.size(); ++i) {
        const bool last = i + 1 == parts.size();
        v[i] = last ? unsignedPart(parseInt64(parts[i]).value_or(0)) : unsignedPart(toInt64(parts[i]));
    }
    return v;
}

Version parseLooseVersion(std::string_view text) {
    const auto parts = splitAtDots(text);
    Version v{};
    // Every part falls back to 0, so "6.x.2900" gives 6.0.2900.0.
    for (std::size_t i = 0; i < parts.size() && i < v.size(); ++i) v[i] = unsignedPart(parseInt64(parts[i]).value_or(0));
    return v;
}

std::string osName(const OsVersion& v, bool serverEdition) {
    const auto is = [&](unsigned major, unsigned minor) { return v.major == major && v.minor == minor; };
    if (v.nt) {
        if (is(4, 0)) return "NT4";
        if (is(5, 0)) return "2000";
        if (is(5, 1)) return "XP";
        if (is(5, 2)) return "2003";
        // Version 6.0 is "2008" only with a service pack and a server edition; otherwise it is
        // "VISTA".
        if (is(6, 0)) return v.servicePack >= 1 && serverEdition ? "2008" : "VISTA";
        return "UNKNOWN";
    }
    if (is(4, 0)) return "95";
    if (is(4, 10)) return "98";
    if (is(4, 11)) return "98SE";
    if (is(4, 90)) return "ME";
    return "UNKNOWN";
}

std::string serviceStateName(std::optional<std::uint32_t> state) {
    static constexpr const char* kNames[] = {"STOPPED", "STARTING", "STOPPING", "RUNNING",
                                             "CONTINUE_PENDING", "PAUSE_PENDING", "PAUSED"};
    // States 1 to 7 map to the names in order, so 4 gives "RUNNING". A state of 0, any value above
    // 7 and no state give "NOTINSTALLED".
    if (!state || *state < 1 || *state > std::size(kNames)) return "NOTINSTALLED";
    return kNames[*state - 1];
}

std::string registryMarkerText(const RegistryValue& value) {
    switch (value.status) {
    case RegistryReadStatus::NoKey: return "NO$KEY";
    case RegistryReadStatus::NoValue: return "NO$VALUE";
    case RegistryReadStatus::ReadError: return "READ$ERROR";
    case RegistryReadStatus::Read: break;
    }
    switch (value.kind) {
    case RegistryValueKind::Text: return value.text;
    case RegistryValueKind::Number: return text::decimal(value.number);
    case RegistryValueKind::Binary: return "BINARY$VALUE";
    case RegistryValueKind::Other: break;
    }
    return "UNKNOWN$TYPE";
}

std::string registryValueText(const RegistryValue& value) {
    // Covers every case in which registryMarkerText would answer with a marker; text and numbers
    // pass through unchanged.
    const bool marker = value.status != RegistryReadStatus::Read || value.kind == RegistryValueKind::Binary ||
                        value.kind == RegistryValueKind::Other;
    return marker ? std::string() : registryMarkerText(value);
}

std::string fileListText(const std::vector<std::string>& items) {
    // A single empty item is quoted so the result is not mistaken for an empty list. An empty item
    // among others is written as nothing, so {"", "a"} gives "|a".
    if (items.size() == 1 && items.front().empty()) return "\"\"";
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += '|';
        const std::string& item = items[i];
        bool quote = false;
        for (const char c : item)
            if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '|') quote = true;
        if (!quote) {
            out += item;
            continue;
        }
        out += '"';
        for (const char c : item) {
            // Inner quotes are doubled: x"y becomes "x""y".
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

std::string systemSetting(const QuerySources& sources, std::int32_t index) {
    // Every index outside 0-77 gives the empty text, not FALSE.
    if (index < 0 || index > 77) return {};
    if (auto text = settingText(sources, index)) return *text;
    return BoolText(settingFlag(sources, index));
}

std::string folderLocation(const QuerySources& s, std::int32_t index, bool allUsers) {
    if (index < 0 || index >= static_cast<std::int32_t>(std::size(kFolders))) return {};
    const FolderRow& row = kFolders[index];
    switch (row.source) {
    case FolderSource::Shell: {
        // The all-users variant applies only where the row has one, so index 2 with allUsers asks
        // for 46 while index 0 still asks for 32; rows that are not shell rows ignore allUsers.
        const int csidl = allUsers && row.commonCsidl >= 0 ? row.commonCsidl : row.csidl;
        return s.system.specialFolder(csidl, s.switches.registryView);
    }
    case FolderSource::Boot: return s.system.bootFolder(s.switches.registryView);
    case FolderSource::CdRom: return s.system.firstCdRomDrive();
    case FolderSource::System: return systemFolderOfMode(s);
    case FolderSource::Windows: return s.system.windowsFolder();
    case FolderSource::QuickLaunch: return quickLaunch(s);
    case FolderSource::WebRoot: return webRoot(s);
    }
    return {};
}

namespace {

void walkFolder(const std::string& folder, const std::string& pattern, bool recurse, bool includeFolders,
                const FileSearchHooks& hooks, unsigned& counter, std::vector<std::string>& out) {
    // The counter wraps from 100 to 0 and is shared by the whole walk, so each folder visited
    // moves the progress position by one.
    counter = (counter + 1) % 101;
    hooks.progress("$IGNORE$", 0, 100, counter);
    // Sub-folders come from a "*.*" listing rather than the pattern, so the walk also enters
    // folders whose names do not match.
    const auto entries = hooks.list(folder + "*.*");
    // A folder that cannot be listed gives neither sub-folders nor files.
    if (!entries) return;
    for (const FolderEntry& entry : *entries) {
        if (!entry.folder) continue;
        const std::string sub = folder + entry.name;
        if (recurse) {
            walkFolder(sub + "\\", pattern, true, includeFolders, hooks, counter, out);
            // A stop ends this folder's walk at once, and out keeps what it already holds.
            if (hooks.stopRequested()) return;
        }
        if (includeFolders) out.push_back(sub);
    }
    const auto matches = hooks.list(folder + pattern);
    if (!matches) return;
    for (const FolderEntry& entry : *matches) {
        if (entry.folder) continue;
        // Stop is checked before each file, so a stop after the last file leaves this folder's
        // list complete.
        if (hooks.stopRequested()) return;
        const std::string path = folder + entry.name;
        hooks.progress(path, 0, 0, -1);
        out.push_back(path);
    }
}

} // namespace

std::vector<std::string> searchFileTree(const std::string& mask, bool recurse, bool includeFolders,
                                        const FileSearchHooks& hooks, unsigned& counter) {
    std::vector<std::string> out;
    // The mask splits into a folder part and a file name part. walkFolder joins the folder
    // straight onto entry names and adds "\\" itself only for sub-folders.
    walkFolder(platform::folderPart(mask), platform::fileNamePart(mask), recurse, includeFolders, hooks, counter, out);
    return out;
}

// --- the text reader ---

TextReader::Read TextReader::next(const std::string& file, Mode mode) {
    // A different file, compared ignoring case, or no held file makes it open file afresh. The
    // held file is closed first, so a failed open leaves nothing held.
    if (!text::equalsIgnoreCase(file, name_) || name_.empty()) {
        close();
        file_.reset(std::fopen(file.c_str(), "rb"));
        if (!file_) return {false, std::nullopt, true};
        name_ = file;
    }
    Read read{true, std::nullopt, false};
    if (!atEnd()) {
        std::string text;
        std::string line;
        do {
            line.clear();
            // Reads byte by byte up to "\n" or the end of the file; the "\n" is consumed but not
            // kept.
            for (int c; (c = std::getc(file_.get())) != EOF && c != '\n';) line += static_cast<char>(c);
            // One "\r" before the "\n" is dropped, so "a\r\n" and "a\n" both give "a".
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The separator goes only between lines, because read.text is still empty before the
            // first line is added.
            if (read.text) text += "$NEWLINE$";
            text += line;
            read.text = text;
        } while (mode == Mode::All && !atEnd());
    }
    // With "a\nb\n", the first read gives "a". The second gives "b" and finds the end, since
    // nothing follows the final "\n". An empty file gives no text and the end.
    read.atEnd = atEnd();
    // Closing at the end clears the held name, so the next read of the same file reopens it at the
    // first line.
    if (read.atEnd) close();
    return read;
}

void TextReader::release(const std::string& file) {
    if (!name_.empty() && text::equalsIgnoreCase(file, name_)) close();
}

bool TextReader::atEnd() {
    // Peeks one byte and pushes it back, so the next line read still starts with it.
    const int c = std::getc(file_.get());
    if (c == EOF) return true;
    std::ungetc(c, file_.get());
    return false;
}

void TextReader::close() {
    // Resetting runs FileCloser, which closes the stream; clearing the name makes the next read
    // open the file again.
    file_.reset();
    name_.clear();
}

} // namespace velmora::commands::queries
