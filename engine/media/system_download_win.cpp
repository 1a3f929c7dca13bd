// The URL download service of the system: urlmon's URLDownloadToCacheFileA (bound from the
// system folder with URLDownloadToFileA, whose absence also means an incomplete service) with a
// status callback of our own, and wininet's process-wide user name and password for addresses
// that carry credentials. The service reports success for any answer it got, a 404's empty
// body included, so the callback also reads the response's status (IHttpNegotiate::OnResponse)
// and the byte count as data arrives, and the HTTP client's rules decide.
#include "media/system_download.h"

#include <windows.h>
#include <urlmon.h>
#include <wininet.h>

#include <new>

#include "core/text.h"
#include "platform/ansi_path.h"
#include "platform/file_system.h"
#include "platform/file_utils.h"
#include "platform/library_win.h"
#include "platform/win_handles_win.h"

namespace velmora {
namespace {

using CacheDownload = HRESULT(WINAPI*)(LPUNKNOWN, LPCSTR, LPSTR, DWORD, DWORD, LPBINDSTATUSCALLBACK);
using FileDownload = HRESULT(WINAPI*)(LPUNKNOWN, LPCSTR, LPCSTR, DWORD, LPBINDSTATUSCALLBACK);
using SetInternetOption = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, DWORD);

// The status callback: each report becomes the progress shown; a "stop" answer, or data that
// passes the block's recorded size or the announced length, aborts the binding. It lives on the
// worker's stack for one download, so its reference count only counts.
class StatusCallback final : public IBindStatusCallback, public IHttpNegotiate {
public:
    StatusCallback(const std::function<bool(int, const std::string&)>& report, std::optional<std::uint64_t> recordedSize)
        : report_(report), recordedSize_(recordedSize) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IBindStatusCallback)) {
            *out = static_cast<IBindStatusCallback*>(this);
            AddRef();
            return S_OK;
        }
        if (IsEqualIID(riid, IID_IHttpNegotiate)) {
            *out = static_cast<IHttpNegotiate*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }

    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding* binding) override {
        if (binding) {
            binding->AddRef();
            *binding_.out() = binding;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG maximum, ULONG code, LPCWSTR extra) override {
        const std::string info = extra ? platform::ansiFromWide(extra) : std::string();
        if (code == kStatusCacheFileName && !info.empty()) cacheFile = info;
        if (code == kStatusEndDownloadData) dataEnded = true;
        if (maximum > 0) this->maximum = maximum;
        if ((code == kStatusDownloadingData || code == kStatusEndDownloadData) && limits().passed(progress)) {
            overran = true;
            return abort();
        }
        const auto [percent, text] = progress_.update(code, info, progress, maximum);
        if (!report_(percent, text)) {
            cancelled = true;
            return abort();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override {
        binding_.reset();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, BINDINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD size, FORMATETC*, STGMEDIUM*) override {
        if (!limits().passed(size)) return S_OK;
        overran = true;
        return abort();
    }
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additional) override {
        if (additional) *additional = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnResponse(DWORD status, LPCWSTR headers, LPCWSTR, LPWSTR* additional) override {
        if (additional) *additional = nullptr;
        // The service asks for no range: only the whole file counts.
        accepted = bodyOffset(status, headers ? platform::ansiFromWide(headers) : std::string(), 0).has_value();
        return *accepted ? S_OK : E_ABORT;
    }

    // The sizes the file must keep: the length announced with the data and the recorded one.
    DownloadLimits limits() const {
        return DownloadLimits(maximum > 0 ? std::optional<std::uint64_t>(maximum) : std::nullopt, recordedSize_);
    }

    std::string cacheFile;
    bool dataEnded = false;
    bool cancelled = false;
    bool overran = false;                  // the data went past a known size
    std::optional<bool> accepted;          // the response's status counts; none: no HTTP response seen
    std::uint64_t maximum = 0;             // the size the service announced last

private:
    // Some implementations of the service go on reading after a callback answered E_ABORT (Wine's
    // read a body without end to its last byte): the binding is stopped as well.
    HRESULT abort() {
        if (binding_) binding_->Abort();
        return E_ABORT;
    }

    const std::function<bool(int, const std::string&)>& report_;
    platform::win::ComPtr<IBinding> binding_;
    std::optional<std::uint64_t> recordedSize_;
    ServiceProgress progress_;
    ULONG references_ = 1;
};

// The process's Internet user name and password while an address's credentials are in use.
class InternetCredentials {
public:
    InternetCredentials(SetInternetOption set, const std::string& user, const std::string& password) : set_(set) {
        apply(user, password);
    }
    ~InternetCredentials() { apply("", ""); }
    InternetCredentials(const InternetCredentials&) = delete;
    InternetCredentials& operator=(const InternetCredentials&) = delete;

private:
    void apply(std::string user, std::string password) {
        set_(nullptr, INTERNET_OPTION_USERNAME, user.data(), static_cast<DWORD>(user.size()));
        set_(nullptr, INTERNET_OPTION_PASSWORD, password.data(), static_cast<DWORD>(password.size()));
    }
    SetInternetOption set_;
};

std::optional<std::uint64_t> sizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The cache file becomes the target only as a whole: a copy that breaks off leaves no target.
bool copyToTarget(const std::string& cacheFile, const std::string& target) {
    if (text::equalsIgnoreCase(cacheFile, target)) return true;
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(target.c_str());
    const std::string folder = platform::removeTrailingBackslash(platform::folderPart(target));
    if (!folder.empty()) localFileSystem().CreateFolders(folder);
    if (CopyFileA(cacheFile.c_str(), target.c_str(), FALSE)) return true;
    DeleteFileA(target.c_str());
    return false;
}

class UrlmonService final : public DownloadService {
public:
    ServiceResult download(const ServiceRequest& request, const std::function<bool(int, const std::string&)>& report,
                           std::string& cacheFile) override {
        using platform::win::systemFunction;
        const auto toCache = systemFunction<CacheDownload>("urlmon.dll", "URLDownloadToCacheFileA");
        const auto toFile = systemFunction<FileDownload>("urlmon.dll", "URLDownloadToFileA");
        if (!toCache || !toFile) return ServiceResult::Unavailable;
        std::optional<InternetCredentials> credentials;
        if (!request.user.empty() || !request.password.empty()) {
            const auto set = systemFunction<SetInternetOption>("wininet.dll", "InternetSetOptionA");
            if (!set) return ServiceResult::Unavailable;
            credentials.emplace(set, request.user, request.password);
        }

        // urlmon binds through COM on the calling thread.
        const platform::win::OleScope com;
        StatusCallback callback(report, request.recordedSize);
        char name[MAX_PATH + 1] = {};
        const HRESULT result = toCache(nullptr, request.address.c_str(), name, MAX_PATH, 0, &callback);
        cacheFile = name[0] != '\0' ? std::string(name) : callback.cacheFile;
        if (result == E_OUTOFMEMORY) throw std::bad_alloc();
        // A refused answer or a body past its size is no copy of the archive, and the cache must
        // not hand it back next time.
        const bool http =
            text::startsWithIgnoreCase(request.address, "http://") || text::startsWithIgnoreCase(request.address, "https://");
        if (callback.overran || (http ? callback.accepted != true : callback.accepted == false)) {
            if (!cacheFile.empty()) DeleteFileA(cacheFile.c_str());
            return ServiceResult::Failed;
        }
        if (FAILED(result) || callback.cancelled || cacheFile.empty()) return ServiceResult::Failed;
        // The service's success is the end of the data; a cache file shorter than the size it
        // announced (or the size recorded for the block) is a broken transfer all the same.
        const auto size = sizeOf(cacheFile);
        if (!size || !callback.limits().complete(*size)) return ServiceResult::Failed;
        return copyToTarget(cacheFile, request.target) ? ServiceResult::Done : ServiceResult::Failed;
    }
};

} // namespace

DownloadService& systemDownloadService() {
    static UrlmonService service;
    return service;
}

} // namespace velmora
