// ahadmin_wrapper.dll: the IIS 7 library the engine carries in its resources and writes to the
// support folder on systems with IIS 7 or later. Its exports keep the engine's calls the same
// on every IIS: sites, virtual folders, application pools, settings and the site state, all on
// the configuration at MACHINE/WEBROOT/APPHOST.
//
// Every export works through IIS's own command-line tool, %windir%\system32\inetsrv\appcmd.exe,
// which reads and writes that configuration with IIS's schema checks and locking; the library
// builds the tool's command lines and reads its /text: and /xml output. It is self-contained
// (no engine code) and imports only kernel32.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Joins the system Windows folder with the tool's path and adds a backslash only when one is
// missing: "C:\Windows" gives "C:\Windows\system32\inetsrv\appcmd.exe", while a root such as "C:\"
// already ends with one.
std::string tool() {
    char windows[MAX_PATH] = {};
    const UINT n = GetSystemWindowsDirectoryA(windows, MAX_PATH);
    std::string folder(windows, n);
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder + "system32\\inetsrv\\appcmd.exe";
}

// An argument in double quotes; quotes inside it cannot be passed and are dropped.
std::string q(const std::string& text) {
    // For example, My "Site" becomes "My Site" with the quotes around it.
    std::string out = "\"";
    for (char c : text)
        if (c != '"') out += c;
    return out + "\"";
}

// Any nonzero flag gives "true".
std::string flagText(int flag) { return flag ? "true" : "false"; }

// Runs the tool with arguments, hidden, and collects what it writes. Its exit code, or -1 when
// it could not be started.
int run(const std::string& arguments, std::string* output = nullptr) {
    // The pipe's ends are inheritable so the child gets the write end. The read end is then made
    // non-inheritable, so the child holds no copy of it.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return -1;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    start.wShowWindow = SW_HIDE;
    start.hStdOutput = writeEnd;
    start.hStdError = writeEnd;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    // The tool's own path is quoted, so a Windows folder with spaces still names one program.
    std::string commandLine = q(tool()) + " " + arguments;
    const BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &start, &process);
    // The parent closes its copy of the write end at once. The pipe then reports its end only when
    // the child's copies close; with the parent's copy open, the read loop below would never end.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return -1;
    }
    std::string collected;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) collected.append(buffer, got);
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    // The code stays 1 if GetExitCodeProcess cannot read it.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (output) *output = collected;
    return static_cast<int>(code);
}

// Splits on '\n', trims trailing '\r' and spaces, and drops empty lines: "a \r\n\r\nb" gives "a"
// and "b".
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) out.push_back(line);
        start = end + 1;
    }
    return out;
}

// The tool's one-line answer to a listing; empty when it failed or listed nothing.
std::string single(const std::string& arguments) {
    std::string output;
    if (run(arguments, &output) != 0) return {};
    const auto all = lines(output);
    return all.empty() ? std::string() : all.front();
}

// For site 3 this runs "list site /id:3 /text:name". A site number no site has gives an empty
// name, which every caller treats as failure.
std::string siteName(int site) { return single("list site /id:" + std::to_string(site) + " /text:name"); }

// The location of a folder below a site: "Site/folder", or "Site/" for the root.
std::string location(const std::string& site, const std::string& folder) { return site + "/" + folder; }

// lstrcpynA copies at most size-1 characters and always ends the buffer with a terminator. A null
// buffer or a size of zero or less writes nothing.
void copyOut(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    lstrcpynA(buffer, text.c_str(), size);
}

// "/commit:apphost" stores the change in the server-level configuration rather than a folder's own
// configuration file. Returns the tool's exit code, which most callers below ignore.
int setSection(const std::string& where, const std::string& section, const std::string& settings) {
    return run("set config " + q(where) + " /section:" + section + " " + settings + " /commit:apphost");
}

// "seconds" as the hh:mm:ss of a time span setting.
std::string timeSpan(int seconds) {
    if (seconds < 0) seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// "&amp;" is replaced last, so "&amp;lt;" becomes "&lt;" and not "<". Each search resumes after
// the inserted text, so that text is never matched again.
std::string xmlUnescape(std::string text) {
    const std::pair<const char*, const char*> entities[] = {{"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"},
                                                             {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities)
        for (std::size_t at = 0; (at = text.find(entity, at)) != std::string::npos; at += std::strlen(plain))
            text.replace(at, std::strlen(entity), plain);
    return text;
}

// The value of the appSettings element named name at a location, as the tool's XML lists it.
bool appSetting(const std::string& where, const std::string& name, std::string& value) {
    std::string output;
    if (run("list config " + q(where) + " /section:appSettings /xml", &output) != 0) return false;
    const std::string key = "key=\"" + name + "\"";
    const std::size_t at = output.find(key);
    if (at == std::string::npos) return false;
    const std::size_t end = output.find('>', at);
    const std::size_t v = output.find("value=\"", at);
    if (v == std::string::npos || v > end) return false;
    const std::size_t close = output.find('"', v + 7);
    if (close == std::string::npos) return false;
    // The 7 is the length of value=" .
    value = xmlUnescape(output.substr(v + 7, close - v - 7));
    return true;
}

// The first site number no site has.
int freeSiteNumber() {
    std::string output;
    if (run("list site /text:id", &output) != 0) return -1;
    std::set<long> taken;
    for (const std::string& line : lines(output)) taken.insert(std::strtol(line.c_str(), nullptr, 10));
    int number = 1;
    while (taken.count(number)) ++number;
    return number;
}

// Splits on commas, drops every double quote and skips empty items, but keeps spaces: a.htm,
// "b.htm",,c gives "a.htm", " b.htm" and "c".
std::vector<std::string> commaList(const std::string& text) {
    std::vector<std::string> out;
    std::string item;
    for (char c : text) {
        if (c == ',') {
            if (!item.empty()) out.push_back(item);
            item.clear();
        } else if (c != '"') {
            item += c;
        }
    }
    if (!item.empty()) out.push_back(item);
    return out;
}

} // namespace

extern "C" {

__declspec(dllexport) int WINAPI CreateIISSite(const char* description, const char* siteNumber, const char* ip,
                                               const char* hostHeader, const char* port, const char* securePort,
                                               int connectionTimeout, int keepAlive, int logging, int asp, int executables,
                                               int unlimited, int extra, int maxConnections, int serverSize) {
    char* end = nullptr;
    long number = std::strtol(siteNumber, &end, 10);
    if (!*siteNumber || *end) number = freeSiteNumber();
    if (number <= 0) return 0;
    const std::string address = *ip ? ip : "*";
    std::string bindings = "http/" + address + ":" + port + ":" + hostHeader;
    if (*securePort) bindings += ",https/" + address + ":" + securePort + ":" + hostHeader;
    const std::string name = description;
    if (run("add site /name:" + q(name) + " /id:" + std::to_string(number) + " /bindings:" + q(bindings) +
            " /physicalPath:" + q("%systemdrive%\\inetpub\\wwwroot\\")) != 0)
        return 0;
    // The unlimited flag stores the largest 32-bit count; otherwise a negative maximum counts as
    // 0.
    const std::string limit = unlimited ? "4294967295" : std::to_string(maxConnections < 0 ? 0 : maxConnections);
    run("set site " + q(name) + " /limits.maxConnections:" + limit + " /limits.connectionTimeout:" +
        timeSpan(connectionTimeout) + " /logFile.enabled:" + flagText(logging));
    setSection(name, "system.webServer/httpProtocol", "/allowKeepAlive:" + flagText(keepAlive));
    setSection(name, "system.webServer/httpLogging",
               "/dontLog:" + flagText(!logging) + " /selectiveLogging:" + (logging ? "LogAll" : "LogSuccessful"));
    // ASP, executables, the extra flag and the server size have no settings of their own on
    // IIS 7: handlers and the request limits cover them.
    return 1;
}

// Finds the site's name from its number and creates the pool only when listing it fails. An empty
// folder sets the physical path and pool of the site's root. Otherwise the folder is added as an
// application; if that fails, the existing folder's path is set instead, and 0 comes back only
// when both fail.
__declspec(dllexport) int WINAPI CreateIISSiteFolder(const char* folder, int site, const char* physicalPath, int source,
                                                     int read, int write, int browse, int logVisits, int index,
                                                     int protection, int execute, int defaultDocument,
                                                     const char* defaultDocuments, const char* footer, int anonymous,
                                                     int integrated, int basic, const char* mimeTypes, const char* pool) {
    const std::string name = siteName(site);
    if (name.empty()) return 0;
    const std::string folderName = folder;
    const std::string poolName = pool;
    if (!poolName.empty() && run("list apppool " + q(poolName)) != 0)
        run("add apppool /name:" + q(poolName) + " /autoStart:true");
    const std::string where = location(name, folderName);
    if (folderName.empty()) {
        if (run("set vdir " + q(name + "/") + " /physicalPath:" + q(physicalPath)) != 0) return 0;
        if (!poolName.empty()) run("set app " + q(name + "/") + " /applicationPool:" + q(poolName));
    } else {
        std::string add = "add app /site.name:" + q(name) + " /path:" + q("/" + folderName) + " /physicalPath:" +
                          q(physicalPath);
        if (!poolName.empty()) add += " /applicationPool:" + q(poolName);
        if (run(add) != 0 && run("set vdir " + q(where + "/") + " /physicalPath:" + q(physicalPath)) != 0) return 0;
    }
    std::string policy;
    // execute 1 grants Script and 2 or more add Execute: read=1 with execute=2 gives
    // "Read,Script,Execute", and no rights give "None".
    const std::pair<bool, const char*> rights[] = {{read != 0, "Read"}, {write != 0, "Write"}, {source != 0, "Source"},
                                                   {execute > 0, "Script"}, {execute > 1, "Execute"}};
    for (const auto& [granted, right] : rights)
        if (granted) policy += (policy.empty() ? "" : ",") + std::string(right);
    setSection(where, "system.webServer/handlers", "/accessPolicy:" + q(policy.empty() ? "None" : policy));
    setSection(where, "system.webServer/httpLogging", "/dontLog:" + flagText(!logVisits));
    setSection(where, "system.webServer/directoryBrowse", "/enabled:" + flagText(browse));
    setSection(where, "system.webServer/defaultDocument", "/enabled:" + flagText(defaultDocument));
    // Each name adds an entry to the default-document list through the "/+" collection syntax.
    for (const std::string& file : commaList(defaultDocuments))
        setSection(where, "system.webServer/defaultDocument", "/+" + q("files.[value='" + file + "']"));
    const std::string footerText = footer;
    setSection(where, "system.webServer/staticContent",
               "/enableDocFooter:" + flagText(!footerText.empty()) + (footerText.empty() ? "" : " /defaultDocFooter:" + q(footerText)));
    // Each item is "extension=type", such as ".log=text/plain". An item without '=' adds its whole
    // text as the extension with an empty type.
    for (const std::string& entry : commaList(mimeTypes)) {
        const std::size_t equals = entry.find('=');
        const std::string extension = entry.substr(0, equals);
        const std::string type = equals == std::string::npos ? std::string() : entry.substr(equals + 1);
        setSection(where, "system.webServer/staticContent",
                   "/+" + q("[fileExtension='" + extension + "',mimeType='" + type + "']"));
    }
    setSection(where, "system.webServer/security/authentication/anonymousAuthentication", "/enabled:" + flagText(anonymous));
    setSection(where, "system.webServer/security/authentication/windowsAuthentication", "/enabled:" + flagText(integrated));
    setSection(where, "system.webServer/security/authentication/basicAuthentication", "/enabled:" + flagText(basic));
    // Content indexing and the isolation levels belong to IIS 6; on IIS 7 the pool isolates.
    return 1;
}

// Returns 1 only when the site exists and the tool deletes the application "Site/folder"; an empty
// folder names "Site/".
__declspec(dllexport) int WINAPI DeleteIISSiteFolder(int site, const char* folder) {
    const std::string name = siteName(site);
    return !name.empty() && run("delete app " + q(location(name, folder))) == 0;
}

__declspec(dllexport) int WINAPI DeleteIISSite(int site) {
    const std::string name = siteName(site);
    return !name.empty() && run("delete site " + q(name)) == 0;
}

// Actions 0 and 3 start the site, 1 and 2 stop it, and any other action returns 0 without running
// the tool.
__declspec(dllexport) int WINAPI ControlIISSite(int site, int action) {
    const std::string name = siteName(site);
    if (name.empty() || action < 0 || action > 3) return 0;
    // IIS 7 sites have no pause: pausing stops, continuing starts.
    const bool start = action == 0 || action == 3;
    return run(std::string(start ? "start" : "stop") + " site " + q(name)) == 0;
}

// The state text must match exactly. Any other text returns 0 and leaves *state untouched.
__declspec(dllexport) int WINAPI GetIISSiteState(int site, int* state) {
    const std::string name = siteName(site);
    if (name.empty()) return 0;
    // The state numbers of the metabase's ServerState.
    const std::pair<const char*, int> states[] = {{"Starting", 1}, {"Started", 2}, {"Stopping", 3}, {"Stopped", 4}};
    const std::string text = single("list site " + q(name) + " /text:state");
    for (const auto& [word, number] : states)
        if (text == word) {
            *state = number;
            return 1;
        }
    return 0;
}

// The buffer is emptied first, so a failed listing leaves it empty. Names are joined with
// "$NEWLINE$", as in "A$NEWLINE$B", and cut to fit the size.
__declspec(dllexport) int WINAPI GetIISSiteList(char* buffer, int size) {
    copyOut("", buffer, size);
    std::string output;
    if (run("list site /text:name", &output) != 0) return 0;
    std::string list;
    for (const std::string& line : lines(output)) list += (list.empty() ? "" : "$NEWLINE$") + line;
    copyOut(list, buffer, size);
    return 1;
}

// Reads the id from the first output line; a line that is not a number still returns 1 with
// *number set to 0.
__declspec(dllexport) int WINAPI GetIISSiteIndex(const char* description, int* number) {
    const std::string id = single("list site " + q(description) + " /text:id");
    if (id.empty()) return 0;
    *number = static_cast<int>(std::strtol(id.c_str(), nullptr, 10));
    return 1;
}

// On failure the buffer gets the text "IISProperty not found" and the result is 0.
__declspec(dllexport) int WINAPI GetIISProperty(int site, const char* folder, const char* name, char* buffer, int size) {
    copyOut("", buffer, size);
    const std::string siteText = siteName(site);
    std::string value;
    if (siteText.empty() || !appSetting(location(siteText, folder), name, value)) {
        copyOut("IISProperty not found", buffer, size);
        return 0;
    }
    copyOut(value, buffer, size);
    return 1;
}

// Changes only a key that already exists at that location: a missing key, or a site number with no
// site, returns 0 without writing.
__declspec(dllexport) int WINAPI SetIISProperty(int site, const char* folder, const char* name, const char* value) {
    const std::string siteText = siteName(site);
    std::string current;
    const std::string where = location(siteText, folder);
    if (siteText.empty() || !appSetting(where, name, current)) return 0;   // IISProperty not found
    return run("set config " + q(where) + " /section:appSettings /[key='" + std::string(name) + "'].value:" + q(value)) == 0;
}

// Returns 1 even when the tool fails, and the buffer then holds empty text.
__declspec(dllexport) int WINAPI GetIISAnonUser(char* buffer, int size) {
    copyOut(single("list config /section:system.webServer/security/authentication/anonymousAuthentication /text:userName"),
            buffer, size);
    return 1;
}

// Returns 0 when the site listing fails, because the number is then -1.
__declspec(dllexport) int WINAPI GetIISUniqueAccountID(int* number) {
    *number = freeSiteNumber();
    return *number > 0;
}

} // extern "C"
