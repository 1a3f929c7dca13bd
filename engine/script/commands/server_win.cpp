// The server side of the Windows build: shares and access-control lists through the security
// layer, IIS through the library the engine carries or the metabase.
#include "platform/iis_win.h"
#include "platform/security_win.h"
#include "script/commands/server_platform.h"

namespace velmora::commands::server {
namespace {

namespace win = platform::win;

// Maps an account kind to its SID. Everyone and authenticated users come from their well-known SID
// text, the current user from the process, and a named account from looking up name, which is read
// only for Account::Named. An empty result makes changeAccess give up.
win::Sid accountSidOf(Account account, const std::string& name) {
    switch (account) {
    case Account::Everyone:
    case Account::AuthenticatedUsers: return win::sidFromText(std::string(wellKnownSid(account)));
    case Account::CurrentUser: return win::processUserSid();
    case Account::Named: return win::accountSid(name);
    }
    return {};
}

class WindowsServer final : public ServerPlatform {
public:
    std::uint32_t createShare(const std::string& folder, const std::string& name, const std::string& remark,
                              const std::string& computer) const override {
        return win::createDiskShare(folder, name, remark, computer);
    }
    std::uint32_t deleteShare(const std::string& name, const std::string& computer) const override {
        return win::deleteShare(name, computer);
    }

    // Opens the object once and applies the steps in order, writing after each one. A failure at a
    // later step leaves the earlier steps written. It returns false at the first failed open,
    // unknown account or failed write.
    bool changeAccess(const AccessChange& change, std::uint32_t registryView) const override {
        auto object = win::SecurityObject::open(change.object, change.kind, registryView);
        if (!object) return false;
        for (const AccessStep& step : change.steps) {
            switch (step.kind) {
            case AccessStep::Kind::MakeEmpty: object->makeEmpty(); break;
            case AccessStep::Kind::RemoveList: object->removeList(); break;
            case AccessStep::Kind::Grant: {
                const win::Sid sid = accountSidOf(step.account, change.accountName);
                if (sid.empty()) return false;   // an account the system does not know
                // Removing the account's entries first makes a Grant replace what the account
                // held, not add to it; a Grant with no entries only strips the account.
                object->removeEntriesOf(sid);
                for (const AccessEntrySpec& entry : step.entries) object->addAllowed(sid, entry.mask, entry.inheritance);
                break;
            }
            }
            if (!object->write()) return false;
        }
        return true;
    }

    std::unique_ptr<platform::IisOperations> iis(const std::string& host, const std::string& supportDir) const override {
        // The engine's wrapper library is used when library_ accepts the support folder and the
        // installed IIS version; otherwise the metabase of host is used.
        if (library_.useIisWrapper(supportDir, win::installedIisVersion())) return win::wrapperIis(library_.path());
        return win::metabaseIis(host);
    }

private:
    // Mutable so that the const iis() can use it.
    mutable win::WrapperLibraryFile library_;
};

} // namespace

const ServerPlatform& systemServer() {
    // A function-local static: one instance, built on the first call.
    static const WindowsServer server;
    return server;
}

} // namespace velmora::commands::server
