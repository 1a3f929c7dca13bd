// The native build has no shell, no windows and no message boxes: nothing can be started,
// there are no windows to close, no box is shown and nothing restarts.
#include "script/commands/programs_platform.h"

#include "script/commands/programs.h"

namespace velmora::commands::programs {
namespace {

class NoSystemPrograms final : public ProgramPlatform {
public:
    std::int32_t shellRun(const ShellRequest&) const override { return kNothingStarted; }
    std::int32_t startProcess(const ProcessRequest&) const override { return kNotCreated; }
    std::int32_t startDeElevated(const ProcessRequest&) const override { return kNotCreated; }
    bool requestRestart() const override { return false; }
    std::vector<TopWindow> topWindows() const override { return {}; }
    void requestClose(std::intptr_t) const override {}
    MessageAnswer messageBox(const std::string&, const std::string&, std::uint32_t, std::intptr_t) const override {
        return {};
    }
    std::function<void()> mainThreadWaker() const override { return [] {}; }
};

} // namespace

const ProgramPlatform& systemPrograms() {
    static const NoSystemPrograms none;
    return none;
}

} // namespace velmora::commands::programs
