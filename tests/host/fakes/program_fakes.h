// A system for the program and message commands that records what it was asked and answers
// from values a test sets.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "script/commands/programs_platform.h"

namespace velmora::testing {

class FakePrograms : public commands::programs::ProgramPlatform {
public:
    struct Box {
        std::string text, caption;
        std::uint32_t flags = 0;
        std::intptr_t owner = 0;
    };

    std::int32_t shellRun(const commands::programs::ShellRequest& request) const override {
        // Long enough for the main thread to go round its wait more than once.
        std::this_thread::sleep_for(runTime);
        const std::lock_guard lock(mutex);
        if (whileRunning) whileRunning(request);
        runs.push_back(request);
        runThreads.push_back(std::this_thread::get_id());
        if (!exitCodes.empty()) {
            const std::int32_t code = exitCodes.front();
            exitCodes.pop_front();
            return code;
        }
        return exitCode;
    }
    std::int32_t startProcess(const commands::programs::ProcessRequest& request) const override {
        return started("direct", request);
    }
    std::int32_t startDeElevated(const commands::programs::ProcessRequest& request) const override {
        return started("de-elevated", request);
    }
    bool requestRestart() const override {
        ++restarts;
        return false;
    }
    std::vector<commands::programs::TopWindow> topWindows() const override {
        ++enumerations;
        return windows;
    }
    // A window closes after closesAfter requests (0: never).
    void requestClose(std::intptr_t window) const override {
        closeRequests.push_back(window);
        if (closesAfter == 0) return;
        int asked = 0;
        for (std::intptr_t w : closeRequests) asked += w == window;
        if (asked == closesAfter) std::erase_if(windows, [window](const auto& w) { return w.handle == window; });
    }
    commands::programs::MessageAnswer messageBox(const std::string& text, const std::string& caption, std::uint32_t flags,
                                                 std::intptr_t owner) const override {
        boxes.push_back({text, caption, flags, owner});
        if (answers.empty()) return {1, 0};
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::function<void()> mainThreadWaker() const override { return [] {}; }

    std::int32_t started(const char* how, const commands::programs::ProcessRequest& request) const {
        std::this_thread::sleep_for(runTime);
        const std::lock_guard lock(mutex);
        starts.push_back({how, request});
        runThreads.push_back(std::this_thread::get_id());
        return exitCode;
    }

    std::int32_t exitCode = 0;
    // Exit codes of the next shell runs, in order; exitCode once they are used up.
    mutable std::deque<std::int32_t> exitCodes;
    mutable std::vector<std::pair<std::string, commands::programs::ProcessRequest>> starts;
    mutable int restarts = 0;
    std::chrono::milliseconds runTime{20};
    mutable std::mutex mutex;
    mutable std::vector<commands::programs::ShellRequest> runs;
    // Looks at the system while a shell run is under way.
    std::function<void(const commands::programs::ShellRequest&)> whileRunning;
    mutable std::vector<std::thread::id> runThreads;
    mutable std::vector<commands::programs::TopWindow> windows;
    int closesAfter = 0;
    mutable std::vector<std::intptr_t> closeRequests;
    mutable int enumerations = 0;
    mutable std::deque<commands::programs::MessageAnswer> answers;
    mutable std::vector<Box> boxes;
};

} // namespace velmora::testing
