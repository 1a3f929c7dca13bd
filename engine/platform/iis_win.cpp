// The IIS implementations of the Windows build: the choice between them, the carried library
// written to the support folder, and the metabase's automation objects reached through
// IDispatch (the IIS scripting namespace has no other binding).
#include "platform/iis_win.h"

#include <windows.h>
#include <oleauto.h>

#include <stdexcept>
#include <vector>

#include "platform/ansi_path.h"
#include "platform/file_system.h"
#include "platform/iis_metabase.h"
#include "platform/iis_wrapper_win.h"
#include "platform/registry_win.h"
#include "platform/win_handles_win.h"

namespace velmora::platform::win {
namespace {

// --- automation ---

class Variant {
public:
    // Binds the metabase object model to the IIS scripting namespace through late-bound IDispatch
    // calls. It also holds the pieces for choosing between that binding and the IIS 7 library
    // carried as a resource. Each MetabaseObject call becomes GetIDsOfNames plus Invoke on the
    // wrapped object, with values converted to and from VARIANTs, and Variant clears what it holds
    // when it leaves scope. MetabaseOnCom keeps COM set up while its MetabaseIis runs, and
    // WrapperLibraryFile writes the library once and deletes it with its owner.
    Variant() { VariantInit(&v_); }
    ~Variant() { VariantClear(&v_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT* get() { return &v_; }
    VARIANT& operator*() { return v_; }

private:
    VARIANT v_;
};

// A VARIANT argument made from a metabase value.
void setValue(VARIANT& out, const MetabaseValue& value) {
    // The VARIANT owns the new BSTR, so it must be cleared with VariantClear; invokeValues does
    // that after the call.
    VariantInit(&out);
    if (const auto* s = std::get_if<std::string>(&value)) {
        out.vt = VT_BSTR;
        out.bstrVal = SysAllocString(wideFromAnsi(*s).c_str());
    } else if (const auto* n = std::get_if<std::int32_t>(&value)) {
        out.vt = VT_I4;
        out.lVal = *n;
    } else {
        out.vt = VT_BOOL;
        out.boolVal = std::get<bool>(value) ? VARIANT_TRUE : VARIANT_FALSE;
    }
}

// Invokes a member by name; arguments in their natural order.
HRESULT invoke(IDispatch* object, const std::string& member, WORD kind, std::vector<VARIANT>& arguments, VARIANT* result) {
    std::wstring name = wideFromAnsi(member);
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    // IDispatch::Invoke takes arguments last to first, hence the reversed copy; the copies share
    // the BSTRs of arguments, which stay owned by the caller.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // A property put must name its single argument DISPID_PROPERTYPUT, or Invoke does not take it
    // as the new value.
    if (kind == DISPATCH_PROPERTYPUT) {
        parameters.rgdispidNamedArgs = &putId;
        parameters.cNamedArgs = 1;
    }
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters, result, nullptr, nullptr);
}

HRESULT invokeValues(IDispatch* object, const std::string& member, WORD kind, const std::vector<MetabaseValue>& values,
                     VARIANT* result) {
    std::vector<VARIANT> arguments(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) setValue(arguments[i], values[i]);
    const HRESULT hr = invoke(object, member, kind, arguments, result);
    for (VARIANT& a : arguments) VariantClear(&a);
    return hr;
}

ComPtr<IDispatch> dispatchOf(VARIANT& value) {
    ComPtr<IDispatch> out;
    // QueryInterface adds its own reference, so the result outlives the VARIANT's clearing; any
    // other content, or a null pointer, gives an empty result.
    if (value.vt == VT_DISPATCH && value.pdispVal) value.pdispVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out.out()));
    return out;
}

ComPtr<IDispatch> createObject(const wchar_t* progId) {
    CLSID id{};
    ComPtr<IDispatch> out;
    // An unknown ProgID and a failed CoCreateInstance both give an empty pointer.
    if (FAILED(CLSIDFromProgID(progId, &id))) return out;
    CoCreateInstance(id, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(out.out()));
    return out;
}

class DispatchObject final : public MetabaseObject {
public:
    explicit DispatchObject(ComPtr<IDispatch> object) : object_(std::move(object)) {}

    std::unique_ptr<MetabaseObject> child(const std::string& className, const std::string& name) override {
        return objectCall("GetObject", className, name);
    }
    std::unique_ptr<MetabaseObject> create(const std::string& className, const std::string& name) override {
        return objectCall("Create", className, name);
    }
    bool remove(const std::string& className, const std::string& name) override {
        return call("Delete", {className, name});
    }
    std::optional<std::string> get(const std::string& name) override {
        std::vector<VARIANT> none;
        Variant value;
        if (FAILED(invoke(object_.get(), name, DISPATCH_PROPERTYGET, none, value.get()))) return std::nullopt;
        Variant text;
        // Any property type that converts to text is returned as text; VARIANT_ALPHABOOL makes
        // booleans words instead of numbers, and a null BSTR reads as empty.
        if (FAILED(VariantChangeType(text.get(), value.get(), VARIANT_ALPHABOOL, VT_BSTR))) return std::nullopt;
        const BSTR b = (*text).bstrVal;
        return ansiFromWide(std::wstring_view(b ? b : L"", b ? SysStringLen(b) : 0));
    }
    bool put(const std::string& name, const MetabaseValue& value) override {
        return SUCCEEDED(invokeValues(object_.get(), name, DISPATCH_PROPERTYPUT, {value}, nullptr));
    }
    bool save() override { return call("SetInfo", {}); }
    bool call(const std::string& method, const std::vector<MetabaseValue>& arguments) override {
        Variant ignored;
        return SUCCEEDED(invokeValues(object_.get(), method, DISPATCH_METHOD, arguments, ignored.get()));
    }
    bool forEachChild(const std::function<bool(MetabaseObject&)>& visit) override {
        Variant enumerator;
        DISPPARAMS none{};
        // The enumerator comes from the standard DISPID_NEWENUM property; VT_DISPATCH and
        // VT_UNKNOWN share one pointer field, so punkVal serves both.
        if (FAILED(object_->Invoke(DISPID_NEWENUM, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                   enumerator.get(), nullptr, nullptr)))
            return false;
        if ((*enumerator).vt != VT_UNKNOWN && (*enumerator).vt != VT_DISPATCH) return false;
        ComPtr<IEnumVARIANT> items;
        if (!(*enumerator).punkVal ||
            FAILED((*enumerator).punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(items.out()))))
            return false;
        for (;;) {
            Variant item;
            ULONG fetched = 0;
            // Items come one at a time. S_FALSE or nothing fetched ends the walk with true, while
            // a failed fetch or an item that is not a dispatch object gives false.
            const HRESULT hr = items->Next(1, item.get(), &fetched);
            if (hr == S_FALSE || fetched == 0) return SUCCEEDED(hr);
            if (FAILED(hr)) return false;
            ComPtr<IDispatch> child = dispatchOf(*item);
            if (!child) return false;
            // The wrapper lives only for this visit, so visit must not keep it; a false from visit
            // stops early yet still reports success.
            DispatchObject object(std::move(child));
            if (!visit(object)) return true;
        }
    }
    bool appendMimeMap(const std::string& extension, const std::string& mimeType) override {
        std::vector<VARIANT> none;
        Variant current;
        if (FAILED(invoke(object_.get(), "MimeMap", DISPATCH_PROPERTYGET, none, current.get()))) return false;
        // The list as it is (an empty one may come as no array at all), and one more slot.
        std::vector<ComPtr<IDispatch>> entries;
        if (((*current).vt & VT_ARRAY) && (*current).parray) {
            SAFEARRAY* array = (*current).parray;
            LONG low = 0, high = -1;
            SafeArrayGetLBound(array, 1, &low);
            SafeArrayGetUBound(array, 1, &high);
            for (LONG i = low; i <= high; ++i) {
                Variant item;
                if (FAILED(SafeArrayGetElement(array, &i, item.get()))) return false;
                // Each old entry gets its own reference here, since the array it came from is
                // freed with current.
                entries.push_back(dispatchOf(*item));
            }
        }
        ComPtr<IDispatch> entry = createObject(L"MimeMap");
        if (!entry) return false;
        DispatchObject added(std::move(entry));
        if (!added.put("Extension", extension) || !added.put("MimeType", mimeType)) return false;
        // The new array is zero-based and one longer than the old list: three old entries fill
        // slots 0-2 in order and the new one goes to slot 3.
        SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(entries.size() + 1));
        if (!array) return false;
        Variant list;
        (*list).vt = VT_ARRAY | VT_VARIANT;
        (*list).parray = array;   // owned by list from here
        for (LONG i = 0; i <= static_cast<LONG>(entries.size()); ++i) {
            IDispatch* d = i < static_cast<LONG>(entries.size()) ? entries[static_cast<std::size_t>(i)].get() : added.object_.get();
            VARIANT element;
            VariantInit(&element);
            element.vt = VT_DISPATCH;
            element.pdispVal = d;   // SafeArrayPutElement takes its own reference
            if (FAILED(SafeArrayPutElement(array, &i, &element))) return false;
        }
        // arguments holds a shallow copy; list still owns the array and frees it on return. The
        // whole list replaces MimeMap, and save() must still write it.
        std::vector<VARIANT> arguments{*list};
        return SUCCEEDED(invoke(object_.get(), "MimeMap", DISPATCH_PROPERTYPUT, arguments, nullptr));
    }

private:
    std::unique_ptr<MetabaseObject> objectCall(const char* method, const std::string& className, const std::string& name) {
        Variant result;
        // A failed call or a result that is not a dispatch object gives null, which is how a
        // missing child shows.
        if (FAILED(invokeValues(object_.get(), method, DISPATCH_METHOD, {className, name}, result.get()))) return nullptr;
        ComPtr<IDispatch> object = dispatchOf(*result);
        if (!object) return nullptr;
        return std::make_unique<DispatchObject>(std::move(object));
    }
    ComPtr<IDispatch> object_;
};

class ScriptingNamespace final : public MetabaseNamespace {
public:
    std::unique_ptr<MetabaseObject> webService(const std::string& host) override {
        // A new namespace object is created on every call; the service object returned keeps its
        // own reference after root goes.
        ComPtr<IDispatch> space = createObject(L"IISNamespace");
        if (!space) return nullptr;
        DispatchObject root(std::move(space));
        return root.child("IIsWebService", host + "/w3svc");
    }
};

// The metabase with COM ready for the life of the operations.
class MetabaseOnCom final : public IisOperations {
public:
    // Members are built in declaration order, so ole_ is ready before space_ and iis_ use COM and
    // is torn down after them.
    explicit MetabaseOnCom(const std::string& host) : iis_(space_, host) {}
    bool createWebSite(const WebSiteSettings& s) override { return iis_.createWebSite(s); }
    bool createVirtualFolder(const VirtualFolderSettings& f) override { return iis_.createVirtualFolder(f); }
    bool deleteVirtualFolder(std::int32_t site, const std::string& folder) override {
        return iis_.deleteVirtualFolder(site, folder);
    }
    bool deleteWebSite(std::int32_t site) override { return iis_.deleteWebSite(site); }
    bool controlWebSite(std::int32_t site, std::int32_t action) override { return iis_.controlWebSite(site, action); }
    std::int32_t webSiteState(std::int32_t site) override { return iis_.webSiteState(site); }
    std::string webSiteList() override { return iis_.webSiteList(); }
    std::int32_t webSiteIndex(const std::string& d) override { return iis_.webSiteIndex(d); }
    std::optional<std::string> webProperty(std::int32_t site, bool siteLevel, const std::string& folder,
                                           const std::string& name) override {
        return iis_.webProperty(site, siteLevel, folder, name);
    }
    bool setWebProperty(std::int32_t site, bool siteLevel, const std::string& folder, const std::string& name,
                        const std::string& value) override {
        return iis_.setWebProperty(site, siteLevel, folder, name, value);
    }
    std::string anonymousUser() override { return iis_.anonymousUser(); }
    std::int32_t freeSiteNumber() override { return iis_.freeSiteNumber(); }

private:
    OleScope ole_;
    ScriptingNamespace space_;
    MetabaseIis iis_;
};

} // namespace

std::optional<std::string> carriedWrapperLibrary() {
    // Looks up the resource named "DLL" in the running image itself; its data is copied into the
    // returned text.
    const HRSRC resource = FindResourceA(nullptr, "DLL", MAKEINTRESOURCEA(10));
    if (!resource) return std::nullopt;
    const HGLOBAL loaded = LoadResource(nullptr, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return std::nullopt;
    return std::string(static_cast<const char*>(data), SizeofResource(nullptr, resource));
}

std::optional<IisVersion> installedIisVersion() {
    const auto key = RegKey::open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\INetStp", KEY_READ);
    if (!key) return std::nullopt;
    const auto major = key->readDword("MajorVersion");
    const auto minor = key->readDword("MinorVersion");
    // A missing value of either one gives nullopt rather than a version with a zero part.
    if (!major || !minor) return std::nullopt;
    return IisVersion{*major, *minor};
}

WrapperLibraryFile::~WrapperLibraryFile() {
    // Deletes only a file this owner wrote; a failed delete is not reported.
    if (!path_.empty()) DeleteFileA(path_.c_str());
}

bool WrapperLibraryFile::useIisWrapper(const std::string& supportDir, const std::optional<IisVersion>& version) {
    // The version check comes before the lock, so older or unknown IIS returns false without
    // touching the file.
    if (!version || !isIis7OrLater(version->major, version->minor)) return false;
    const std::lock_guard guard(lock_);
    // Only the first caller under the lock writes. No bytes or a failed write throws and leaves
    // path_ empty, so a later call tries again.
    if (!path_.empty()) return true;
    const std::string path = wrapperLibraryPath(supportDir);
    const auto content = bytes_();
    if (!content || !localFileSystem().WriteWholeFile(path, *content)) throw std::runtime_error("Unable to write " + path);
    path_ = path;
    return true;
}

std::unique_ptr<IisOperations> wrapperIis(const std::string& libraryPath) { return std::make_unique<WrapperIis>(libraryPath); }

// Each call makes a new instance, and the metabase one keeps COM set up for its own lifetime.
std::unique_ptr<IisOperations> metabaseIis(const std::string& host) { return std::make_unique<MetabaseOnCom>(host); }

} // namespace velmora::platform::win
