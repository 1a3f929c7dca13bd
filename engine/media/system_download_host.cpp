#include "media/system_download.h"

namespace velmora {
namespace {

// Native builds have no URL download service: the HTTP client path is the only one.
class NoService final : public DownloadService {
public:
    ServiceResult download(const ServiceRequest&, const std::function<bool(int, const std::string&)>&, std::string&) override {
        return ServiceResult::Unavailable;
    }
};

} // namespace

DownloadService& systemDownloadService() {
    static NoService service;
    return service;
}

} // namespace velmora
