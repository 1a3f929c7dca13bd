// The web transport over WinHTTP (winhttp.dll from the system folder): a HEAD request for the
// length, a GET that asks for the rest of a broken download, the body written into the target
// from where it starts, and the checks that keep a half or a wrong download from counting as
// done. HTTPS certificates are always checked (WinHTTP's own default, never switched off).
#include "media/web_download.h"

#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <vector>

#include "platform/ansi_path.h"
#include "core/text.h"
#include "platform/file_digest.h"
#include "platform/library_win.h"
#include "platform/win_handles_win.h"

namespace velmora {
namespace {

// Looks up a named export of winhttp.dll through systemFunction; complete() treats a null result
// as a missing function.
template <class F>
F winhttp(const char* name) {
    return platform::win::systemFunction<F>("winhttp.dll", name);
}

// Every entry point is resolved when the struct is built. complete() is true only when all eleven
// resolved, and fetch checks it before any other call goes through api().
struct WinHttp {
    decltype(&::WinHttpOpen) open = winhttp<decltype(&::WinHttpOpen)>("WinHttpOpen");
    decltype(&::WinHttpConnect) connect = winhttp<decltype(&::WinHttpConnect)>("WinHttpConnect");
    decltype(&::WinHttpOpenRequest) openRequest = winhttp<decltype(&::WinHttpOpenRequest)>("WinHttpOpenRequest");
    decltype(&::WinHttpSendRequest) sendRequest = winhttp<decltype(&::WinHttpSendRequest)>("WinHttpSendRequest");
    decltype(&::WinHttpReceiveResponse) receiveResponse = winhttp<decltype(&::WinHttpReceiveResponse)>("WinHttpReceiveResponse");
    decltype(&::WinHttpQueryHeaders) queryHeaders = winhttp<decltype(&::WinHttpQueryHeaders)>("WinHttpQueryHeaders");
    decltype(&::WinHttpReadData) readData = winhttp<decltype(&::WinHttpReadData)>("WinHttpReadData");
    decltype(&::WinHttpCloseHandle) closeHandle = winhttp<decltype(&::WinHttpCloseHandle)>("WinHttpCloseHandle");
    decltype(&::WinHttpCrackUrl) crackUrl = winhttp<decltype(&::WinHttpCrackUrl)>("WinHttpCrackUrl");
    decltype(&::WinHttpSetOption) setOption = winhttp<decltype(&::WinHttpSetOption)>("WinHttpSetOption");
    decltype(&::WinHttpSetTimeouts) setTimeouts = winhttp<decltype(&::WinHttpSetTimeouts)>("WinHttpSetTimeouts");
    bool complete() const {
        return open && connect && openRequest && sendRequest && receiveResponse && queryHeaders && readData && closeHandle &&
               crackUrl && setOption && setTimeouts;
    }
};

// A function-local static, so the lookup runs once, on the first call, and C++ makes that first
// initialisation thread-safe.
const WinHttp& api() {
    static const WinHttp bound;
    return bound;
}

// An internet handle, closed once.
struct InternetCloser {
    void operator()(HINTERNET h) const {
        // A null handle is skipped, so an Internet holding a failed open can be destroyed without
        // a call into WinHTTP.
        if (h) api().closeHandle(h);
    }
};
using Internet = std::unique_ptr<void, InternetCloser>;

// port is the one WinHttpCrackUrl gives, which is the scheme's default when the address names
// none; secure picks WINHTTP_FLAG_SECURE for the request.
struct Address {
    std::wstring host;
    std::wstring path;   // path and query
    INTERNET_PORT port = 0;
    bool secure = false;
};

std::optional<Address> crack(const std::string& address) {
    const std::wstring url = platform::wideFromAnsi(address);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A nonzero length with a null pointer makes WinHttpCrackUrl return pointers into url itself
    // instead of copying, so the assigns below must run while url is alive.
    parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!api().crackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return std::nullopt;
    // Only http and https pass; an ftp or file address gives nullopt, and fetch fails.
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
    Address out;
    out.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    out.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    if (parts.lpszExtraInfo) out.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (out.path.empty()) out.path = L"/";
    out.port = parts.nPort;
    out.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    return out;
}

void setText(HINTERNET h, DWORD option, const std::string& value) {
    // An empty value sets no option at all, so no credential is sent when none was given.
    if (value.empty()) return;
    std::wstring w = platform::wideFromAnsi(value);
    api().setOption(h, option, w.data(), static_cast<DWORD>(w.size()));
}

DWORD statusOf(HINTERNET request) {
    // If the query fails, the status stays 0: it is not >= 400 and not 200, so a HEAD with no
    // status leaves the length unknown.
    DWORD status = 0;
    DWORD size = sizeof status;
    api().queryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX, &status,
                       &size, WINHTTP_NO_HEADER_INDEX);
    return status;
}

std::string rawHeaders(HINTERNET request) {
    DWORD size = 0;
    // This first call has no buffer. Its only use is to learn the size in bytes, which includes
    // the terminator.
    api().queryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                       WINHTTP_NO_HEADER_INDEX);
    if (size == 0) return {};
    // One extra character guards against a byte count that is not a multiple of wchar_t.
    std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
    if (!api().queryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, buffer.data(), &size,
                            WINHTTP_NO_HEADER_INDEX))
        return {};
    // After the second call, size is the byte count without the terminator, so the string shrinks
    // to the header text alone.
    buffer.resize(size / sizeof(wchar_t));
    return platform::ansiFromWide(buffer);
}

std::uint64_t fileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // A missing or unreadable target counts as 0 bytes, which means nothing to resume from.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

class Exchange {
public:
    // Owns one request handle. The user and proxy credentials are set before send, and a failed
    // openRequest leaves the handle null, so send just returns false.
    Exchange(HINTERNET connection, const Address& address, const TransferRequest& request, const wchar_t* verb)
        : handle_(api().openRequest(connection, verb, address.path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                    WINHTTP_DEFAULT_ACCEPT_TYPES, address.secure ? WINHTTP_FLAG_SECURE : 0)) {
        if (!handle_) return;
        setText(handle_.get(), WINHTTP_OPTION_USERNAME, request.user);
        setText(handle_.get(), WINHTTP_OPTION_PASSWORD, request.password);
        setText(handle_.get(), WINHTTP_OPTION_PROXY_USERNAME, request.settings.proxyUser);
        setText(handle_.get(), WINHTTP_OPTION_PROXY_PASSWORD, request.settings.proxyPassword);
    }
    // Sends the request; false when no response came.
    bool send(const std::wstring& headers = {}) {
        if (!handle_) return false;
        const wchar_t* extra = headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str();
        // A request counts only if it was both sent and answered; a response with an error status
        // still returns true, and the caller judges the status.
        return api().sendRequest(handle_.get(), extra, static_cast<DWORD>(headers.size()), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
               api().receiveResponse(handle_.get(), nullptr);
    }
    HINTERNET get() const { return handle_.get(); }

private:
    Internet handle_;
};

class WinHttpTransport final : public WebTransport {
public:
    bool fetch(const TransferRequest& request, const std::function<bool(int, const std::string&)>& report) override {
        // If any WinHTTP function is missing, every address fails here, before any handle exists.
        if (!api().complete()) return false;
        const auto address = crack(request.address);
        if (!address) return false;
        const DownloadSettings& s = request.settings;
        // "server:port", with port 80 when none is set; it is only used when proxyServer is not
        // empty.
        const std::wstring proxy = platform::wideFromAnsi(s.proxyServer + ":" + (s.proxyPort.empty() ? "80" : s.proxyPort));
        const Internet session(s.proxyServer.empty()
                                   ? api().open(L"Velmora", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                                WINHTTP_NO_PROXY_BYPASS, 0)
                                   : api().open(L"Velmora", WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy.c_str(),
                                                WINHTTP_NO_PROXY_BYPASS, 0));
        if (!session) return false;
        // A dead mirror is given up after these, so the next one is tried.
        api().setTimeouts(session.get(), 10000, 10000, 30000, 30000);
        const Internet connection(api().connect(session.get(), address->host.c_str(), address->port, 0));
        if (!connection) return false;

        // The whole length, from a HEAD request (a server may refuse HEAD: the GET's own length
        // then serves).
        std::optional<std::uint64_t> total;
        {
            // The scope closes the HEAD request before the GET is opened on the same connection.
            Exchange head(connection.get(), *address, request, L"HEAD");
            if (head.send()) {
                const DWORD status = statusOf(head.get());
                // A status of 400 or more ends this mirror at once, before any byte of the target
                // is touched.
                if (status >= 400) return false;
                if (status == 200) total = contentLengthOf(rawHeaders(head.get()));
            }
        }

        // A partial file already past the sizes known so far is no start to resume from.
        std::uint64_t existing = fileSize(request.target);
        if (DownloadLimits(total, request.recordedSize).passed(existing)) existing = 0;
        const std::uint64_t asked = resumeStart(existing, s.resume);
        Exchange body(connection.get(), *address, request, L"GET");
        // For asked = 1048576 the header is "Range: bytes=1048576-\r\n"; 0 sends no Range, so the
        // whole file is asked for.
        const std::wstring range = asked > 0 ? L"Range: bytes=" + std::to_wstring(asked) + L"-\r\n" : std::wstring();
        if (!body.send(range)) return false;
        const std::string headers = rawHeaders(body.get());
        // bodyOffset gives the position in the target where the received body begins, from the
        // status, the headers and the offset asked for. None means the answer cannot be placed,
        // and the fetch fails.
        const auto offset = bodyOffset(statusOf(body.get()), headers, asked);
        if (!offset) return false;
        const std::uint64_t start = *offset;
        const std::optional<std::uint64_t> length = contentLengthOf(headers);
        // Without a HEAD length, the total is the body's start plus its length: a start of 1000000
        // and a Content-Length of 500000 give 1500000.
        if (!total && length) total = start + *length;
        // Built again with the final total, because the earlier check ran before the GET's length
        // was known.
        const DownloadLimits limits(total, request.recordedSize);

        auto file = platform::win::fileHandle(
            CreateFileA(request.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(start);
        // Truncating at start drops any old tail. If the server sends the whole file again (start
        // 0), an 800-byte leftover is cut to 0 before writing.
        if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) || !SetEndOfFile(file.get())) return false;

        TransferProgress progress(start, total);
        std::vector<char> buffer(64 * 1024);
        std::uint64_t received = 0;
        for (;;) {
            DWORD read = 0;
            if (!api().readData(body.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read)) return false;
            if (read == 0) break;
            // A body that goes on past the sizes known is not the archive: nothing of it stays.
            if (limits.passed(start + received + read)) {
                // The handle is closed first, because the file was opened without
                // FILE_SHARE_DELETE and DeleteFileA would fail on it while open.
                file.reset();
                DeleteFileA(request.target.c_str());
                return false;
            }
            DWORD written = 0;
            // A short write counts as a failure. What was written so far stays as a partial file.
            if (!WriteFile(file.get(), buffer.data(), read, &written, nullptr) || written != read) return false;
            received += read;
            const auto [percent, text] = progress.update(received);
            // When report returns false the transfer stops and the partial file is kept for a
            // resume.
            if (!report(percent, text)) return false;
        }
        // A connection cut before the announced end leaves a partial file for a later resume.
        if (length && received != *length) return false;
        // start + received is the target's length; the limits decide whether that length makes a
        // whole archive.
        if (!limits.complete(start + received)) return false;
        return true;
    }
};

} // namespace

WebTransport& systemWebTransport() {
    static WinHttpTransport transport;
    return transport;
}

} // namespace velmora
