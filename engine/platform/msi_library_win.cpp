// msi.dll through the library binder, and the two product queries of the maintenance start-up.
#include <windows.h>

#include "platform/library_win.h"
#include "platform/msi_library.h"

namespace velmora::msi {
namespace {

using QueryProductStateA = INT(WINAPI*)(LPCSTR product);
using GetProductInfoA = UINT(WINAPI*)(LPCSTR product, LPCSTR property, LPSTR value, DWORD* size);

} // namespace

LazyLibrary& msiLibrary() {
    // Built once on the first call as a function-local static; loads go through the binder, which
    // keeps msi.dll loaded for the process.
    static LazyLibrary library(
        kMsiLibraryName, [](const std::string& name) -> void* { return platform::win::systemLibrary(name); },
        [](void* module, const std::string& name) -> void* {
            return platform::win::functionAddress(static_cast<HMODULE>(module), name.c_str());
        });
    return library;
}

int queryProductState(const std::string& productCode) {
    return msiFunction<QueryProductStateA>("MsiQueryProductStateA")(productCode.c_str());
}

std::optional<std::string> productInfo(const std::string& productCode, const std::string& property) {
    const auto get = msiFunction<GetProductInfoA>("MsiGetProductInfoA");
    // Starts at 64 bytes. On ERROR_MORE_DATA, size holds the needed length, the buffer grows to
    // that plus one and the call repeats, four tries at most.
    std::string value(64, '\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = static_cast<DWORD>(value.size());
        const UINT rc = get(productCode.c_str(), property.c_str(), value.data(), &size);
        if (rc == ERROR_SUCCESS) {
            // On success, size is the value's length without the terminator (e.g. 5 for "1.2.3"),
            // so the zero padding is cut off.
            value.resize(size);
            return value;
        }
        // Any other code, such as an unknown product or property, gives nullopt.
        if (rc != ERROR_MORE_DATA) return std::nullopt;
        value.assign(static_cast<std::size_t>(size) + 1, '\0');   // size excludes the terminator
    }
    return std::nullopt;
}

} // namespace velmora::msi
