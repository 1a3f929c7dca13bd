// The installation cache's registry on Win32, and the installed-product queries
// through msi.dll.
#include <windows.h>

#include "components/cache.h"
#include "platform/msi_library.h"
#include "platform/file_utils.h"
#include "platform/registry_win.h"
#include "platform/win_handles_win.h"
#include "core/text.h"

namespace velmora {
namespace {

HKEY hiveOf(RegistryRoot root) { return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

class WindowsCacheRegistry final : public CacheRegistry {
public:
    explicit WindowsCacheRegistry(bool process64Bit)
        : view_(platform::registryAccessView(platform::kRegistryViewDefault, process64Bit)) {}

    RegistryText ReadRegistryText(RegistryRoot root, const std::string& key, const std::string& name) const override {
        RegistryText result;
        const auto opened = platform::win::RegKey::open(hiveOf(root), key, KEY_READ | view_);
        if (!opened) return result;
        result.keyOpened = true;
        result.value = opened->readString(name);
        return result;
    }

    bool WriteRegistryText(RegistryRoot root, const std::string& key, const std::string& name,
                           const std::string& value) override {
        auto opened = platform::win::RegKey::create(hiveOf(root), key, KEY_SET_VALUE | view_);
        return opened && opened->writeString(name, value);
    }

    void DeleteRegistryKey(RegistryRoot root, const std::string& key) override {
        platform::win::deleteRegistryKey(hiveOf(root), key, view_);
    }

private:
    REGSAM view_;
};

class WindowsProductQuery final : public ProductQuery {
public:
    int ProductState(const std::string& productCode) override { return msi::queryProductState(productCode); }
    std::optional<std::string> ProductInfo(const std::string& productCode, const std::string& property) override {
        return msi::productInfo(productCode, property);
    }
    // A mutex named after the product, in the namespace every session shares, held until the
    // process ends. One that exists, or that this process may not open (made by an elevated
    // setup), is another setup of the product at work.
    bool ClaimProductRun(const std::string& productCode) override {
        if (claimed_ && text::equalsIgnoreCase(claimedCode_, productCode)) return true;
        const std::string name = "Global\\VelmoraSetup." + text::upper(productCode);
        platform::win::UniqueHandle mutex(CreateMutexA(nullptr, FALSE, name.c_str()));
        const DWORD error = GetLastError();
        if (!mutex || error == ERROR_ALREADY_EXISTS) return false;
        claimed_ = std::move(mutex);
        claimedCode_ = productCode;
        return true;
    }

private:
    platform::win::UniqueHandle claimed_;
    std::string claimedCode_;
};

} // namespace

std::unique_ptr<CacheRegistry> createWindowsCacheRegistry(bool process64Bit) {
    return std::make_unique<WindowsCacheRegistry>(process64Bit);
}

std::unique_ptr<ProductQuery> createWindowsProductQuery() { return std::make_unique<WindowsProductQuery>(); }

} // namespace velmora
