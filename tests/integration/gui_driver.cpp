/*
 * Runs a Windows helper program under Wine that inspects and operates the window whose title is
 * title_, so host tests can drive a setup's dialogs. Each public method is one helper command. run
 * puts the verb first, the window title second and the command's other arguments after them, then
 * starts the helper through capture. capture quotes each argument for the shell and collects the
 * output through a temporary file. A command succeeds when the helper exits with 0, and get, focus
 * and watch also parse the text it prints.
 */
#include "gui_driver.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velmora::testing {
namespace {

// Wraps the argument in single quotes and turns each quote inside it into '\'' so the shell takes
// it as one word: it's becomes 'it'\''s'.
std::string quoted(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Output goes through a file, not a pipe: the first Windows program of a prefix starts the
// wine server and its services, which would inherit a pipe and keep it open long after the
// program itself has ended.
std::pair<int, std::string> capture(const std::vector<std::string>& command) {
    char path[] = "/tmp/velmora-driver-XXXXXX";
    // mkstemp makes a unique file. It is closed at once because only its path is used, as the
    // target of the shell redirection.
    const int fd = mkstemp(path);
    if (fd < 0) return {-1, "cannot make a file for the driver's output"};
    close(fd);
    std::string line;
    for (const std::string& arg : command) line += quoted(arg) + " ";
    // stderr joins stdout in the file. stdin comes from /dev/null, so a program that reads input
    // gets end-of-file at once.
    line += ">" + quoted(path) + " 2>&1 </dev/null";
    const int status = std::system(line.c_str());
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    std::remove(path);
    // A command that did not exit normally, for example one ended by a signal, gives -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out.str()};
}

} // namespace

void GuiDriver::ensureDisplay() {
    const char* display = std::getenv("DISPLAY");
    // A DISPLAY already set and not empty is kept as it is.
    if (display && *display) return;
    auto [code, out] = capture({"bash", "-c", "source " + std::string(VELMORA_SOURCE_DIR) + "/scripts/display.sh; echo $DISPLAY"});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    // DISPLAY is set only when the script succeeded and printed a value; otherwise the environment
    // stays unchanged.
    if (code == 0 && !out.empty()) setenv("DISPLAY", out.c_str(), 1);
}

std::pair<int, std::string> GuiDriver::run(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command = {VELMORA_WINE_RUN, std::string(VELMORA_WIN64_DIR) + "/tests/velmora-gui-driver.exe"};
    // The verb comes before the window title, and the other arguments follow it. at(0) throws
    // std::out_of_range on an empty argument list.
    command.push_back(arguments.at(0));
    command.push_back(title_);
    command.insert(command.end(), arguments.begin() + 1, arguments.end());
    auto result = capture(command);
    // What the driver says about a refused command explains a failing test.
    if (result.first != 0) std::fprintf(stderr, "gui driver %s \"%s\": %s\n", arguments[0].c_str(), title_.c_str(), result.second.c_str());
    return result;
}

bool GuiDriver::wait(const std::string& control, int seconds) const {
    // A wait that fails at once did not wait (the driver's own start under Wine failed now and
    // then on a busy machine): it is asked again, a wait that timed out is not.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto started = std::chrono::steady_clock::now();
        if (run({"wait", control, std::to_string(seconds)}).first == 0) return true;
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(2)) return false;
    }
    return false;
}

bool GuiDriver::gone(int seconds) const { return run({"gone", std::to_string(seconds)}).first == 0; }

ControlState GuiDriver::get(const std::string& control) const {
    const auto [code, out] = run({"get", control});
    ControlState state;
    // On failure, found stays false and the other fields keep their defaults.
    if (code != 0) return state;
    state.found = true;
    // A flag is true only when "name=1" appears somewhere in the output.
    auto flag = [&](const char* name) { return out.find(std::string(name) + "=1") != std::string::npos; };
    state.enabled = flag("enabled");
    state.visible = flag("visible");
    state.checked = flag("checked");
    state.focused = flag("focused");
    const std::size_t at = out.find("text=");
    if (at != std::string::npos) {
        // The text runs from the first "text=" to the end of the output, so it may hold inner line
        // breaks; only the trailing ones are removed.
        state.text = out.substr(at + 5);
        while (!state.text.empty() && (state.text.back() == '\n' || state.text.back() == '\r')) state.text.pop_back();
    }
    return state;
}

std::string GuiDriver::focus() const {
    auto [code, out] = run({"focus"});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    // An empty string means the helper refused the command.
    return code == 0 ? out : std::string();
}

bool GuiDriver::click(const std::string& control) const { return run({"click", control}).first == 0; }
bool GuiDriver::type(const std::string& control, const std::string& text, const std::string& shown) const {
    // The shown text is passed only when it is not empty.
    if (!shown.empty()) return run({"type", control, text, shown}).first == 0;
    return run({"type", control, text}).first == 0;
}
bool GuiDriver::scroll(const std::string& control) const { return run({"scroll", control}).first == 0; }
bool GuiDriver::choose(const std::string& combo, const std::string& entry) const {
    return run({"choose", combo, entry}).first == 0;
}
bool GuiDriver::listClick(const std::string& list, int row, bool twice) const {
    std::vector<std::string> arguments = {"listclick", list, std::to_string(row)};
    // "double" asks for a double click on the row.
    if (twice) arguments.push_back("double");
    return run(arguments).first == 0;
}

std::vector<std::string> GuiDriver::watch(const std::string& bar, const std::string& status) const {
    std::vector<std::string> arguments = {"watch", bar};
    if (!status.empty()) arguments.push_back(status);
    const auto [code, out] = run(arguments);
    std::vector<std::string> lines;
    // A failed watch gives an empty list.
    if (code != 0) return lines;
    std::size_t from = 0;
    while (from < out.size()) {
        std::size_t end = out.find('\n', from);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Empty lines are dropped, and a trailing carriage return is removed before this test, so
        // a lone "\r\n" adds nothing.
        if (!line.empty()) lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

bool GuiDriver::clickAt(const std::string& control, int x, int y) const {
    return run({"clickat", control, std::to_string(x), std::to_string(y)}).first == 0;
}

bool GuiDriver::menu(const std::string& tree, int node, int item) const {
    return run({"menu", tree, std::to_string(node), std::to_string(item)}).first == 0;
}

bool GuiDriver::key(const std::string& name) const { return run({"key", name}).first == 0; }
bool GuiDriver::close() const { return run({"close"}).first == 0; }

} // namespace velmora::testing
