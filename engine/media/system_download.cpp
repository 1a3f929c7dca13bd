/*
 * Turns the system download service's status reports into a percentage and text, and sends each
 * fetch either to that service or to the HTTP client according to the shared DownloaderChoice.
 * ChoosingTransport keeps the last cache file the service named in that choice, so that a later
 * attempt without resuming, or a discard, can delete it. Once the service reports itself
 * unavailable, the flag is cleared and the HTTP client serves this fetch and every later one.
 */
#include "media/system_download.h"

#include "state/message_table.h"

namespace velmora {

std::pair<int, std::string> ServiceProgress::update(unsigned long code, const std::string& extra, std::uint64_t progress,
                                                    std::uint64_t maximum) {
    int percent;
    if (maximum > 0) {
        // For example, 50 of 200 bytes gives 50*100/200+1 = 26. A finished transfer gives 101,
        // which is capped at 100.
        const std::uint64_t share = progress * 100 / maximum + 1;
        percent = share > 100 ? 100 : static_cast<int>(share);
    } else {
        // With no maximum, the percentage cycles from 0 to 100 and wraps back to 0, so the bar
        // keeps moving.
        cycling_ = cycling_ >= 100 ? 0 : cycling_ + 1;
        percent = cycling_;
    }
    // Codes outside the message table's range are shown with code 0's text.
    const std::string codeText = DownloadStatusText(code < kDownloadStatusCodes ? code : 0);
    const std::string transferring = DownloadStatusText(5);
    // A translation may add to the transfer text; what it begins with still marks the transfer.
    if (!transferring.empty() && codeText.compare(0, transferring.size(), transferring) == 0) {
        std::string text = groupedDecimal(progress) + " " + MessageText(Message::BytesReceived);
        if (maximum > 0) text += ", " + std::to_string(percent) + MessageText(Message::PercentComplete);
        return {percent, text};
    }
    // A code without text shows only the service's extra information.
    if (codeText.empty()) return {percent, extra};
    return {percent, extra.empty() ? codeText : codeText + " " + extra};
}

bool ChoosingTransport::fetch(const TransferRequest& request, const std::function<bool(int, const std::string&)>& report) {
    if (choice_.systemService) {
        // Without resuming, the cache must not hand back what the last attempt left there.
        if (!request.settings.resume && !choice_.lastCacheFile.empty()) files_.RemoveFile(choice_.lastCacheFile);
        std::string cacheFile;
        const ServiceResult result =
            service_.download(ServiceRequest{request.address, request.user, request.password, request.target, request.recordedSize}, report, cacheFile);
        if (!cacheFile.empty()) choice_.lastCacheFile = cacheFile;
        if (result == ServiceResult::Done) return true;
        if (result == ServiceResult::Failed) return false;
        // The service is missing, so this same request falls through to the HTTP client, and so do
        // all later ones.
        choice_.systemService = false;
    }
    return http_.fetch(request, report);
}

void ChoosingTransport::discard() {
    if (choice_.systemService && !choice_.lastCacheFile.empty()) files_.RemoveFile(choice_.lastCacheFile);
}

} // namespace velmora
