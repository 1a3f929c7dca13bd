// The rules of a web media download that need no network: where a broken download resumes,
// the length a response announces, which responses count and how far a body may go, the
// progress texts, credentials written into an address, and the loop over a block's mirrors
// with the user's retry. The transfer itself is the
// WebTransport's (WinHTTP on Windows).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "media/media_session.h"
#include "platform/file_system.h"

namespace velmora {

// Resuming re-reads the last 2048 bytes on disk rather than trusting the end of a broken file;
// a file of 2048 bytes or less starts again from the beginning.
inline constexpr std::uint64_t kResumeOverlap = 2048;
std::uint64_t resumeStart(std::uint64_t existingSize, bool resume);

// The decimal value of the first "Content-Length:" header line (any letter case); none when
// there is none or it is not a number.
std::optional<std::uint64_t> contentLengthOf(std::string_view headers);

// Where a response's body goes in the file, or none when the response is no download: 200 is
// the whole file (from the start, also when a range was asked for and the server ignored it);
// 206 counts only when its Content-Range ("bytes FIRST-LAST/TOTAL") starts at askedStart, the
// byte the request asked for (0 without a range). Every other status fails, redirects too (the
// transports follow those themselves), and so does a 206 whose range starts elsewhere or cannot
// be read: splicing it in would put bytes in the wrong place.
std::optional<std::uint64_t> bodyOffset(unsigned long status, std::string_view headers, std::uint64_t askedStart);

// How large a downloaded file may grow: the length the server announced and the size the
// payload records for the block. A file that passes either has stopped being the archive (a
// server that streams without end is cut off there, not at a full disk); a finished file has
// exactly every size that is known.
class DownloadLimits {
public:
    DownloadLimits(std::optional<std::uint64_t> announced, std::optional<std::uint64_t> recorded)
        : announced_(announced), recorded_(recorded) {}
    // The most bytes the file may hold; none when neither size is known.
    std::optional<std::uint64_t> cap() const;
    bool passed(std::uint64_t fileSize) const;
    bool complete(std::uint64_t fileSize) const;

private:
    std::optional<std::uint64_t> announced_, recorded_;
};

// 1234567 -> "1,234,567".
std::string groupedDecimal(std::uint64_t value);

// The percentage and text shown for each block of data received: with a known total the share
// received (+1, at most 100), else a count that goes up by one per block and wraps from 100 to 0.
class TransferProgress {
public:
    TransferProgress(std::uint64_t start, std::optional<std::uint64_t> total) : start_(start), total_(total) {}
    // received: bytes of this response so far.
    std::pair<int, std::string> update(std::uint64_t received);

private:
    std::uint64_t start_;
    std::optional<std::uint64_t> total_;
    int cycling_ = 0;
};

// An address whose part after "://" reads user:password@host/...: the address without them,
// and the two.
struct AddressCredentials {
    std::string address;
    std::string user;
    std::string password;
};
AddressCredentials splitCredentials(const std::string& address);

// Hexadecimal SHA-256 digests compare ignoring letter case.
bool sameDigest(std::string_view a, std::string_view b);

struct TransferRequest {
    std::string address;          // without credentials
    std::string user, password;   // from the address
    std::string target;           // the archive path
    std::string expectedSha256;   // hexadecimal; empty: not checked
    std::optional<std::uint64_t> recordedSize;   // the archive's size in the payload
    DownloadSettings settings;
};

// Moves one address's data into the target. Reports (percentage, text) per block and stops
// when report answers false.
class WebTransport {
public:
    virtual ~WebTransport() = default;
    virtual bool fetch(const TransferRequest& request, const std::function<bool(int, const std::string&)>& report) = 0;
    // The SHA-256 of a downloaded file (platform::sha256OfFile unless a test says otherwise).
    virtual std::optional<std::string> sha256(const std::string& path);
    // The last fetched file's digest was wrong and the file is gone: whatever the transport
    // kept of it goes as well.
    virtual void discard() {}
};

// Fetches the block's archive from its addresses in order, stopping at the first that gives a
// complete file whose digest (when the block has one) matches; a mismatch deletes the file, so
// the next address starts afresh. report as for WebTransport::fetch.
bool fetchFromMirrors(WebTransport& transport, FileSystem& files, const WebBlock& block, const DownloadSettings& settings,
                      const std::function<bool(int, const std::string&)>& report);

// The process's transport: WinHTTP on Windows, none in native builds.
WebTransport& systemWebTransport();

} // namespace velmora
