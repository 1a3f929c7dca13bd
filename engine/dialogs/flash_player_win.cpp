// The player control in place in a frame window, through the container interfaces a windowed
// ActiveX control asks its site for. The site lives as long as its host, so its reference
// counts only answer the protocol.
#include "dialogs/flash_player_win.h"

#include <oleauto.h>

#include <algorithm>
#include <utility>

#include "platform/ansi_path.h"
#include "platform/file_utils.h"
#include "script/commands/system_changes_platform.h"

namespace velmora::dialogs {
namespace {

// kPlayerClass is the class CreatePlayer creates; kPlayerInterface is the dispatch interface
// queried from the created object, through which every property and member below is reached.
const CLSID kPlayerClass = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID kPlayerInterface = {0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// Dispatch ids of the two properties written with putProperty: kMovieProperty by SetMovie,
// kLoopProperty by SetLoop.
constexpr DISPID kMovieProperty = 102;
constexpr DISPID kLoopProperty = 106;

// A VARIANT cleared on every path.
struct Variant {
    VARIANT value;
    Variant() { VariantInit(&value); }
    ~Variant() { VariantClear(&value); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

// A property put must name its one argument DISPID_PROPERTYPUT; the value is only passed, so the
// caller's Variant still clears it.
HRESULT putProperty(IDispatch& player, DISPID id, VARIANT& value) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    return player.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

// Calls a member without arguments found by name; its result in out.
HRESULT callByName(IDispatch& player, const wchar_t* name, Variant& out) {
    // GetIDsOfNames takes non-const names, so the literal is copied into a writable buffer. Any
    // lookup failure is reported as DISP_E_UNKNOWNNAME. Asking for a method or a property get lets
    // the name be either kind of member.
    std::wstring text = name;
    LPOLESTR names[] = {text.data()};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(player.GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return DISP_E_UNKNOWNNAME;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return player.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &out.value,
                         nullptr, nullptr);
}

// Major in the high 16 bits and minor in the low, so plain integer comparison orders by major
// first: 10.3 packs to 655363, above 9.45 at 589869. A file without a version packs to 0.
std::uint32_t packedVersion(const platform::FileVersion& v) {
    return v.found ? (static_cast<std::uint32_t>(v.major) << 16) | v.minor : 0;
}

} // namespace

// One object serves as client site, in-place site and in-place frame; the host owns it through
// site_, and Release never deletes it.
class FlashPlayerHost::Site final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
public:
    explicit Site(FlashPlayerHost& host) : host_(host) {}

    // A multiply inherited this is ambiguous as IUnknown, so each request is cast to one base:
    // IOleWindow goes to the in-place site and IOleInPlaceUIWindow to the frame, the bases those
    // interfaces derive from.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) *out = static_cast<IOleClientSite*>(this);
        else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite))
            *out = static_cast<IOleInPlaceSite*>(this);
        else if (IsEqualIID(iid, IID_IOleInPlaceUIWindow) || IsEqualIID(iid, IID_IOleInPlaceFrame))
            *out = static_cast<IOleInPlaceFrame*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    // Constant counts; neither call changes or frees anything.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // IOleClientSite: nothing is saved or linked.
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
        if (container) *container = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow (for both the in-place site and the frame): the Flash frame's window.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window) return E_POINTER;
        *window = host_.frame_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    // The control is placed at placement() and clipped to the whole client area. The frame pointer
    // is this site itself, and there is no document window. The top-level window stands as the
    // frame window, and no accelerators are shared.
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                               LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
        if (frame) *frame = this;
        if (document) *document = nullptr;
        const RECT place = host_.placement();
        if (position) *position = place;
        if (clip) GetClientRect(host_.frame_, clip);
        if (info) {
            info->fMDIApp = FALSE;
            info->hwndFrame = GetAncestor(host_.frame_, GA_ROOT);
            info->haccel = nullptr;
            info->cAccelEntries = 0;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }   // the frame decides the place

    // IOleInPlaceUIWindow / IOleInPlaceFrame: no menus, tool bars or status line to share.
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    // S_FALSE: the message is not the container's, so the control goes on to handle it.
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

private:
    FlashPlayerHost& host_;
};

// An empty folder is replaced by the system directory; the trailing backslash lets later code
// append file names and patterns directly.
FlashPlayerHost::FlashPlayerHost(HWND frame, std::string systemFolder)
    : frame_(frame), systemFolder_(std::move(systemFolder)), site_(std::make_unique<Site>(*this)) {
    if (systemFolder_.empty()) {
        char folder[MAX_PATH] = {};
        GetSystemDirectoryA(folder, MAX_PATH);
        systemFolder_ = folder;
    }
    systemFolder_ = platform::addTrailingBackslash(systemFolder_);
}

FlashPlayerHost::~FlashPlayerHost() { DestroyPlayer(); }

// The highest packed version among files matching *flash*.ocx in the folder; 0 when none matches
// or none has a version.
std::uint32_t FlashPlayerHost::HighestInstalledVersion() {
    std::uint32_t highest = 0;
    for (const std::string& file : platform::ListFiles(systemFolder_ + "*flash*.ocx", false))
        highest = std::max(highest, FileVersion(file));
    return highest;
}

std::uint32_t FlashPlayerHost::FileVersion(const std::string& path) {
    return packedVersion(system_->fileVersion(path));
}

// Overwrites any flash.ocx already in the folder; when the copy fails, nothing is registered and
// false is returned.
bool FlashPlayerHost::RegisterShipped(const std::string& shippedPath) {
    const std::string installed = systemFolder_ + "flash.ocx";
    if (!CopyFileA(shippedPath.c_str(), installed.c_str(), FALSE)) return false;
    return commands::system_changes::registerLibrary(installed, true);
}

// Any earlier player is destroyed first, so a host holds at most one. The three class-missing
// results become NotRegistered, which lets LoadFlashMovie register the shipped player and try once
// more.
PlayerCreation FlashPlayerHost::CreatePlayer() {
    DestroyPlayer();
    platform::win::ComPtr<IOleObject> object;
    const HRESULT created = CoCreateInstance(kPlayerClass, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                             reinterpret_cast<void**>(object.out()));
    // A class that is not registered, or registered to a library that is gone.
    if (created == REGDB_E_CLASSNOTREG || created == CO_E_DLLNOTFOUND || created == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND))
        return PlayerCreation::NotRegistered;
    if (FAILED(created) || !object) return PlayerCreation::Failed;
    // The site is set before in-place activation so the control can ask it for its window and
    // place during DoVerb.
    object->SetClientSite(site_.get());
    RECT place = placement();
    platform::win::ComPtr<IDispatch> player;
    if (FAILED(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_.get(), 0, frame_, &place)) ||
        FAILED(object->QueryInterface(kPlayerInterface, reinterpret_cast<void**>(player.out()))) || !player) {
        // On a failure the object is closed and lets go of the site; the local ComPtrs release it,
        // and object_ and player_ stay empty, so HasPlayer stays false.
        object->Close(OLECLOSE_NOSAVE);
        object->SetClientSite(nullptr);
        return PlayerCreation::Failed;
    }
    object_ = std::move(object);
    player_ = std::move(player);
    return PlayerCreation::Created;
}

// The dispatch pointer goes first; then the object is closed and detached from the site before its
// last reference is dropped. Without an object only the dispatch pointer is reset.
void FlashPlayerHost::DestroyPlayer() {
    player_.reset();
    if (!object_) return;
    object_->Close(OLECLOSE_NOSAVE);
    object_->SetClientSite(nullptr);
    object_.reset();
}

// No-op without a player. The ANSI path is widened into a BSTR that the Variant frees on return; a
// refused put is ignored.
void FlashPlayerHost::SetMovie(const std::string& path) {
    if (!player_) return;
    Variant movie;
    movie.value.vt = VT_BSTR;
    movie.value.bstrVal = SysAllocString(platform::wideFromAnsi(path).c_str());
    putProperty(*player_.get(), kMovieProperty, movie.value);
}

// 0 when there is no player, the member cannot be called, or its result does not convert to a
// 32-bit integer. The conversion is done in place, so a numeric result of another variant type is
// accepted. LoadFlashMovie treats anything but 100 as not loaded.
int FlashPlayerHost::PercentLoaded() {
    if (!player_) return 0;
    Variant percent;
    if (FAILED(callByName(*player_.get(), L"PercentLoaded", percent)) ||
        FAILED(VariantChangeType(&percent.value, &percent.value, 0, VT_I4)))
        return 0;
    return static_cast<int>(percent.value.lVal);
}

void FlashPlayerHost::SetLoop(bool loop) {
    if (!player_) return;
    Variant value;
    value.value.vt = VT_BOOL;
    value.value.boolVal = loop ? VARIANT_TRUE : VARIANT_FALSE;
    putProperty(*player_.get(), kLoopProperty, value.value);   // a player that refuses keeps its own
}

// With a size set, the player gets (0, 0, width, height), e.g. a size of 318 x 238 gives {0, 0,
// 318, 238}; otherwise it gets the frame's client rectangle.
RECT FlashPlayerHost::placement() const {
    RECT r{};
    GetClientRect(frame_, &r);
    if (size_) r = RECT{0, 0, size_->width, size_->height};
    return r;
}

// The size is kept even without a player, so a later CreatePlayer activates at it; with a player,
// the new rectangles are applied at once, clipped to the client area.
void FlashPlayerHost::Place(const std::optional<PixelSize>& size) {
    size_ = size;
    if (!object_) return;
    platform::win::ComPtr<IOleInPlaceObject> inPlace;
    if (FAILED(object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(inPlace.out()))) || !inPlace) return;
    const RECT place = placement();
    RECT clip{};
    GetClientRect(frame_, &clip);
    inPlace->SetObjectRects(&place, &clip);
}

// Play and Stop call the member by name and ignore its result; without a player nothing happens.
void FlashPlayerHost::Play() {
    Variant ignored;
    if (player_) callByName(*player_.get(), L"Play", ignored);
}

void FlashPlayerHost::Stop() {
    Variant ignored;
    if (player_) callByName(*player_.get(), L"Stop", ignored);
}

// The press goes to the control's own window, got from its in-place object, at client point (0,
// 0); without such a window nothing is sent.
void FlashPlayerHost::Click() {
    if (!object_) return;
    platform::win::ComPtr<IOleInPlaceObject> inPlace;
    HWND window = nullptr;
    if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(inPlace.out()))) && inPlace &&
        SUCCEEDED(inPlace->GetWindow(&window)) && window)
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
}

} // namespace velmora::dialogs
