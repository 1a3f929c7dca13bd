// The native build has no shares, no access-control lists and no IIS: every change fails, and
// IIS is a metabase that cannot be reached.
#include "platform/iis_metabase.h"
#include "script/commands/server_platform.h"

namespace velmora::commands::server {
namespace {

constexpr std::uint32_t kNotSupported = 50;   // ERROR_NOT_SUPPORTED

class Unreachable final : public platform::MetabaseNamespace {
public:
    std::unique_ptr<platform::MetabaseObject> webService(const std::string&) override { return nullptr; }
};

class NoSystemServer final : public ServerPlatform {
public:
    std::uint32_t createShare(const std::string&, const std::string&, const std::string&, const std::string&) const override {
        return kNotSupported;
    }
    std::uint32_t deleteShare(const std::string&, const std::string&) const override { return kNotSupported; }
    bool changeAccess(const AccessChange&, std::uint32_t) const override { return false; }
    std::unique_ptr<platform::IisOperations> iis(const std::string& host, const std::string&) const override {
        static Unreachable nothing;
        return std::make_unique<platform::MetabaseIis>(nothing, host);
    }
};

} // namespace

const ServerPlatform& systemServer() {
    static const NoSystemServer none;
    return none;
}

} // namespace velmora::commands::server
