/*
 * Small helpers: whole-file reads and writes in binary mode, and running a program as a child
 * process and waiting for it; failures to start or to access a file throw runtime_error naming the
 * program or path.
 */
#include "builder/file_io.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velmora::builder {

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // A missing or unreadable file throws; an empty file gives an empty string.
    if (!f) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed, so this one check covers opening, writing and
    // flushing.
    if (!f.flush()) throw std::runtime_error("cannot write " + path);
}

int runProgram(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& environment) {
    std::vector<char*> argv;
    // The pointers point into args, which outlives the child's exec and the wait.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start " + args[0]);
    if (pid == 0) {
        // Set in the child only, so the builder's own environment stays unchanged; an existing
        // variable of the same name is overwritten.
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        execvp(argv[0], argv.data());
        // Reached only when exec fails, for instance when the program is not found; _exit skips
        // the parent's exit handlers in the child.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by signal 9 gives 137; a status that is neither an exit nor a signal gives
    // 128.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

} // namespace velmora::builder
