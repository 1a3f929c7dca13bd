#include "media/web_download.h"

#include "core/text.h"
#include "platform/file_digest.h"
#include "state/message_table.h"

namespace velmora {

std::uint64_t resumeStart(std::uint64_t existingSize, bool resume) {
    return resume && existingSize > kResumeOverlap ? existingSize - kResumeOverlap : 0;
}

std::optional<std::uint64_t> contentLengthOf(std::string_view headers) {
    constexpr std::string_view kName = "content-length:";
    std::size_t start = 0;
    while (start < headers.size()) {
        std::size_t end = headers.find('\n', start);
        if (end == std::string_view::npos) end = headers.size();
        std::string_view line = headers.substr(start, end - start);
        start = end + 1;
        if (line.size() < kName.size() || !text::equalsIgnoreCase(line.substr(0, kName.size()), kName)) continue;
        line.remove_prefix(kName.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
        if (line.empty() || line.size() > 19) return std::nullopt;
        std::uint64_t value = 0;
        for (const char c : line) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return value;
    }
    return std::nullopt;
}

std::string groupedDecimal(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

std::pair<int, std::string> TransferProgress::update(std::uint64_t received) {
    const std::uint64_t total = start_ + received;
    std::string text = groupedDecimal(total) + " " + MessageText(Message::BytesReceived);
    int percent;
    if (total_ && *total_ > 0) {
        const std::uint64_t share = total * 100 / *total_ + 1;
        percent = share > 100 ? 100 : static_cast<int>(share);
        text += ", " + std::to_string(percent) + MessageText(Message::PercentComplete);
    } else {
        cycling_ = cycling_ >= 100 ? 0 : cycling_ + 1;
        percent = cycling_;
    }
    return {percent, text};
}

AddressCredentials splitCredentials(const std::string& address) {
    AddressCredentials out{address, {}, {}};
    const std::size_t scheme = address.find("://");
    if (scheme == std::string::npos) return out;
    const std::size_t rest = scheme + 3;
    const std::size_t colon = address.find(':', rest);
    const std::size_t at = address.find('@', rest);
    const std::size_t slash = address.find('/', rest);
    if (colon == std::string::npos || at == std::string::npos || slash == std::string::npos) return out;
    if (!(colon < at && at < slash)) return out;
    out.user = address.substr(rest, colon - rest);
    out.password = address.substr(colon + 1, at - colon - 1);
    out.address = address.substr(0, rest) + address.substr(at + 1);
    return out;
}

bool sameDigest(std::string_view a, std::string_view b) { return text::equalsIgnoreCase(a, b); }

std::optional<std::string> WebTransport::sha256(const std::string& path) { return platform::sha256OfFile(path); }

bool fetchFromMirrors(WebTransport& transport, FileSystem& files, const WebBlock& block, const DownloadSettings& settings,
                      const std::function<bool(int, const std::string&)>& report) {
    if (block.archivePath.empty()) return false;
    bool stopped = false;
    const auto watched = [&](int percent, const std::string& text) {
        if (!report(percent, text)) stopped = true;
        return !stopped;
    };
    for (const std::string& address : block.addresses) {
        const AddressCredentials parts = splitCredentials(address);
        const TransferRequest request{parts.address, parts.user, parts.password, block.archivePath, block.sha256, settings};
        if (transport.fetch(request, watched)) {
            if (block.sha256.empty()) return true;
            // A system that cannot compute the digest cannot vouch for the file either.
            const auto digest = transport.sha256(block.archivePath);
            if (digest && sameDigest(*digest, block.sha256)) return true;
            files.RemoveFile(block.archivePath);
            transport.discard();
        }
        if (stopped) return false;
    }
    return false;
}

} // namespace velmora
