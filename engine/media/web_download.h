// The rules of a web media download that need no network: where a broken download resumes,
// the length a response announces, the progress texts, credentials written into an address,
// and the loop over a block's mirrors with the user's retry. The transfer itself is the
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
