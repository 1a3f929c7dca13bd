// velmora-fake-tool: stands in for a system tool the tests cannot have (the .NET Framework's
// ngen, installutil, regasm and aspnet_regiis under Wine). It appends its file name, the
// current folder and its command line's arguments to tool-calls.log in the folder named by
// VELMORA_FAKE_TOOL_LOG, and ends with the number in that folder's "<file name>.exit" (0 when
// there is none).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main() {
    char buffer[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("VELMORA_FAKE_TOOL_LOG", buffer, MAX_PATH)) return 98;
    std::string folder(buffer);
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    std::string self(buffer);
    const std::size_t slash = self.find_last_of('\\');
    const std::string name = self.substr(slash + 1), version = self.substr(self.find_last_of('\\', slash - 1) + 1,
                                                                          slash - self.find_last_of('\\', slash - 1) - 1);
    GetCurrentDirectoryA(MAX_PATH, buffer);
    const std::string current(buffer);
    // The arguments: the command line after the program's own (possibly quoted) name.
    const char* line = GetCommandLineA();
    const char* rest = line;
    if (*rest == '"') {
        rest = std::strchr(rest + 1, '"');
        rest = rest ? rest + 1 : line + std::strlen(line);
    } else {
        while (*rest && *rest != ' ') ++rest;
    }
    if (*rest == ' ') ++rest;   // the one blank after the name: the parameters' own blanks stay
    if (FILE* log = std::fopen((folder + "tool-calls.log").c_str(), "ab")) {
        std::fprintf(log, "%s\\%s in %s: %s\n", version.c_str(), name.c_str(), current.c_str(), rest);
        std::fclose(log);
    }
    int code = 0;
    if (FILE* exit = std::fopen((folder + version + "-" + name + ".exit").c_str(), "rb")) {
        if (std::fscanf(exit, "%d", &code) != 1) code = 0;
        std::fclose(exit);
    }
    return code;
}
