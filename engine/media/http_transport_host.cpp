#include "media/web_download.h"

namespace velmora {
namespace {

// Native builds fetch nothing: every address fails.
class NoTransport final : public WebTransport {
public:
    bool fetch(const TransferRequest&, const std::function<bool(int, const std::string&)>&) override { return false; }
};

} // namespace

WebTransport& systemWebTransport() {
    static NoTransport transport;
    return transport;
}

} // namespace velmora
