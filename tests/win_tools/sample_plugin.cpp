// A plug-in library for the plug-in statements' tests. RunTimeExecute receives the variables in
// comma form and a parameter text of actions separated by ";", carries them out, and returns
// the variables (changed) the way every plug-in does: the first call does the work and answers
// the result's length, the second copies the result into the engine's buffer.
//
//   set NAME=VALUE     add or replace a variable
//   remove NAME        leave a variable out of the result
//   progress           three reports: (40, "Working"), (-1, "Still working"), (75, "$IGNORE$");
//                      the callback's answers go to PROGRESSANSWERS
//   count              one more in the context slot; its value goes to PLUGINCALLS
//   wait-cancel        reports until the callback answers 0 (at most a minute); CANCELSEEN=TRUE
//   install PATH       installs a package through msi.dll of the system folder, without a user
//                      interface; the installer's answer goes to INSTALLRESULT
//   fail               the first call answers -1
//   empty              the first call answers 0
//   crash              writes through a null pointer in the first call
// The parameter text itself goes to PLUGINPARAMETERS with every "$" written as "#", so a test
// sees that its references arrived unexpanded (the script would expand them when it reads it).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "state/variables.h"

namespace {

using ProgressCallback = unsigned char(WINAPI*)(std::int32_t percent, const char* text);
using InstallProduct = UINT(WINAPI*)(const char* package, const char* commandLine);
using SetInternalUi = int(WINAPI*)(int level, HWND* window);

// The result of the first call, copied out by the second.
std::string pendingResult;

void setVariable(velmora::TextList& pairs, const std::string& name, const std::string& value) {
    velmora::TextList out;
    bool replaced = false;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const bool same = _stricmp(pairs[i].c_str(), name.c_str()) == 0;
        out.add(pairs[i]);
        out.add(same ? value : pairs[i + 1]);
        replaced = replaced || same;
    }
    if (!replaced) {
        out.add(name);
        out.add(value);
    }
    pairs = std::move(out);
}

void removeVariable(velmora::TextList& pairs, const std::string& name) {
    velmora::TextList out;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (_stricmp(pairs[i].c_str(), name.c_str()) == 0) continue;
        out.add(pairs[i]);
        out.add(pairs[i + 1]);
    }
    pairs = std::move(out);
}

// msi.dll from the system folder only, as a plug-in that installs a prerequisite should load it.
HMODULE systemMsi() {
    char folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    return LoadLibraryA((std::string(folder) + "\\msi.dll").c_str());
}

std::string install(const std::string& package) {
    const HMODULE msi = systemMsi();
    if (!msi) return "no msi.dll";
    const auto setUi = reinterpret_cast<SetInternalUi>(reinterpret_cast<void*>(GetProcAddress(msi, "MsiSetInternalUI")));
    const auto installProduct =
        reinterpret_cast<InstallProduct>(reinterpret_cast<void*>(GetProcAddress(msi, "MsiInstallProductA")));
    std::string answer = "no MsiInstallProductA";
    if (setUi && installProduct) {
        setUi(2 /* INSTALLUILEVEL_NONE */, nullptr);
        answer = std::to_string(installProduct(package.c_str(), "REBOOT=ReallySuppress"));
    }
    FreeLibrary(msi);
    return answer;
}

// Carries out the actions; false when the first call is to answer -1.
bool run(velmora::TextList& pairs, std::string_view actions, ProgressCallback progress, std::int32_t* context,
         bool& empty) {
    std::string asReceived(actions);
    std::replace(asReceived.begin(), asReceived.end(), '$', '#');
    setVariable(pairs, "PLUGINPARAMETERS", asReceived);
    while (!actions.empty()) {
        const std::size_t end = actions.find(';');
        const std::string action(actions.substr(0, end));
        actions = end == std::string_view::npos ? std::string_view() : actions.substr(end + 1);
        const std::size_t blank = action.find(' ');
        const std::string verb = action.substr(0, blank);
        const std::string argument = blank == std::string::npos ? std::string() : action.substr(blank + 1);
        if (verb == "set") {
            const std::size_t equals = argument.find('=');
            setVariable(pairs, argument.substr(0, equals), equals == std::string::npos ? "" : argument.substr(equals + 1));
        } else if (verb == "remove") {
            removeVariable(pairs, argument);
        } else if (verb == "progress") {
            std::string answers;
            answers += std::to_string(progress(40, "Working"));
            answers += std::to_string(progress(-1, "Still working"));
            answers += std::to_string(progress(75, "$IGNORE$"));
            setVariable(pairs, "PROGRESSANSWERS", answers);
        } else if (verb == "count") {
            setVariable(pairs, "PLUGINCALLS", std::to_string(++*context));
        } else if (verb == "wait-cancel") {
            bool cancelled = false;
            for (int i = 0; i < 600 && !cancelled; ++i) {
                cancelled = progress(50, "Waiting for cancel") == 0;
                if (!cancelled) Sleep(100);
            }
            setVariable(pairs, "CANCELSEEN", cancelled ? "TRUE" : "FALSE");
        } else if (verb == "install") {
            setVariable(pairs, "INSTALLRESULT", install(argument));
        } else if (verb == "fail") {
            return false;
        } else if (verb == "empty") {
            empty = true;
        } else if (verb == "crash") {
            volatile int* volatile nowhere = nullptr;
            *nowhere = 1;
        }
    }
    return true;
}

} // namespace

extern "C" __declspec(dllexport) std::int32_t WINAPI RunTimeExecute(HWND, const char* variables, const char* parameters,
                                                                   ProgressCallback progress, std::int32_t* context,
                                                                   char* result) {
    if (result) {
        std::memcpy(result, pendingResult.c_str(), pendingResult.size() + 1);
        return 0;
    }
    velmora::TextList pairs = velmora::ParseCommaText(variables);
    bool empty = false;
    if (!run(pairs, parameters, progress, context, empty)) return -1;
    pendingResult = empty ? std::string() : velmora::CommaText(pairs);
    return static_cast<std::int32_t>(pendingResult.size());
}
