// A stand-in for the Flash player control in the tests (the real one does not exist under
// Wine): an in-process COM server registered under the player's class id that a container can
// activate in place. It shows a child window whose text tells what it was asked to do:
//
//   movie=<path> loop=<0|1> playing=<0|1> clicks=<n>
//
// PercentLoaded answers 100, or 50 for a movie whose path contains "partial". Movie (102) and
// Loop (106) are set through their dispatch ids; Play, Stop and PercentLoaded are found by name.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <atomic>
#include <string>

namespace {

// The class id the player answers for; DllGetClassObject refuses every other class.
const CLSID kPlayerClass = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// QueryInterface hands out the IDispatch part for this interface id, just as it does for
// IID_IDispatch.
const IID kPlayerInterface = {0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// The class's registry path under HKEY_CLASSES_ROOT, written by the register function and removed
// by the unregister function.
const char kClassKey[] = "CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}";
const char kWindowClass[] = "VelmoraFakeMoviePlayer";

// Movie and Loop have fixed ids; kPlay, kStop and kPercentLoaded are 1000, 1001 and 1002, and
// GetIDsOfNames hands them out by name.
enum : DISPID { kMovie = 102, kLoop = 106, kPlay = 1000, kStop, kPercentLoaded };

// DllMain sets this handle, and both the window class and each player window are registered and
// created against it.
HINSTANCE module = nullptr;
// This counts the live Player objects; DllCanUnloadNow allows unloading only when it is zero.
std::atomic<long> liveObjects{0};

// The window's own text is drawn in green on black, inset by 6 pixels and word-wrapped; that text
// is whatever show() last set.
LRESULT CALLBACK playerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT r;
        GetClientRect(window, &r);
        FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        char text[1024] = {};
        // The buffer holds at most 1023 characters plus the terminator, so longer status text is
        // cut.
        GetWindowTextA(window, text, sizeof text);
        SetTextColor(dc, RGB(0, 255, 0));
        SetBkMode(dc, TRANSPARENT);
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        InflateRect(&r, -6, -6);
        DrawTextA(dc, text, -1, &r, DT_WORDBREAK | DT_NOPREFIX);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// One object implements all three interfaces; QueryInterface picks the matching base pointer, so
// each cast gives the caller the right table of methods.
class Player final : public IOleObject, public IOleInPlaceObject, public IDispatch {
public:
    Player() { ++liveObjects; }
    // Destruction also destroys the window and releases the held site, so a container that only
    // drops its last reference leaves nothing behind.
    ~Player() {
        if (window_) DestroyWindow(window_);
        if (site_) site_->Release();
        --liveObjects;
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        // IUnknown maps to the IOleObject base, so every IUnknown request on this object yields
        // the same pointer.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleObject)) *out = static_cast<IOleObject*>(this);
        else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceObject))
            *out = static_cast<IOleInPlaceObject*>(this);
        else if (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kPlayerInterface)) *out = static_cast<IDispatch*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        // Each interface handed out carries a reference that the caller must release.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count starts at 1 from construction, and the object deletes itself when the last
        // reference is released.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IOleObject: what a container uses to site and activate a control.
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
        // The new site is added before the old one is released, so setting the same site twice
        // cannot free it in between.
        if (site) site->AddRef();
        if (site_) site_->Release();
        site_ = site;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override {
        if (!site) return E_POINTER;
        // The result is null when no site is set; otherwise the caller gets a reference of its
        // own.
        if ((*site = site_)) site_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    // Close only removes the in-place window; the object lives until it is released.
    HRESULT STDMETHODCALLTYPE Close(DWORD) override {
        InPlaceDeactivate();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT rect) override {
        // Only in-place activation and show are honoured; every other verb is refused.
        if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW) return OLEOBJ_E_INVALIDVERB;
        // If the object is already active, a second DoVerb creates no second window.
        if (window_) return S_OK;
        IOleInPlaceSite* inPlace = nullptr;
        // A site passed with the verb takes precedence over the one stored by SetClientSite.
        IOleClientSite* from = site ? site : site_;
        if (!from || FAILED(from->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace)))) return E_FAIL;
        HWND container = parent;
        // Without a parent window, the container window is taken from the in-place site.
        if (!container) inPlace->GetWindow(&container);
        inPlace->OnInPlaceActivate();
        // Without a rectangle, the window is 100 by 100 at the parent's origin.
        window_ = CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE, rect ? rect->left : 0, rect ? rect->top : 0,
                                  rect ? rect->right - rect->left : 100, rect ? rect->bottom - rect->top : 100, container,
                                  nullptr, module, nullptr);
        // The property lets the window procedure find this player when the window is clicked;
        // clickProcedure removes it on WM_DESTROY.
        SetPropA(window_, "VelmoraFakePlayer", this);
        inPlace->Release();
        // The current state is shown at once, so a movie set before activation already appears in
        // the text.
        show();
        return window_ ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* id) override {
        *id = kPlayerClass;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override {
        *status = OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INSIDEOUT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleInPlaceObject
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        *window = window_;
        // Before activation there is no window, and that is reported as failure.
        return window_ ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
        if (window_) {
            // The handle is cleared so that a later DoVerb can create a fresh window.
            DestroyWindow(window_);
            window_ = nullptr;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
    // The window follows the container's layout; the call does nothing while there is no window.
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT) override {
        if (window_ && position)
            MoveWindow(window_, position->left, position->top, position->right - position->left,
                       position->bottom - position->top, TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        HRESULT result = S_OK;
        // Every name is looked up: unknown ones get DISPID_UNKNOWN and make the whole call report
        // DISP_E_UNKNOWNNAME, while the known ones still receive their ids.
        for (UINT i = 0; i < count; ++i) {
            const std::wstring name = names[i];
            if (name == L"Play") ids[i] = kPlay;
            else if (name == L"Stop") ids[i] = kStop;
            else if (name == L"PercentLoaded") ids[i] = kPercentLoaded;
            else if (name == L"Movie") ids[i] = kMovie;
            else if (name == L"Loop") ids[i] = kLoop;
            else {
                ids[i] = DISPID_UNKNOWN;
                result = DISP_E_UNKNOWNNAME;
            }
        }
        return result;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
        // A property put must carry exactly one argument, the new value.
        if (put && (!params || params->cArgs != 1)) return DISP_E_BADPARAMCOUNT;
        switch (id) {
        case kMovie:
            // Movie can only be put: reading it, or putting anything but a string, is a type
            // mismatch. A null BSTR counts as an empty name.
            if (!put || params->rgvarg[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
            movie_ = params->rgvarg[0].bstrVal ? params->rgvarg[0].bstrVal : L"";
            break;
        case kLoop:
            if (!put || params->rgvarg[0].vt != VT_BOOL) return DISP_E_TYPEMISMATCH;
            // Any VARIANT_BOOL other than VARIANT_FALSE counts as true.
            loop_ = params->rgvarg[0].boolVal != VARIANT_FALSE;
            break;
        case kPlay: playing_ = true; break;
        case kStop: playing_ = false; break;
        case kPercentLoaded:
            if (result) {
                VariantInit(result);
                result->vt = VT_I4;
                // The search is case-sensitive: "C:\movies\partial.swf" answers 50, and a path
                // without "partial" answers 100.
                result->lVal = movie_.find(L"partial") == std::wstring::npos ? 100 : 50;
            }
            // This returns before show(), since reading the load state changes nothing on screen.
            return S_OK;
        default: return DISP_E_MEMBERNOTFOUND;
        }
        show();
        return S_OK;
    }

    // The window procedure calls this on a left click, and the new count appears in the text at
    // once.
    void clicked() {
        ++clicks_;
        show();
    }

private:
    // Without a window the state is only kept, and it is shown at the next activation.
    void show() {
        if (!window_) return;
        const std::wstring text = L"movie=" + movie_ + L" loop=" + (loop_ ? L"1" : L"0") + L" playing=" +
                                  (playing_ ? L"1" : L"0") + L" clicks=" + std::to_wstring(clicks_);
        SetWindowTextW(window_, text.c_str());
        // Invalidating the whole client area makes playerProcedure repaint it with the new text.
        InvalidateRect(window_, nullptr, TRUE);
    }

    // The count is atomic, so AddRef and Release on different threads keep it consistent.
    std::atomic<ULONG> references_{1};
    IOleClientSite* site_ = nullptr;
    HWND window_ = nullptr;
    std::wstring movie_;
    bool loop_ = false, playing_ = false;
    int clicks_ = 0;
};

// This is the procedure the window class is registered with: it handles clicks and removes the
// property, then leaves painting and everything else to playerProcedure.
LRESULT CALLBACK clickProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN)
        if (auto* player = static_cast<Player*>(GetPropA(window, "VelmoraFakePlayer"))) player->clicked();
    if (message == WM_DESTROY) RemovePropA(window, "VelmoraFakePlayer");
    return playerProcedure(window, message, wParam, lParam);
}

class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }   // a static object
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Aggregation is not supported.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        Player* player = new Player();
        // QueryInterface adds the caller's reference; releasing the construction reference then
        // leaves exactly that one, or deletes the player when the interface was refused.
        const HRESULT result = player->QueryInterface(iid, out);
        player->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory factory;

} // namespace

// The window class is registered when the module loads into a process and unregistered when it
// unloads.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        module = instance;
        WNDCLASSA window{};
        window.lpfnWndProc = clickProcedure;
        window.hInstance = instance;
        window.lpszClassName = kWindowClass;
        RegisterClassA(&window);
    }
    if (reason == DLL_PROCESS_DETACH) UnregisterClassA(kWindowClass, instance);
    return TRUE;
}

// Only the player class is served, and the global factory itself is handed out.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID id, REFIID iid, void** out) {
    if (!IsEqualCLSID(id, kPlayerClass)) return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(iid, out);
}

// S_OK only while no player is alive.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return liveObjects == 0 ? S_OK : S_FALSE; }

// Registered under the path it was loaded from, as a control copied into the system folder is.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
    // The module's own full path is written as the server's path.
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    HKEY key = nullptr;
    const std::string server = std::string(kClassKey) + "\\InprocServer32";
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, server.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    // The key's default value names the module; the size includes the terminating zero.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), static_cast<DWORD>(strlen(path) + 1));
    const char model[] = "Apartment";
    // Apartment threading: each object is called only on the thread of the apartment that created
    // it.
    RegSetValueExA(key, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model), sizeof model);
    RegCloseKey(key);
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
    // The sub-key goes first, because RegDeleteKeyA does not delete a key that still has sub-keys.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, (std::string(kClassKey) + "\\InprocServer32").c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, kClassKey);
    return S_OK;
}
