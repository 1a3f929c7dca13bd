// The installation cache's registry on Win32, and the installed-product queries
// through msi.dll.
#include <windows.h>

#include "components/cache.h"
#include "platform/msi_library.h"
#include "platform/file_utils.h"
#include "platform/registry_win.h"
#include "platform/win_handles_win.h"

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
        HKEY handle = nullptr;
        if (RegCreateKeyExA(hiveOf(root), key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | view_,
                            nullptr, &handle, nullptr) != ERROR_SUCCESS)
            return false;
        const LONG rc = RegSetValueExA(handle, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
        RegCloseKey(handle);
        return rc == ERROR_SUCCESS;
    }

    void DeleteRegistryKey(RegistryRoot root, const std::string& key) override {
        // RegDeleteKeyExA (with the view) exists from Windows XP x64 on.
        using DeleteKeyEx = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);
        if (const auto deleteEx = platform::win::systemFunction<DeleteKeyEx>("advapi32.dll", "RegDeleteKeyExA")) {
            deleteEx(hiveOf(root), key.c_str(), view_, 0);
            return;
        }
        RegDeleteKeyA(hiveOf(root), key.c_str());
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
};

} // namespace

std::unique_ptr<CacheRegistry> createWindowsCacheRegistry(bool process64Bit) {
    return std::make_unique<WindowsCacheRegistry>(process64Bit);
}

std::unique_ptr<ProductQuery> createWindowsProductQuery() { return std::make_unique<WindowsProductQuery>(); }

} // namespace velmora
