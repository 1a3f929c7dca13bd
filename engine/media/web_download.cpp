/*
 * Holds the rules a web download keeps whichever transport fetches it. They cover where a resumed
 * request starts, whether a response's status and range headers fit the bytes asked for, the sizes
 * a file may reach and must end at, progress text, and credentials written into an address.
 * fetchFromMirrors ties these together: it tries a block's addresses in order and accepts a file
 * only when its digest matches the recorded one.
 */
#include "media/web_download.h"

#include <algorithm>

#include "core/text.h"
#include "platform/file_digest.h"
#include "state/message_table.h"

namespace velmora {

// A resume asks again for the last kResumeOverlap bytes it already has. A file no longer than that
// overlap starts again from byte 0.
std::uint64_t resumeStart(std::uint64_t existingSize, bool resume) {
    return resume && existingSize > kResumeOverlap ? existingSize - kResumeOverlap : 0;
}

namespace {

// The first header line named name (with its colon, any letter case): its value without the
// blanks around it.
std::optional<std::string_view> headerValue(std::string_view headers, std::string_view name) {
    // Lines are split at LF alone; a CR left at a line's end is trimmed with the trailing blanks.
    std::size_t start = 0;
    while (start < headers.size()) {
        std::size_t end = headers.find('\n', start);
        if (end == std::string_view::npos) end = headers.size();
        std::string_view line = headers.substr(start, end - start);
        start = end + 1;
        // name includes the colon, so a header written with a blank before its colon does not
        // match.
        if (line.size() < name.size() || !text::equalsIgnoreCase(line.substr(0, name.size()), name)) continue;
        line.remove_prefix(name.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
        return line;
    }
    return std::nullopt;
}

// Leading decimal digits as a number (at most 19, so it cannot overflow); none without a digit.
std::optional<std::uint64_t> takeDecimal(std::string_view& text) {
    std::size_t digits = 0;
    std::uint64_t value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        // A 20th digit gives none. Nineteen nines still fit in 64 bits.
        if (digits == 19) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(text[digits] - '0');
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    text.remove_prefix(digits);
    return value;
}

} // namespace

std::optional<std::uint64_t> contentLengthOf(std::string_view headers) {
    auto value = headerValue(headers, "content-length:");
    if (!value) return std::nullopt;
    const auto length = takeDecimal(*value);
    // After the digits nothing may remain, so "12 kb" gives none.
    return length && value->empty() ? length : std::nullopt;
}

std::optional<std::uint64_t> bodyOffset(unsigned long status, std::string_view headers, std::uint64_t askedStart) {
    // A 200 answer is the whole file from byte 0, whatever start was asked for. Any status other
    // than 200 or 206 gives none.
    if (status == 200) return 0;
    if (status != 206) return std::nullopt;
    const auto range = headerValue(headers, "content-range:");
    if (!range || range->size() < 6 || !text::equalsIgnoreCase(range->substr(0, 6), "bytes ")) return std::nullopt;
    std::string_view rest = range->substr(6);
    const auto first = takeDecimal(rest);
    if (!first || rest.empty() || rest.front() != '-') return std::nullopt;
    rest.remove_prefix(1);
    const auto last = takeDecimal(rest);
    // For example, "bytes 1000-1999/5000" with askedStart 1000 gives 1000. Anything after the last
    // number is not read.
    if (!last || *last < *first || *first != askedStart) return std::nullopt;
    return first;
}

std::optional<std::uint64_t> DownloadLimits::cap() const {
    // With both sizes known, the smaller one bounds the file.
    if (announced_ && recorded_) return std::min(*announced_, *recorded_);
    return announced_ ? announced_ : recorded_;
}

bool DownloadLimits::passed(std::uint64_t fileSize) const {
    const auto most = cap();
    // With neither size known, no size counts as passed.
    return most && fileSize > *most;
}

bool DownloadLimits::complete(std::uint64_t fileSize) const {
    // The file must equal every size that is known; with none known, any size is complete.
    return (!announced_ || fileSize == *announced_) && (!recorded_ || fileSize == *recorded_);
}

std::string groupedDecimal(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // For example, 1234567 has 7 digits, so commas go before i = 1 and i = 4, giving
        // "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

std::pair<int, std::string> TransferProgress::update(std::uint64_t received) {
    // start_ is the resumed part already on disk, so the count covers the whole file.
    const std::uint64_t total = start_ + received;
    std::string text = groupedDecimal(total) + " " + MessageText(Message::BytesReceived);
    int percent;
    // Same share rule as the status reports: the result is capped at 100. An unknown or zero total
    // makes the percentage cycle instead.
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

// Hex digests match whatever the letter case.
bool sameDigest(std::string_view a, std::string_view b) { return text::equalsIgnoreCase(a, b); }

std::optional<std::string> WebTransport::sha256(const std::string& path) { return platform::sha256OfFile(path); }

bool fetchFromMirrors(WebTransport& transport, FileSystem& files, const WebBlock& block, const DownloadSettings& settings,
                      const std::function<bool(int, const std::string&)>& report) {
    if (block.archivePath.empty()) return false;
    bool stopped = false;
    // Records a stop answer, so that a fetch that failed because of it ends the loop instead of
    // moving on to the next mirror.
    const auto watched = [&](int percent, const std::string& text) {
        if (!report(percent, text)) stopped = true;
        return !stopped;
    };
    for (const std::string& address : block.addresses) {
        const AddressCredentials parts = splitCredentials(address);
        const TransferRequest request{parts.address, parts.user,  parts.password, block.archivePath,
                                      block.sha256,  block.size, settings};
        if (transport.fetch(request, watched)) {
            if (block.sha256.empty()) return true;
            // A system that cannot compute the digest cannot vouch for the file either.
            const auto digest = transport.sha256(block.archivePath);
            if (digest && sameDigest(*digest, block.sha256)) return true;
            // A wrong digest removes the file and lets the transport discard its own copy before
            // the next mirror is tried.
            files.RemoveFile(block.archivePath);
            transport.discard();
        }
        if (stopped) return false;
    }
    // All mirrors failed, or the block lists no addresses.
    return false;
}

} // namespace velmora
