// Runs scripts through the real interpreter with small fakes for the dialogs and the platform.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "bootstrap/command_line.h"
#include "builder/project.h"
#include "script/interpreter.h"

namespace velmora::testing {

class FakePlatform : public ScriptPlatform {
public:
    void ShowErrorMessage(const std::string& text, const std::string& caption, std::intptr_t) override {
        messages.push_back(text);
        captions.push_back(caption);
    }
    bool FileExists(const std::string& path) override { return path.find("missing") == std::string::npos; }
    std::string DateText() override { return "11/12/2026"; }
    std::string TimeText() override { return "10:11:12"; }
    void DeleteRunValue(const std::string& name) override { deletedRunValues.push_back(name); }
    void WriteRunValue(bool allUsers, const std::string& name, const std::string& command) override {
        writtenRunValues.push_back(std::string(allUsers ? "HKLM " : "HKCU ") + name + "=" + command);
    }

    std::vector<std::string> messages, captions, deletedRunValues, writtenRunValues;
};

// Answers modal pages from a queue (Next when empty) and records the keys shown.
class FakeDialogs : public DialogEngine {
public:
    void BindDialog(const std::string&) override {}
    void UnbindDialog(const std::string&) override {}
    std::intptr_t ShowDialog(const std::string& key, std::string& resultName, bool modal) override {
        shown.push_back(key);
        if (!modal) return 4242;
        if (answers.empty()) return kDialogNext;
        const std::intptr_t answer = answers.front();
        answers.pop_front();
        if (answer == kDialogNamedButton) resultName = "Button3";
        return answer;
    }
    void HideCurrentDialog(const std::string&) override { ++hidden; }
    void FreeDialogEngine() override {}
    void ShowTrayIcon(const std::string& hint) override { tray.push_back("icon " + hint); }
    void HideTrayIcon() override { tray.push_back("no icon"); }
    void HideToTray(std::intptr_t window) override { tray.push_back("hide " + std::to_string(window)); }
    void RestoreFromTray(std::intptr_t window) override { tray.push_back("restore " + std::to_string(window)); }
    void ShowBalloon(const std::string& hint, const Balloon& balloon) override {
        tray.push_back("balloon " + hint + ": " + balloon.title + "/" + balloon.text + " icon " +
                       std::to_string(static_cast<int>(balloon.icon)) + " " + std::to_string(balloon.timeoutMs) + " ms");
    }

    std::optional<std::size_t> ChooseSetupLanguage(const std::vector<std::string>& languages, std::size_t start) override {
        offeredLanguages = languages;
        languageStart = start;
        ++languageDialogs;
        return languageAnswer ? *languageAnswer : start;
    }

    std::deque<std::intptr_t> answers;
    std::vector<std::string> shown;
    // The language dialog: what it offered, where it started, and the answer (unset: OK on
    // the starting entry; an empty answer: Cancel).
    std::vector<std::string> offeredLanguages;
    std::size_t languageStart = 0;
    int languageDialogs = 0;
    std::optional<std::optional<std::size_t>> languageAnswer;
    int hidden = 0;
    std::vector<std::string> tray;   // what System Tray asked for, in order
};

class FakeSystem : public platform::SystemInfo {
public:
    platform::RegisteredOwner registeredOwner(platform::RegistryView) const override { return {"Owner", "Org"}; }
    std::string shortPath(const std::string& path) const override { return "SHORT:" + path; }
    std::string longPath(const std::string& path) const override { return "LONG:" + path; }
};

struct ScriptRun {
    explicit ScriptRun(const std::string& script, std::vector<std::string> arguments = {}) {
        setup.payload = builder::parseProject("[product]\ntitle: Test\nproduct-code: {12345678-0000-0000-0000-000000000000}\n"
                                              "version: 2.0\n[script]\n" + script)
                            .payload;
        std::string raw = "setup.exe";
        for (const auto& a : arguments) raw += " " + a;
        setup.commandLine = parseCommandLine(raw);
        setup.exePath = "C:\\Setup\\setup.exe";
        setup.exeDir = "C:\\Setup\\";
        setup.supportDir = "C:\\Temp\\kel1\\";
    }
    // The run's seams: the fakes here and the ones a test pointed the members below at.
    ScriptServices services() {
        return ScriptServices{platform, dialogs,   *machine, *files,   *cacheFiles, *cacheRegistry, *products,
                              *queries, *programs, *tasks,   *server,  *plugins,    archives,       installer};
    }
    ScriptOutcome run(const std::string& package = "C:\\Temp\\kel1\\setup.msi") {
        Interpreter interpreter(setup, vars, services(), package);
        outcome = interpreter.RunScript();
        return outcome;
    }
    std::string var(const std::string& name) const { return vars.FetchValue(name); }

    SetupContext setup;
    TVariableManager vars;
    FakeDialogs dialogs;
    FakePlatform platform;
    FakeSystem system;
    // The other seams: the native build's own unless a test points one at its fake. The native
    // system has nothing (no registry, no processes, no plug-in loads); the commands see the
    // host's files, the installation cache an empty system.
    const platform::SystemInfo* machine = &system;
    FileSystem* files = &localFileSystem();
    FileSystem* cacheFiles = &NoFileSystem();
    CacheRegistry* cacheRegistry = &NoCacheRegistry();
    ProductQuery* products = &NoProductQuery();
    const commands::queries::QueryPlatform* queries = &commands::queries::systemQueries();
    const commands::programs::ProgramPlatform* programs = &commands::programs::systemPrograms();
    const commands::tasks::TaskPlatform* tasks = &commands::tasks::systemTasks();
    const commands::server::ServerPlatform* server = &commands::server::systemServer();
    const plugins::PluginPlatform* plugins = &plugins::systemPlugins();
    const ArchiveUnpacker* archives = nullptr;     // no kel.lib
    msi::InstallerSession* installer = nullptr;    // no installer: its commands fail
    ScriptOutcome outcome = ScriptOutcome::NotStarted;
};

} // namespace velmora::testing
