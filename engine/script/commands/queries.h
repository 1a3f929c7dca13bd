// The rules of the system query commands that do not need the system: the settings and folder
// tables, version comparison, the OS names, the registry markers, the service state names, the
// "|" file list, the Find All Files walk and the text reader that keeps one file open across
// statements. The handlers (commands.h) combine them with SystemInfo and QueryPlatform.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform_switches.h"
#include "platform/system_info.h"
#include "script/commands/queries_platform.h"

namespace velmora::platform {
class RedirectionScope;
}

namespace velmora::commands::queries {

// major, minor, build, revision.
using Version = std::array<std::uint32_t, 4>;

Version versionOf(const platform::FileVersion& file);
// Part by part as unsigned numbers: a >= b, deciding at the first part that differs.
bool versionAtLeast(const Version& a, const Version& b);
// Strictly greater: a > b (equal versions are not newer).
bool versionNewer(const Version& a, const Version& b);
// A version text of Check File Version: up to four dot-separated numbers, missing parts 0, a
// last part that is not a number 0; a part that is not a number but is followed by a dot raises
// the conversion error (ScriptError).
Version parseCheckedVersion(std::string_view text);
// A version text read from the registry: every part that is not a number counts as 0.
Version parseLooseVersion(std::string_view text);

// The name "Get OS or SP Level" gives a version: "NT4", "2000", "XP", "2003", "2008"/"VISTA",
// "95", "98", "98SE", "ME", else "UNKNOWN".
std::string osName(const platform::OsVersion& version, bool serverEdition);

// "STOPPED", "STARTING", ... "PAUSED"; "NOTINSTALLED" for no state or any other value.
std::string serviceStateName(std::optional<std::uint32_t> state);

// Check Registry's text of a value: the value, or one of the markers "NO$KEY", "NO$VALUE",
// "READ$ERROR", "BINARY$VALUE", "UNKNOWN$TYPE".
std::string registryMarkerText(const RegistryValue& value);
// Read Registry's: the same with every marker turned into the empty text.
std::string registryValueText(const RegistryValue& value);

// The list as one text: items joined by "|", an item holding a space, a control character, a
// double quote or "|" written between double quotes (inner quotes doubled); a list of one empty
// item is "\"\"", an empty list the empty text.
std::string fileListText(const std::vector<std::string>& items);

// What the settings and folders are answered from. view is the registry view selected for the
// command; files maps the paths of files the answers read (redirection).
struct QuerySources {
    const platform::SystemInfo& system;
    const QueryPlatform& queries;
    const platform::PlatformSwitches& switches;
    const platform::RedirectionScope& files;
};

// Get System Settings for index 0-77 (text or "TRUE"/"FALSE"); other indexes give "".
std::string systemSetting(const QuerySources& sources, std::int32_t index);
// Get Folder Location for index 0-27 with or without the all-users variant: a folder ending in
// a backslash, or "" when this system has no such folder (or for other indexes).
std::string folderLocation(const QuerySources& sources, std::int32_t index, bool allUsers);

// The walk of Find All Files over the folder and pattern of mask, with progress and stop.
struct FileSearchHooks {
    std::function<std::optional<std::vector<FolderEntry>>(const std::string& mask)> list;
    // SetWorkerProgress(text, minimum, maximum, position).
    std::function<void(const std::string&, std::int64_t, std::int64_t, std::int64_t)> progress;
    std::function<bool()> stopRequested;
};
// Per folder: each sub-folder's walk (recurse) and then the sub-folder itself (includeFolders),
// then the folder's files matching the pattern. counter steps (modulo 101) once per folder.
std::vector<std::string> searchFileTree(const std::string& mask, bool recurse, bool includeFolders,
                                        const FileSearchHooks& hooks, unsigned& counter);

// The one text file "Read from Text File" keeps open between statements. "Write to Text File"
// releases it when it writes the same file, so that the next read starts at the first line.
class TextReader {
public:
    enum class Mode { Line, All };
    struct Read {
        bool opened = false;               // false: the file could not be opened
        std::optional<std::string> text;   // none when the file was already at its end
        bool atEnd = true;
    };

    // Reads the next line (or all remaining lines joined by "$NEWLINE$") of file, opening it
    // first when it is not the file held (names compared ignoring letter case). At the end the
    // file is closed, so the next read of it starts again at the first line.
    Read next(const std::string& file, Mode mode);
    // Closes the file when it is the one held.
    void release(const std::string& file);
    const std::string& heldFile() const { return name_; }

private:
    // A C stream rather than std::ifstream: the iostreams would pull the C++ locale machinery
    // into the engine image for this one reader.
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    bool atEnd();
    void close();

    std::string name_;
    std::unique_ptr<std::FILE, FileCloser> file_;
};

} // namespace velmora::commands::queries
