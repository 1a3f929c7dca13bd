// Exact UTF-16 -> ANSI conversion of paths, falling back to the short (8.3) form.
#include "platform/ansi_path.h"

#include <windows.h>

#include <optional>
#include <vector>

namespace velmora::platform {
namespace {

// The ANSI text when every character converts exactly (no best-fit look-alikes, no default
// character); nullopt otherwise.
std::optional<std::string> exactAnsi(std::wstring_view wide) {
    if (wide.empty()) return std::string();
    const UINT codePage = GetACP();
    // The UTF-8 code page expresses everything and rejects the lossy-conversion flags.
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, usedDefaultOut);
    if (n <= 0 || usedDefault) return std::nullopt;
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), size, out.data(), n, nullptr, usedDefaultOut);
    if (usedDefault) return std::nullopt;
    return out;
}

std::optional<std::wstring> shortForm(const std::wstring& path) {
    // A path of MAX_PATH or more is asked for with the "\\?\" prefix (the only way the system
    // takes it), and the prefix is taken off the answer again.
    const std::wstring kLong = L"\\\\?\\";
    const bool prefixed = path.size() >= MAX_PATH && path.size() > 2 && path[1] == L':';
    const std::wstring asked = prefixed ? kLong + path : path;
    DWORD n = GetShortPathNameW(asked.c_str(), nullptr, 0);
    if (n == 0) return std::nullopt;
    std::vector<wchar_t> buffer(n);
    n = GetShortPathNameW(asked.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0 || n >= buffer.size()) return std::nullopt;
    std::wstring answer(buffer.data(), n);
    if (prefixed && answer.rfind(kLong, 0) == 0) answer.erase(0, kLong.size());
    return answer;
}

} // namespace

std::string ansiPath(std::u16string_view widePath, std::size_t maxLength) {
    const std::wstring wide(reinterpret_cast<const wchar_t*>(widePath.data()), widePath.size());
    if (auto exact = exactAnsi(wide); exact && exact->size() <= maxLength) return *exact;
    if (const auto shortPath = shortForm(wide))
        if (auto exact = exactAnsi(*shortPath); exact && exact->size() <= maxLength) return *exact;
    return {};
}

std::wstring wideFromAnsi(std::string_view text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string ansiFromWide(std::wstring_view text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace velmora::platform
