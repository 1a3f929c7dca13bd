// The system's URL download service as the web media download uses it: the service fetches an
// address into the Internet cache and its status reports become the progress shown; it is
// preferred while the system has it, and the HTTP client takes over for the rest of the run once
// it is missing. The service itself is urlmon on Windows (system_download_win.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "media/web_download.h"
#include "platform/file_system.h"

namespace velmora {

enum class ServiceResult {
    Done,          // the target holds the whole download
    Failed,
    Unavailable,   // urlmon, wininet or one of their entry points is missing
};

// The percentage and text of one status report: the message table's text for the code (codes
// above 33 count as 0) with the service's extra information after a blank; while data is
// transferred, the bytes received and, with a known maximum, the share of it.
class ServiceProgress {
public:
    std::pair<int, std::string> update(unsigned long code, const std::string& extra, std::uint64_t progress,
                                       std::uint64_t maximum);

private:
    int cycling_ = 0;
};

struct ServiceRequest {
    std::string address;          // without credentials
    std::string user, password;   // from the address: the process's Internet user name and password meanwhile
    std::string target;
    std::optional<std::uint64_t> recordedSize;   // the archive's size in the payload
};

// The status code whose extra information names the cache file, and the ones that report the
// bytes received while data arrives and at its end.
inline constexpr unsigned long kStatusCacheFileName = 14;
inline constexpr unsigned long kStatusDownloadingData = 5;
inline constexpr unsigned long kStatusEndDownloadData = 6;

class DownloadService {
public:
    virtual ~DownloadService() = default;
    // Fetches the address into the Internet cache and copies the cache file to the target once
    // the whole of it is there. The same rules as the HTTP client's decide (bodyOffset for the
    // response, DownloadLimits for the size): a response that is no download, or a body that
    // passes a known size, fails and its cache file is deleted. cacheFile gets the cache file the service named, also when the
    // download failed. report as for WebTransport::fetch; false cancels.
    virtual ServiceResult download(const ServiceRequest& request, const std::function<bool(int, const std::string&)>& report,
                                   std::string& cacheFile) = 0;
};

// The service of the process: urlmon on Windows; native builds have none (always Unavailable).
DownloadService& systemDownloadService();

// The web transport of a download: the system service while the choice says so, else (and
// from the moment the service turns out missing) the HTTP client.
class ChoosingTransport final : public WebTransport {
public:
    ChoosingTransport(DownloadService& service, WebTransport& http, FileSystem& files, DownloaderChoice& choice)
        : service_(service), http_(http), files_(files), choice_(choice) {}
    bool fetch(const TransferRequest& request, const std::function<bool(int, const std::string&)>& report) override;
    std::optional<std::string> sha256(const std::string& path) override { return http_.sha256(path); }
    // A download whose digest is wrong: the service's cache copy goes too, so that the next
    // attempt fetches the data again instead of the cache handing back the same bytes.
    void discard() override;

private:
    DownloadService& service_;
    WebTransport& http_;
    FileSystem& files_;
    DownloaderChoice& choice_;
};

} // namespace velmora
