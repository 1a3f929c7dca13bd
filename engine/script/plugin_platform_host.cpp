// The native build loads no libraries: every plug-in call fails as a library that cannot be
// loaded does, and the variables stay as they were.
#include "script/plugin_platform.h"

namespace velmora::plugins {
namespace {

class NoPlugins final : public PluginPlatform {
public:
    std::optional<std::string> execute(PluginCall&, const ProgressReport&, const PluginThreadSetting&) const override {
        return std::nullopt;
    }
    std::function<void()> mainThreadWaker() const override { return [] {}; }
};

} // namespace

const PluginPlatform& systemPlugins() {
    static const NoPlugins none;
    return none;
}

} // namespace velmora::plugins
